#include "platform/gui/window_pair.h"

namespace gui {

bool FollowBackWindowSize(CWnd& back, CWnd* fore, UINT sizeType) {
  const bool minimized = sizeType == SIZE_MINIMIZED;
  if (!fore || !fore->IsWindow()) return minimized;
  if (minimized) {
    fore->ShowWindow(SW_HIDE);
    return true;
  }
  if (!back.IsWindowVisible()) return false;
  if (fore->IsIconic()) {
    fore->ShowWindow(SW_RESTORE);
  } else if (!fore->IsWindowVisible()) {
    fore->ShowWindow(SW_SHOWNA);
  }
  return false;
}

}  // namespace gui
