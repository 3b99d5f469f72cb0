// Native widgets as the content of child controls, on the installed window system.
#include "platform/gui/native.h"

#include "platform/gui/window_system.h"

namespace gui {

void* GetNativeWindowHandle(CWnd& topLevel) {
  CWnd* top = topLevel.GetTopLevelWindow();
  return top->IsWindow() && top->Native() ? top->Native()->Handle() : nullptr;
}

void* GetNativeContainer(CWnd& topLevel) {
  CWnd* top = topLevel.GetTopLevelWindow();
  return top->IsWindow() && top->Native() ? top->Native()->WidgetContainer() : nullptr;
}

void* GetNativeWidget(const CWnd& child) { return child.NativeWidget(); }

}  // namespace gui

namespace gui {

bool AttachNativeWidget(CWnd& child, void* widget) {
  if (!widget || !child.IsWindow() || !child.IsChildControl() || child.nativeWidget_) return false;
  CWnd* topWnd = child.GetTopLevelWindow();
  NativeWindow* top = topWnd->Native();
  if (!top || !top->AdoptWidget(widget)) return false;
  child.nativeWidget_ = widget;
  CRect r;
  child.GetWindowRect(&r);
  topWnd->ScreenToClient(&r);
  top->PlaceWidget(widget, r, child.IsWindowVisible());
  child.Invalidate();
  return true;
}

}  // namespace gui
