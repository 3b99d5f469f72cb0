// A private X server for GUI tests, and what a test needs to look at and drive windows on it.
//
//   XvfbServer x;                       // Xvfb on a free display (-displayfd), 1280x1024x24
//   ASSERT_TRUE(x.ok());
//   XSession s(x.display());
//   auto box = s.WaitForWindow([](const XWindowInfo& w) { return w.title == "出错了！"; }, 10000);
//   s.Property(box->id, "_VORBEK_MESSAGE_TEXT");
//   s.FocusAndKey(box->id, "Return");
//
// Windows are the programs' top-level windows: children of the root on a bare server, or,
// under a window manager (WindowManager below), the client windows inside its frames, with
// their position on the screen. Input goes through the XTEST extension, as a real pointer and
// keyboard would. Everything is bounded by the time-outs given. One thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct XWindowInfo {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME (UTF-8), else WM_NAME
  int x = 0, y = 0, width = 0, height = 0;
};

class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

// A light window manager (openbox) on a display, started by a test and ended with it. Its
// settings are the package's defaults: the user's own configuration plays no part.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // True once the window manager manages the screen.
  bool ok() const { return ok_; }

 private:
  int pid_ = -1;
  bool ok_ = false;
  std::string home_;
};

// A notification area (trayer, an XEmbed system tray) at the bottom right of the screen.
class NotificationArea {
 public:
  explicit NotificationArea(const std::string& display);
  ~NotificationArea();
  NotificationArea(const NotificationArea&) = delete;
  NotificationArea& operator=(const NotificationArea&) = delete;

  // True once it accepts icons.
  bool ok() const { return ok_; }

 private:
  int pid_ = -1;
  bool ok_ = false;
};

// ICCCM WM_STATE of a client window.
enum class WmState { kNone, kNormal, kIconic };

class XSession {
 public:
  explicit XSession(const std::string& display);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return dpy_ != nullptr; }

  std::vector<XWindowInfo> MappedWindows();
  // Every top-level window, mapped or not (a minimised one under a window manager is not).
  std::vector<XWindowInfo> AllWindows();
  // Whether a window is on the screen now.
  bool IsOnScreen(unsigned long window);
  WmState State(unsigned long window);
  // Waits until pred holds for the window; false on time-out.
  bool WaitFor(unsigned long window, const std::function<bool(unsigned long)>& pred, int timeoutMs);
  // The first window on the screen, at any depth of the window tree (an icon embedded in a
  // notification area), that matches; its position is on the screen.
  std::optional<XWindowInfo> FindChildWindow(const std::function<bool(const XWindowInfo&)>& match);
  // Waits until some client owns the selection (e.g. "WM_S0"); false on time-out.
  bool WaitForSelectionOwner(const char* selection, int timeoutMs);
  // Asks the window manager to activate the window, as a taskbar does (_NET_ACTIVE_WINDOW):
  // a minimised window comes back.
  void Activate(unsigned long window);
  std::optional<XWindowInfo> WaitForWindow(const std::function<bool(const XWindowInfo&)>& match, int timeoutMs);
  // Waits until no mapped window matches; false on time-out.
  bool WaitForNoWindow(const std::function<bool(const XWindowInfo&)>& match, int timeoutMs);
  // A UTF8_STRING/STRING property of a window; empty when missing.
  std::string Property(unsigned long window, const char* name);

  // The colour of a screen pixel as 0xRRGGBB (what is really on screen); 0 on failure.
  unsigned long ScreenPixel(int x, int y);
  // The whole screen, 0xRRGGBB per pixel, rows top first; empty on failure. (Tools that save
  // the root window through its colormaps show our windows black on a bare server.)
  std::vector<unsigned long> Screen(int* width, int* height);

  void MovePointer(int x, int y);
  void Button(int button, bool press);
  void Click(int x, int y);
  // Gives the window the keyboard focus and presses and releases a key (an X keysym name).
  void FocusAndKey(unsigned long window, const char* keysymName);
  // Presses and releases a key wherever the keyboard is now.
  void Key(const char* keysymName);
  // Types lower-case letters and digits wherever the keyboard is now.
  void Type(const std::string& text);

 private:
  void Flush();
  std::vector<XWindowInfo> Windows(bool mappedOnly);
  void* dpy_ = nullptr;  // Display*
};
