#include "tests/loader/shell/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// Xlib's default error handler ends the process; windows come and go under our feet here.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Starts a program with the test's environment plus `extra` ("NAME=value"), its output
// discarded. -1 when it cannot be started.
int SpawnWithEnvironment(std::vector<std::string> argv, const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || kv.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
    if (!replaced) env.push_back(kv);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp, args;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (std::string& s : argv) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void EndProcess(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The client window inside a window manager's frame: the first window below `w` that carries
// WM_STATE (at most three levels down); 0 when there is none.
Window FindClient(Display* d, Window w, Atom wmState, int depth) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      type != None) {
    if (data) XFree(data);
    return w;
  }
  if (data) XFree(data);
  if (depth == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = FindClient(d, children[i], wmState, depth - 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

WindowManager::WindowManager(const std::string& display) {
  char home[] = "/tmp/vorbek-wm-XXXXXX";
  if (!mkdtemp(home)) return;
  home_ = home;
  pid_ = SpawnWithEnvironment({"openbox", "--sm-disable"},
                              {"DISPLAY=" + display, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config",
                               "XDG_CACHE_HOME=" + home_ + "/cache", "XDG_DATA_HOME=" + home_ + "/data"});
  XSession s(display);
  ok_ = pid_ > 0 && s.ok() && s.WaitForSelectionOwner("WM_S0", 20000);
}

WindowManager::~WindowManager() {
  EndProcess(pid_);
  std::error_code ec;
  if (!home_.empty()) std::filesystem::remove_all(home_, ec);
}

NotificationArea::NotificationArea(const std::string& display) {
  pid_ = SpawnWithEnvironment({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                               "32", "--transparent", "false", "--SetDockType", "true"},
                              {"DISPLAY=" + display});
  XSession s(display);
  ok_ = pid_ > 0 && s.ok() && s.WaitForSelectionOwner("_NET_SYSTEM_TRAY_S0", 20000);
}

NotificationArea::~NotificationArea() { EndProcess(pid_); }

XvfbServer::XvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() { EndProcess(pid_); }

XSession::XSession(const std::string& display) {
  XSetErrorHandler(IgnoreXErrors);
  dpy_ = XOpenDisplay(display.c_str());
}

XSession::~XSession() {
  if (dpy_) XCloseDisplay(D(dpy_));
}

void XSession::Flush() { XSync(D(dpy_), False); }

std::string XSession::Property(unsigned long window, const char* name) {
  if (!dpy_) return {};
  Atom atom = XInternAtom(D(dpy_), name, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(D(dpy_), window, atom, 0, 1 << 20, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 8) value.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return value;
}

std::vector<XWindowInfo> XSession::MappedWindows() { return Windows(true); }

std::vector<XWindowInfo> XSession::AllWindows() { return Windows(false); }

std::vector<XWindowInfo> XSession::Windows(bool mappedOnly) {
  std::vector<XWindowInfo> out;
  if (!dpy_) return out;
  Display* d = D(dpy_);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    // Under a window manager the program's window sits inside the manager's frame.
    Window client = FindClient(d, children[i], wmState, 3);
    if (!client) client = children[i];
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, client, &a)) continue;
    if (mappedOnly && a.map_state != IsViewable) continue;
    XWindowInfo w;
    w.id = client;
    Window child = 0;
    if (!XTranslateCoordinates(d, client, root, 0, 0, &w.x, &w.y, &child)) continue;
    w.width = a.width;
    w.height = a.height;
    w.title = Property(client, "_NET_WM_NAME");
    if (w.title.empty()) w.title = Property(client, "WM_NAME");
    out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

std::optional<XWindowInfo> XSession::FindChildWindow(const std::function<bool(const XWindowInfo&)>& match) {
  if (!dpy_) return std::nullopt;
  Display* d = D(dpy_);
  const Window root = DefaultRootWindow(d);
  std::vector<Window> pending{root};
  while (!pending.empty()) {
    const Window w = pending.back();
    pending.pop_back();
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) continue;
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
      pending.push_back(children[i]);
      XWindowInfo info;
      info.id = children[i];
      Window child = 0;
      if (!XTranslateCoordinates(d, children[i], root, 0, 0, &info.x, &info.y, &child)) continue;
      info.width = a.width;
      info.height = a.height;
      info.title = Property(children[i], "WM_NAME");
      if (match(info)) {
        XFree(children);
        return info;
      }
    }
    if (children) XFree(children);
  }
  return std::nullopt;
}

bool XSession::IsOnScreen(unsigned long window) {
  XWindowAttributes a;
  return dpy_ && XGetWindowAttributes(D(dpy_), window, &a) && a.map_state == IsViewable;
}

WmState XSession::State(unsigned long window) {
  if (!dpy_) return WmState::kNone;
  Display* d = D(dpy_);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  WmState state = WmState::kNone;
  if (XGetWindowProperty(d, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 1) {
    const long value = reinterpret_cast<long*>(data)[0];
    if (value == NormalState) state = WmState::kNormal;
    if (value == IconicState) state = WmState::kIconic;
  }
  if (data) XFree(data);
  return state;
}

bool XSession::WaitFor(unsigned long window, const std::function<bool(unsigned long)>& pred, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (pred(window)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool XSession::WaitForSelectionOwner(const char* selection, int timeoutMs) {
  if (!dpy_) return false;
  const Atom atom = XInternAtom(D(dpy_), selection, False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (XGetSelectionOwner(D(dpy_), atom) != None) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void XSession::Activate(unsigned long window) {
  if (!dpy_) return;
  Display* d = D(dpy_);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // the request comes from a pager / taskbar
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  Flush();
}

std::optional<XWindowInfo> XSession::WaitForWindow(const std::function<bool(const XWindowInfo&)>& match,
                                                   int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (const XWindowInfo& w : MappedWindows()) {
      if (match(w)) return w;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

bool XSession::WaitForNoWindow(const std::function<bool(const XWindowInfo&)>& match, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    bool any = false;
    for (const XWindowInfo& w : MappedWindows()) any = any || match(w);
    if (!any) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

unsigned long XSession::ScreenPixel(int x, int y) {
  if (!dpy_) return 0;
  Display* d = D(dpy_);
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long pixel = XGetPixel(img, 0, 0) & 0xFFFFFFul;
  XDestroyImage(img);
  return pixel;
}

std::vector<unsigned long> XSession::Screen(int* width, int* height) {
  std::vector<unsigned long> pixels;
  if (!dpy_) return pixels;
  Display* d = D(dpy_);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, DefaultRootWindow(d), &a)) return pixels;
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return pixels;
  pixels.reserve(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) pixels.push_back(XGetPixel(img, x, y) & 0xFFFFFFul);
  }
  XDestroyImage(img);
  *width = a.width;
  *height = a.height;
  return pixels;
}

void XSession::MovePointer(int x, int y) {
  if (!dpy_) return;
  XTestFakeMotionEvent(D(dpy_), -1, x, y, CurrentTime);
  Flush();
}

void XSession::Button(int button, bool press) {
  if (!dpy_) return;
  XTestFakeButtonEvent(D(dpy_), static_cast<unsigned>(button), press ? True : False, CurrentTime);
  Flush();
}

void XSession::Click(int x, int y) {
  MovePointer(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Button(1, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Button(1, false);
}

void XSession::Key(const char* keysymName) {
  if (!dpy_) return;
  Display* d = D(dpy_);
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  Flush();
}

void XSession::Type(const std::string& text) {
  for (char c : text) {
    Key(std::string(1, c).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

void XSession::FocusAndKey(unsigned long window, const char* keysymName) {
  if (!dpy_) return;
  Display* d = D(dpy_);
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  Flush();
}
