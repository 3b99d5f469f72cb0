// The GTK 3 (X11) backend of the window layer: the implementation of window_system.h.
// Internal to platform/gtk/. User-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/window_system.h"

namespace gui {

// One GtkWindow per top-level window, app-paintable: its draw handler paints the window's
// content image (or its layered picture), then GTK draws the GtkFixed holding native child
// widgets. Shapes: a colour-keyed window gets the X shape of its non-key pixels (plus native
// children); a layered picture gets the shape of its non-transparent pixels, or, on a
// compositing screen, an RGBA visual with real translucency and only the input shape.
class GtkNativeWindow : public NativeWindow {
 public:
  // nullptr when the toolkit cannot make the window.
  static std::unique_ptr<GtkNativeWindow> Create(CWnd* wnd, const CRect& rect, NativeWindow* owner);
  ~GtkNativeWindow() override;

  void SetTitle(const std::string& utf8) override;
  void SetIcon(const Image* icon) override;
  void SetDecorated(bool decorated) override;
  void SetTaskbarEntry(bool entry) override;
  void Move(int x, int y) override;
  void Resize(int width, int height) override;
  void Show(bool activate) override;
  void Hide() override;
  void Iconify() override;
  void Deiconify() override;
  void Activate() override;
  bool IsIconified() const override { return iconified_; }
  void Raise() override;
  void SetOpacity(double opacity) override;
  void SetProperty(const char* name, const std::string& utf8Value) override;
  void SetLayeredPicture(const Image& picture) override;
  bool HasLayeredPicture() const override { return hasLayered_; }
  void SetColorKey(bool enabled, COLORREF key) override;
  void Present() override;
  void SchedulePaint() override;
  bool PaintPending() const override { return paintSource_ != 0; }
  void CancelPaint() override;
  void BeginMoveDrag() override;
  void* Handle() const override { return window_; }
  void* WidgetContainer() const override { return fixed_; }
  bool AdoptWidget(void* widget) override;
  void PlaceWidget(void* widget, const CRect& rect, bool visible) override;

  // Toolkit callbacks.
  struct Callbacks;
  friend struct Callbacks;

 private:
  GtkNativeWindow() = default;
  void ApplyShape();
  void ForgetInitialIconic();
  void EndDrag();

  CWnd* wnd_ = nullptr;
  GtkWindow* window_ = nullptr;
  GtkFixed* fixed_ = nullptr;
  Image layered_;
  bool hasLayered_ = false;
  bool colorKeyed_ = false;
  COLORREF key_ = 0;
  bool iconified_ = false;
  bool composited_ = false;
  unsigned paintSource_ = 0;
  std::string lastControls_;
  cairo_region_t* shape_ = nullptr;  // last applied
  bool shapeInputOnly_ = false;
  // Our own drag loop (no window manager move).
  bool dragging_ = false;
  int dragStartX_ = 0, dragStartY_ = 0;  // pointer, root
  int dragWinX_ = 0, dragWinY_ = 0;      // window origin at start
  GdkSeat* dragSeat_ = nullptr;
};

// A GdkPixbuf of an image (a new reference), nullptr for an empty one.
GdkPixbuf* PixbufFromImage(const Image* image);

// Notification-area icons (tray_gtk.cpp).
std::unique_ptr<NativeTrayIcon> CreateGtkTrayIcon(std::function<void(UINT)> onClick);
// Popup menus and message boxes, each running the loop until it is answered.
int RunGtkPopupMenu(const std::vector<std::string>& utf8Labels, int x, int y);
int RunGtkMessageBox(NativeWindow* owner, const std::string& utf8Text, const std::string& utf8Caption, UINT type);

}  // namespace gui
