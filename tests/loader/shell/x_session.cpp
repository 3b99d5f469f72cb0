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
#include <cstring>
#include <thread>

extern char** environ;

namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// Xlib's default error handler ends the process; windows come and go under our feet here.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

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

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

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

std::vector<XWindowInfo> XSession::MappedWindows() {
  std::vector<XWindowInfo> out;
  if (!dpy_) return out;
  Display* d = D(dpy_);
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    XWindowInfo w;
    w.id = children[i];
    w.x = a.x;
    w.y = a.y;
    w.width = a.width;
    w.height = a.height;
    w.title = Property(children[i], "_NET_WM_NAME");
    if (w.title.empty()) w.title = Property(children[i], "WM_NAME");
    out.push_back(w);
  }
  if (children) XFree(children);
  return out;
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
