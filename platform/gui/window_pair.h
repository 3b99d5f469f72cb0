// The window pair both programs show: a back window with a fore dialog laid over it and owned
// by it. What the fore window does when the back window is minimised and restored, the same in
// both programs (each places the fore window over the back one by its own rule).
// User-interface thread only.
#pragma once

#include "platform/gui/wnd.h"

namespace gui {

// Call from the back window's WM_SIZE handler, after the default handling. Minimised: the
// fore window leaves the screen with it (hidden). Restored: a fore window that was minimised
// itself (the loader's minimise button minimises both) is restored, one that was hidden is
// shown again, without taking the keyboard; a back window that is not visible (sent to the
// notification area) brings nothing back. True when the back window is minimised.
bool FollowBackWindowSize(CWnd& back, CWnd* fore, UINT sizeType);

}  // namespace gui
