// Internal to the GTK backend: what the toolkit-free window logic (wnd.cpp, dialog.cpp,
// controls.cpp) needs from the toolkit, and the entry points through which toolkit events
// reach the windows. Not for use outside platform/gtk/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/image.h"
#include "platform/gui/wnd.h"

namespace gui {

// Window identity across queued work: serial numbers, never reused.
uint64_t RegisterLiveWindow(CWnd* wnd);
void UnregisterLiveWindow(uint64_t serial);
CWnd* FindLiveWindow(uint64_t serial);

// GLib main-loop services (user-interface thread).
unsigned AddWindowTimer(CWnd* wnd, UINT_PTR id, UINT elapseMs);
void RemoveLoopSource(unsigned source);
void PostWindowMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostLoopTask(std::function<void()> task);
// Iterates the main loop until done() is true or a quit message is pending.
void RunLoopUntil(const std::function<bool()>& done);
bool QuitPending();

// Native child widgets (native_gtk.cpp): put the widget at the child's current rectangle and
// visibility; drop the window's reference to it.
void PlaceNativeWidget(CWnd* child);
void ReleaseNativeWidget(void* widget);

// The toolkit side of a top-level window.
class NativeWindow {
 public:
  // A hidden, borderless window at `rect` (screen coordinates); nullptr without a display.
  static std::unique_ptr<NativeWindow> Create(CWnd* wnd, const CRect& rect, CWnd* owner);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  void SetTitle(const std::string& utf8);
  void SetIcon(const Image* icon);
  void SetDecorated(bool decorated);
  void SetTaskbarEntry(bool entry);
  void Move(int x, int y);
  void Resize(int width, int height);
  void Show(bool activate);
  void Hide();
  void Iconify();
  void Deiconify();
  bool IsIconified() const { return iconified_; }
  void Raise();
  void SetOpacity(double opacity);
  void SetProperty(const char* name, const std::string& utf8Value);

  // The client content (painted by the window logic) and the layered picture.
  Image& Content() { return content_; }
  void SetLayeredPicture(const Image& picture);
  bool HasLayeredPicture() const { return hasLayered_; }
  void SetColorKey(bool enabled, COLORREF key);
  // Puts content or picture on screen and recomputes the shapes.
  void Present();
  // Repaint requests: SchedulePaint runs the window's paint cycle from the loop soon.
  void SchedulePaint();
  bool PaintPending() const { return paintSource_ != 0; }
  void CancelPaint();

  // The system move (SC_MOVE | HTCAPTION) from the pointer's current position.
  void BeginMoveDrag();
  void EndDrag();

  void* GtkWindowHandle() const { return window_; }
  void* Container() const { return fixed_; }

  // Internal: toolkit callbacks.
  struct Callbacks;
  friend struct Callbacks;

 private:
  NativeWindow() = default;
  void ApplyShape();

  CWnd* wnd_ = nullptr;
  void* window_ = nullptr;   // GtkWindow*
  void* overlay_ = nullptr;  // GtkOverlay*
  void* area_ = nullptr;     // GtkDrawingArea*
  void* fixed_ = nullptr;    // GtkFixed*
  Image content_;
  Image layered_;
  bool hasLayered_ = false;
  bool colorKeyed_ = false;
  COLORREF key_ = 0;
  bool iconified_ = false;
  bool composited_ = false;
  unsigned paintSource_ = 0;
  std::string lastControls_;
  void* shape_ = nullptr;  // cairo_region_t* last applied
  bool shapeInputOnly_ = false;
  // Our own drag loop (no window manager move).
  bool dragging_ = false;
  int dragStartX_ = 0, dragStartY_ = 0;  // pointer, root
  int dragWinX_ = 0, dragWinY_ = 0;      // window origin at start
  void* dragSeat_ = nullptr;
};

// Entry points of toolkit events into the window logic (wnd.cpp).
struct WindowLayer {
  // Runs the whole paint cycle of a top-level window into its content, then presents it.
  static void PaintTopLevel(CWnd* top);
  // The window manager / X server moved or sized the window.
  static void Configured(CWnd* top, int x, int y, int width, int height);
  static void StateChanged(CWnd* top, bool iconified);
  // Mouse input at a client point of the top-level window. message: WM_LBUTTONDOWN, ...
  static void Mouse(CWnd* top, UINT message, UINT keyFlags, CPoint clientPoint);
  // The pointer left the top-level window.
  static void MouseLeft(CWnd* top, UINT keyFlags, CPoint clientPoint);
  // A key press; true when it was used (false lets the toolkit deliver it to its focus).
  static bool Key(CWnd* top, UINT vk);
  static void FocusGained(CWnd* top);
  // The window manager asked to close the window.
  static void CloseRequest(CWnd* top);
  // Native child widgets' rectangles (client coordinates) for the shape.
  static void ForEachNativeChild(CWnd* top, const std::function<void(const CRect&)>& fn);
  // "id x y w h" lines of the visible controls.
  static std::string ControlList(CWnd* top);
  // Whether a key sent through DispatchMessage asked for native delivery (and reset).
  static bool TakeNativeKeyForward();
  static void SetNativeKeyForward();
  // Native child widget bookkeeping (native_gtk.cpp).
  static void* NativeWidgetOf(const CWnd* wnd);
  static void SetNativeWidget(CWnd* wnd, void* widget);
  static CRect RectInTopLevel(const CWnd* wnd);
  // The window's serial (0 when it has no window).
  static uint64_t SerialOf(const CWnd* wnd);
};

}  // namespace gui
