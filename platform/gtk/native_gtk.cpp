// native.h: GTK widgets as the content of child controls (e.g. the browser control).
#include "platform/gui/native.h"

#include <gtk/gtk.h>

#include "platform/gtk/window_layer.h"

namespace gui {

void* GetNativeWindowHandle(CWnd& topLevel) {
  CWnd* top = topLevel.GetTopLevelWindow();
  return top->IsWindow() && top->Native() ? top->Native()->GtkWindowHandle() : nullptr;
}

void* GetNativeContainer(CWnd& topLevel) {
  CWnd* top = topLevel.GetTopLevelWindow();
  return top->IsWindow() && top->Native() ? top->Native()->Container() : nullptr;
}

bool AttachNativeWidget(CWnd& child, void* widget) {
  if (!widget || !child.IsWindow() || !child.IsChildControl() || WindowLayer::NativeWidgetOf(&child)) {
    return false;
  }
  void* container = GetNativeContainer(child);
  if (!container) return false;
  g_object_ref_sink(widget);
  CRect r = WindowLayer::RectInTopLevel(&child);
  gtk_fixed_put(GTK_FIXED(container), GTK_WIDGET(widget), r.left, r.top);
  WindowLayer::SetNativeWidget(&child, widget);
  PlaceNativeWidget(&child);
  child.Invalidate();
  return true;
}

void* GetNativeWidget(const CWnd& child) { return WindowLayer::NativeWidgetOf(&child); }

void PlaceNativeWidget(CWnd* child) {
  void* widget = WindowLayer::NativeWidgetOf(child);
  void* container = child ? GetNativeContainer(*child) : nullptr;
  if (!widget || !container) return;
  CRect r = WindowLayer::RectInTopLevel(child);
  gtk_fixed_move(GTK_FIXED(container), GTK_WIDGET(widget), r.left, r.top);
  gtk_widget_set_size_request(GTK_WIDGET(widget), std::max(r.Width(), 0), std::max(r.Height(), 0));
  if (child->IsWindowVisible()) {
    gtk_widget_show(GTK_WIDGET(widget));
  } else {
    gtk_widget_hide(GTK_WIDGET(widget));
  }
}

void ReleaseNativeWidget(void* widget) {
  if (!widget) return;
  gtk_widget_destroy(GTK_WIDGET(widget));
  g_object_unref(widget);
}

}  // namespace gui
