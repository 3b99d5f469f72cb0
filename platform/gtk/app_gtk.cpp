// The window layer's start-up, main loop services (live windows, timers, posted messages,
// quit), system metrics, message boxes and the application object, on GTK 3.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <map>
#include <string>

#include "platform/gtk/window_layer.h"
#include "platform/gui/app.h"
#include "platform/processes.h"
#include "platform/text.h"

namespace gui {

namespace {

bool g_ready = false;
bool g_quit = false;
int g_quitCode = 0;
uint64_t g_nextSerial = 1;

std::map<uint64_t, CWnd*>& LiveWindows() {
  static auto* live = new std::map<uint64_t, CWnd*>;  // for the process
  return *live;
}

struct TimerData {
  uint64_t serial;
  UINT_PTR id;
};

gboolean TimerFired(gpointer data) {
  auto* t = static_cast<TimerData*>(data);
  CWnd* wnd = FindLiveWindow(t->serial);
  if (!wnd) return G_SOURCE_REMOVE;
  wnd->SendMessage(WM_TIMER, t->id, 0);
  return G_SOURCE_CONTINUE;
}

void FreeTimer(gpointer data) { delete static_cast<TimerData*>(data); }

struct PostedMessage {
  uint64_t serial;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

gboolean DeliverPosted(gpointer data) {
  auto* m = static_cast<PostedMessage*>(data);
  if (CWnd* wnd = FindLiveWindow(m->serial)) wnd->SendMessage(m->message, m->wParam, m->lParam);
  return G_SOURCE_REMOVE;
}

void FreePosted(gpointer data) { delete static_cast<PostedMessage*>(data); }

gboolean RunTask(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void FreeTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

GdkRectangle PrimaryWorkArea(bool workArea) {
  GdkRectangle r{0, 0, 0, 0};
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return r;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return r;
  if (workArea) {
    gdk_monitor_get_workarea(monitor, &r);
  } else {
    gdk_monitor_get_geometry(monitor, &r);
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------- live windows and loop

uint64_t RegisterLiveWindow(CWnd* wnd) {
  uint64_t serial = g_nextSerial++;
  LiveWindows()[serial] = wnd;
  return serial;
}

void UnregisterLiveWindow(uint64_t serial) { LiveWindows().erase(serial); }

CWnd* FindLiveWindow(uint64_t serial) {
  auto it = LiveWindows().find(serial);
  return it == LiveWindows().end() ? nullptr : it->second;
}

unsigned AddWindowTimer(CWnd* wnd, UINT_PTR id, UINT elapseMs) {
  if (!g_ready || !wnd) return 0;
  // The window's serial identifies it; find it through the registry.
  for (auto& [serial, w] : LiveWindows()) {
    if (w == wnd) {
      return g_timeout_add_full(G_PRIORITY_DEFAULT, elapseMs, TimerFired, new TimerData{serial, id},
                                FreeTimer);
    }
  }
  return 0;
}

void RemoveLoopSource(unsigned source) {
  if (source) g_source_remove(source);
}

void PostWindowMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_ready || !wnd) return;
  for (auto& [serial, w] : LiveWindows()) {
    if (w == wnd) {
      g_idle_add_full(G_PRIORITY_DEFAULT, DeliverPosted, new PostedMessage{serial, message, wParam, lParam},
                      FreePosted);
      return;
    }
  }
}

void PostLoopTask(std::function<void()> task) {
  if (!g_ready) return;
  g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, new std::function<void()>(std::move(task)), FreeTask);
}

void RunLoopUntil(const std::function<bool()>& done) {
  if (!g_ready) return;
  while (!done() && !g_quit) g_main_context_iteration(nullptr, TRUE);
}

bool QuitPending() { return g_quit; }

// ---------------------------------------------------------------- app.h

bool InitWindowLayer(std::string* error) {
  if (g_ready) return true;
  // The shapes and window properties this layer relies on are X11 features.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    if (error) {
      const char* d = g_getenv("DISPLAY");
      *error = std::string("cannot open the X display") + (d && *d ? std::string(" \"") + d + "\"" : " (DISPLAY is not set)");
    }
    return false;
  }
  g_ready = true;
  return true;
}

bool IsWindowLayerReady() { return g_ready; }

void PostQuitMessage(int exitCode) {
  g_quitCode = exitCode;
  g_quit = true;
  if (g_ready) g_main_context_wakeup(nullptr);
}

int QuitExitCode() { return g_quitCode; }

int RunMessageLoop() {
  RunLoopUntil([] { return false; });
  return g_quitCode;
}

void PumpMessages() {
  if (!g_ready) return;
  for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return msg->hwnd->SendMessage(msg->message, msg->wParam, msg->lParam);
}

int GetSystemMetrics(int index) {
  if (!g_ready) return 0;
  constexpr int kFrame = 4;
  switch (index) {
    case SM_CXSCREEN: return PrimaryWorkArea(false).width;
    case SM_CYSCREEN: return PrimaryWorkArea(false).height;
    case SM_CXMAXIMIZED: return PrimaryWorkArea(true).width + 2 * kFrame;
    case SM_CYMAXIMIZED: return PrimaryWorkArea(true).height + 2 * kFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrame;
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
  }
}

bool GetCursorPos(CPoint* point) {
  if (!g_ready || !point) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_device_get_position(pointer, nullptr, &point->x, &point->y);
  return true;
}

namespace {

struct BoxState {
  int response = 0;
  bool answered = false;
};

void BoxResponse(GtkDialog*, gint response, gpointer data) {
  auto* s = static_cast<BoxState*>(data);
  s->response = response;
  s->answered = true;
}

}  // namespace

int MessageBoxA(CWnd* owner, std::string_view ansiText, std::string_view ansiCaption, UINT type) {
  if (!g_ready) return 0;
  std::string text = plat::AnsiToUtf8(ansiText);
  std::string caption = plat::AnsiToUtf8(ansiCaption);
  bool okCancel = (type & 0xF) == MB_OKCANCEL;
  GtkMessageType kind = GTK_MESSAGE_OTHER;
  switch (type & 0xF0) {
    case MB_ICONERROR: kind = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; break;
    case MB_ICONWARNING: kind = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: kind = GTK_MESSAGE_INFO; break;
    default: break;
  }
  GtkWindow* parent = nullptr;
  if (owner && owner->IsWindow()) {
    CWnd* top = owner->GetTopLevelWindow();
    if (top->Native()) parent = GTK_WINDOW(top->Native()->GtkWindowHandle());
  }
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind,
                                          okCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_widget_realize(box);
  if (GdkWindow* gw = gtk_widget_get_window(box)) {
    gdk_property_change(gw, gdk_atom_intern_static_string("_VORBEK_MESSAGE_TEXT"),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(text.data()), static_cast<gint>(text.size()));
  }
  BoxState state;
  gulong handler = g_signal_connect(box, "response", G_CALLBACK(BoxResponse), &state);
  gtk_window_present(GTK_WINDOW(box));
  RunLoopUntil([&state] { return state.answered; });
  g_signal_handler_disconnect(box, handler);
  gtk_widget_destroy(box);
  if (state.answered && state.response == GTK_RESPONSE_OK) return IDOK;
  // Esc or closing: Cancel when there is one, else OK (as the Windows box answers).
  return okCancel ? IDCANCEL : IDOK;
}

// ---------------------------------------------------------------- CWinApp

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(int argc, char** argv) : m_argc(argc), m_argv(argv) {
  g_app = this;
  std::string tail = argc > 0 && argv ? plat::JoinCommandLineTail(argc, argv) : std::string();
  // The blanks after the program path are not part of the tail.
  size_t start = tail.find_first_not_of(" \t");
  m_lpCmdLine = start == std::string::npos ? std::string() : tail.substr(start);
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

int CWinApp::RunApplication() {
  InitInstance();
  return ExitInstance();
}

bool CWinApp::InitInstance() { return false; }

int CWinApp::ExitInstance() { return g_quitCode; }

}  // namespace gui
