// The GTK window system: start-up on the X display, the GLib main loop, system metrics and
// the pointer position; windows, tray icons, menus and message boxes come from the other
// files of this folder.
#include <gdk/gdk.h>

#include <string>

#include "platform/gtk/gtk_backend.h"
#include "platform/gui/app.h"

namespace gui {

namespace {

struct Timer {
  std::function<bool()> tick;
};

gboolean TimerFired(gpointer data) { return static_cast<Timer*>(data)->tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }

void FreeTimer(gpointer data) { delete static_cast<Timer*>(data); }

struct Task {
  std::function<void()> run;
};

gboolean RunTask(gpointer data) {
  static_cast<Task*>(data)->run();
  return G_SOURCE_REMOVE;
}

void FreeTask(gpointer data) { delete static_cast<Task*>(data); }

GdkRectangle PrimaryArea(bool workArea) {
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

class GtkWindowSystem : public IWindowSystem {
 public:
  std::unique_ptr<NativeWindow> CreateNativeWindow(CWnd* wnd, const CRect& rect, NativeWindow* owner) override {
    return GtkNativeWindow::Create(wnd, rect, owner);
  }

  unsigned AddTimer(UINT elapseMs, std::function<bool()> tick) override {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, elapseMs, TimerFired, new Timer{std::move(tick)}, FreeTimer);
  }

  unsigned AddTask(std::function<void()> task) override {
    return g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, new Task{std::move(task)}, FreeTask);
  }

  void RemoveSource(unsigned source) override {
    if (source) g_source_remove(source);
  }

  bool Iterate(bool mayBlock) override { return g_main_context_iteration(nullptr, mayBlock ? TRUE : FALSE); }

  void Wakeup() override { g_main_context_wakeup(nullptr); }

  void ReleaseNativeWidget(void* widget) override {
    if (!widget) return;
    gtk_widget_destroy(GTK_WIDGET(widget));
    g_object_unref(widget);
  }

  int GetSystemMetrics(int index) override {
    constexpr int kFrame = 4;
    switch (index) {
      case SM_CXSCREEN: return PrimaryArea(false).width;
      case SM_CYSCREEN: return PrimaryArea(false).height;
      case SM_CXMAXIMIZED: return PrimaryArea(true).width + 2 * kFrame;
      case SM_CYMAXIMIZED: return PrimaryArea(true).height + 2 * kFrame;
      case SM_CXFRAME:
      case SM_CYFRAME: return kFrame;
      case SM_CXICON:
      case SM_CYICON: return 32;
      default: return 0;
    }
  }

  bool GetCursorPos(CPoint* point) override {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    gdk_device_get_position(pointer, nullptr, &point->x, &point->y);
    return true;
  }

  int MessageBox(NativeWindow* owner, const std::string& utf8Text, const std::string& utf8Caption, UINT type) override {
    return RunGtkMessageBox(owner, utf8Text, utf8Caption, type);
  }

  int TrackPopupMenu(const std::vector<std::string>& utf8Labels, int x, int y) override {
    return RunGtkPopupMenu(utf8Labels, x, y);
  }

  std::unique_ptr<NativeTrayIcon> CreateTrayIcon(std::function<void(UINT)> onClick) override {
    return CreateGtkTrayIcon(std::move(onClick));
  }
};

}  // namespace

bool InitWindowLayer(std::string* error) {
  if (WindowSystem()) return true;
  // The shapes and window properties this layer relies on are X11 features.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    if (error) {
      const char* d = g_getenv("DISPLAY");
      *error = std::string("cannot open the X display") +
               (d && *d ? std::string(" \"") + d + "\"" : " (DISPLAY is not set)");
    }
    return false;
  }
  static GtkWindowSystem* system = new GtkWindowSystem;  // for the process, as the display
  SetWindowSystem(system);
  return true;
}

}  // namespace gui
