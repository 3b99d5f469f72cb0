// Keys from GTK as Windows virtual-key codes, for the GTK backends (the window layer and the
// browser control). Pure; any thread.
#pragma once

#include <gdk/gdk.h>

#include "platform/gui/messages.h"

namespace gui {

// The virtual-key code of a GDK key value (letters as capitals, digits, Enter, Esc, Tab,
// Space, Backspace, the arrows and editing keys, F1 to F12); 0 for any other key.
UINT VirtualKeyOf(guint keyval);

}  // namespace gui
