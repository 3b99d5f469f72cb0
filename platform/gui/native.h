// For backends of native child controls (e.g. the browser control in platform/webkit/): the
// bridge between a CWnd and the toolkit's widgets. Pointers are GTK objects passed as void*
// so that this header stays free of toolkit headers; only backend code casts them. The
// toolkit's part is the window system's (window_system.h: NativeWindow::AdoptWidget and
// PlaceWidget).
// User-interface thread only.
#pragma once

#include "platform/gui/wnd.h"

namespace gui {

// The GtkWindow* of a top-level window; nullptr when it has no window.
void* GetNativeWindowHandle(CWnd& topLevel);
// The GtkFixed* that holds a top-level window's native child widgets (client coordinates);
// nullptr when it has no window.
void* GetNativeContainer(CWnd& topLevel);

// Makes `widget` (a GtkWidget*) the native widget of the child control `child` (created with
// CreateControl): it is put into the top-level window's container at the child's rectangle,
// and from then on follows the child's moves, sizes, show and hide, and is destroyed with the
// child's window. Its rectangle counts as painted (never colour-keyed). Mouse and keys over it
// go to the widget, not through the message map (keys pass PreTranslateMessage first).
// False when the child has no window or already has a widget. Takes a reference to the widget.
bool AttachNativeWidget(CWnd& child, void* widget);
// The GtkWidget* attached to a child; nullptr when none.
void* GetNativeWidget(const CWnd& child);

}  // namespace gui
