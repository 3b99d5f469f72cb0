// The window layer's backend interface: what the toolkit-free window logic of platform/gui/
// needs from a toolkit, and the entry points through which the toolkit's events reach the
// windows.
//
// A backend (platform/gtk/ for GTK 3 on X11) implements IWindowSystem and NativeWindow and
// installs its IWindowSystem with SetWindowSystem when its display opens (InitWindowLayer).
// Until one is installed the window logic still works on objects and images (everything that
// only draws), but no top-level window can be made, timers and posted messages do nothing and
// MessageBoxA answers 0.
//
// Ownership: a NativeWindow belongs to its CWnd (destroyed with the window); tray icons belong
// to the tray table of platform/gui. Native child widgets are the toolkit's objects, passed as
// void* so that no toolkit header is needed here; the backend holds one reference per widget
// adopted and drops it in ReleaseNativeWidget.
// User-interface thread only. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "platform/gui/image.h"
#include "platform/gui/messages.h"

namespace gui {

class CWnd;

// The toolkit side of one top-level window: a borderless window on the screen that shows the
// content the window logic paints (or the layered picture given to it), shaped by the colour
// key or the picture's alpha.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual void SetTitle(const std::string& utf8) = 0;
  virtual void SetIcon(const Image* icon) = 0;
  virtual void SetDecorated(bool decorated) = 0;
  virtual void SetTaskbarEntry(bool entry) = 0;
  virtual void Move(int x, int y) = 0;
  // Also resizes the content image (not the layered picture).
  virtual void Resize(int width, int height) = 0;
  // Maps the window, with or without taking the keyboard (activation).
  virtual void Show(bool activate) = 0;
  virtual void Hide() = 0;
  virtual void Iconify() = 0;
  virtual void Deiconify() = 0;
  // Asks for the keyboard: the window becomes the active one (the window manager decides).
  virtual void Activate() = 0;
  virtual bool IsIconified() const = 0;
  virtual void Raise() = 0;
  virtual void SetOpacity(double opacity) = 0;
  // An X property for automation (UTF-8).
  virtual void SetProperty(const char* name, const std::string& utf8Value) = 0;

  // The client content, painted by the window logic.
  Image& Content() { return content_; }
  // Shows `picture` instead of the content from now on (UpdateLayeredWindow).
  virtual void SetLayeredPicture(const Image& picture) = 0;
  virtual bool HasLayeredPicture() const = 0;
  virtual void SetColorKey(bool enabled, COLORREF key) = 0;
  // Puts the content or the picture on screen and recomputes the shape.
  virtual void Present() = 0;
  // Runs the window's paint cycle (WindowEvents::PaintTopLevel) from the loop soon.
  virtual void SchedulePaint() = 0;
  virtual bool PaintPending() const = 0;
  virtual void CancelPaint() = 0;
  // The system move (SC_MOVE | HTCAPTION) from where the pointer was pressed.
  virtual void BeginMoveDrag() = 0;

  // Toolkit handles for native child widgets (GtkWindow* and the container of the widgets).
  virtual void* Handle() const = 0;
  virtual void* WidgetContainer() const = 0;
  // Takes a native widget into the window's widget container (one reference held).
  virtual bool AdoptWidget(void* widget) = 0;
  // Puts an adopted widget at `rect` (client coordinates of this window), shown or hidden.
  virtual void PlaceWidget(void* widget, const CRect& rect, bool visible) = 0;

 protected:
  Image content_;
};

