// A private X server for GUI tests, and what a test needs to look at and drive windows on it.
//
//   XvfbServer x;                       // Xvfb on a free display (-displayfd), 1280x1024x24
//   ASSERT_TRUE(x.ok());
//   XSession s(x.display());
//   auto box = s.WaitForWindow([](const XWindowInfo& w) { return w.title == "出错了！"; }, 10000);
//   s.Property(box->id, "_VORBEK_MESSAGE_TEXT");
//   s.FocusAndKey(box->id, "Return");
//
// Only mapped top-level windows (children of the root: there is no window manager) are
// listed. Input goes through the XTEST extension, as a real pointer and keyboard would.
// Everything is bounded by the time-outs given. One thread.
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

class XSession {
 public:
  explicit XSession(const std::string& display);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return dpy_ != nullptr; }

  std::vector<XWindowInfo> MappedWindows();
  std::optional<XWindowInfo> WaitForWindow(const std::function<bool(const XWindowInfo&)>& match, int timeoutMs);
  // Waits until no mapped window matches; false on time-out.
  bool WaitForNoWindow(const std::function<bool(const XWindowInfo&)>& match, int timeoutMs);
  // A UTF8_STRING/STRING property of a window; empty when missing.
  std::string Property(unsigned long window, const char* name);

  // The colour of a screen pixel as 0xRRGGBB (what is really on screen); 0 on failure.
  unsigned long ScreenPixel(int x, int y);

  void MovePointer(int x, int y);
  void Button(int button, bool press);
  void Click(int x, int y);
  // Gives the window the keyboard focus and presses and releases a key (an X keysym name).
  void FocusAndKey(unsigned long window, const char* keysymName);

 private:
  void Flush();
  void* dpy_ = nullptr;  // Display*
};