// A notification-area icon as the toolkit shows it.
class NativeTrayIcon {
 public:
  virtual ~NativeTrayIcon() = default;
  virtual void SetImage(const Image* icon) = 0;
  virtual void SetTooltip(const std::string& utf8) = 0;
  // Whether a notification area is there to show the icon (now).
  virtual bool IsShown() const = 0;
};

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;

  // A hidden, borderless window at `rect` (screen coordinates) for `wnd`, transient for
  // `owner`'s window when given; nullptr when the toolkit cannot make one.
  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(CWnd* wnd, const CRect& rect, NativeWindow* owner) = 0;

  // ---- the main loop. Sources are numbered (never 0); a removed or finished one is gone.
  // Calls tick every elapseMs until it returns false or the source is removed.
  virtual unsigned AddTimer(UINT elapseMs, std::function<bool()> tick) = 0;
  // Runs task once, soon, after pending input (posted messages).
  virtual unsigned AddTask(std::function<void()> task) = 0;
  virtual void RemoveSource(unsigned source) = 0;
  // Handles one batch of pending events; waits for one when mayBlock. True when any ran.
  virtual bool Iterate(bool mayBlock) = 0;
  // Makes a blocked Iterate return.
  virtual void Wakeup() = 0;

  // Drops the window's reference to an adopted native widget and destroys it.
  virtual void ReleaseNativeWidget(void* widget) = 0;

  // ---- the desktop
  virtual int GetSystemMetrics(int index) = 0;
  virtual bool GetCursorPos(CPoint* point) = 0;
  // A modal message box (MB_OK or MB_OKCANCEL plus an MB_ICON*), owned by `owner` when given;
  // runs the loop (RunLoopUntil) until it is answered. IDOK or IDCANCEL.
  virtual int MessageBox(NativeWindow* owner, const std::string& utf8Text, const std::string& utf8Caption,
                         UINT type) = 0;
  // A popup menu of the labels at a screen point; runs the loop until it closes. The index of
  // the chosen item, or -1 when none was chosen.
  virtual int TrackPopupMenu(const std::vector<std::string>& utf8Labels, int x, int y) = 0;
  // A notification-area icon whose left and right clicks call onClick with WM_LBUTTONUP or
  // WM_RBUTTONUP; nullptr when the desktop has no notification area to show it in.
  virtual std::unique_ptr<NativeTrayIcon> CreateTrayIcon(std::function<void(UINT)> onClick) = 0;
};

// Installs the backend (nullptr: none). It must stay until every window is gone.
void SetWindowSystem(IWindowSystem* system);
// The installed backend, or nullptr.
IWindowSystem* WindowSystem();

// Runs the message loop until done() is true or a quit message ends it (app.h: PostQuitMessage).
// Loops nest: a modal run inside another is ended by the same quit, innermost first.
void RunLoopUntil(const std::function<bool()>& done);

// The window behind a serial number (see WindowEvents::SerialOf), or nullptr when it is gone.
CWnd* FindLiveWindow(uint64_t serial);

// Entry points of toolkit events into the window logic, and what the backend asks of it.
struct WindowEvents {
  // Runs the whole paint cycle of a top-level window into its content, then presents it.
  static void PaintTopLevel(CWnd* top);
  // The window manager or the X server moved or sized the window.
  static void Configured(CWnd* top, int x, int y, int width, int height);
  static void StateChanged(CWnd* top, bool iconified);
  // Mouse input at a client point of the top-level window (WM_LBUTTONDOWN, ...).
  static void Mouse(CWnd* top, UINT message, UINT keyFlags, CPoint clientPoint);
  // The pointer left the top-level window.
  static void MouseLeft(CWnd* top, UINT keyFlags, CPoint clientPoint);
  // A key press (vk 0: a key without a Windows virtual-key code). True when the window logic
  // used it; false hands it back to the toolkit, which gives it to its own focus widget.
  static bool Key(CWnd* top, UINT vk);
  // The toolkit gave the window the keyboard, or took it away.
  static void FocusGained(CWnd* top);
  static void FocusLost(CWnd* top);
  // The window manager asked to close the window.
  static void CloseRequest(CWnd* top);
  // Rectangles (client coordinates of `top`) of the visible native child widgets.
  static void ForEachNativeChild(CWnd* top, const std::function<void(const CRect&)>& fn);
  // "id x y w h" lines of the visible controls.
  static std::string ControlList(CWnd* top);
  // The window's serial number (0 when it has no window): a reference that never dangles.
  static uint64_t SerialOf(const CWnd* wnd);
};

}  // namespace gui
