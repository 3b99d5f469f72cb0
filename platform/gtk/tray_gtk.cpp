// Notification-area icons (GtkStatusIcon, an XEmbed tray icon) and popup menus (GtkMenu).
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

#include "platform/gtk/gtk_backend.h"
#include "platform/gui/app.h"

// GtkStatusIcon is deprecated in GTK 3 but is the one notification-area icon GTK 3 itself has.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace gui {

namespace {

// Whether a notification area runs on the default screen: an XEmbed tray manager owns the
// screen's "_NET_SYSTEM_TRAY_S<n>" selection. Without one an icon is never shown.
bool NotificationAreaPresent() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  return XGetSelectionOwner(xdisplay, gdk_x11_get_xatom_by_name_for_display(display, name.c_str())) != None;
}

class GtkTrayIcon : public NativeTrayIcon {
 public:
  explicit GtkTrayIcon(std::function<void(UINT)> onClick) : onClick_(std::move(onClick)) {
    icon_ = gtk_status_icon_new();
    g_signal_connect(icon_, "activate", G_CALLBACK(Activate), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(PopupMenu), this);
    gtk_status_icon_set_visible(icon_, TRUE);
  }

  ~GtkTrayIcon() override {
    g_signal_handlers_disconnect_by_data(icon_, this);
    g_object_unref(icon_);
  }

  void SetImage(const Image* image) override {
    if (GdkPixbuf* pb = PixbufFromImage(image)) {
      gtk_status_icon_set_from_pixbuf(icon_, pb);
      g_object_unref(pb);
    }
  }

  void SetTooltip(const std::string& utf8) override { gtk_status_icon_set_tooltip_text(icon_, utf8.c_str()); }

  bool IsShown() const override { return NotificationAreaPresent(); }

 private:
  static void Activate(GtkStatusIcon*, gpointer data) { static_cast<GtkTrayIcon*>(data)->onClick_(WM_LBUTTONUP); }
  static void PopupMenu(GtkStatusIcon*, guint, guint, gpointer data) {
    static_cast<GtkTrayIcon*>(data)->onClick_(WM_RBUTTONUP);
  }

  GtkStatusIcon* icon_ = nullptr;
  std::function<void(UINT)> onClick_;
};

struct MenuRun {
  bool closed = false;
  int chosen = -1;
};

void MenuItemActivated(GtkMenuItem* item, gpointer data) {
  static_cast<MenuRun*>(data)->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "vorbek-index"));
}

void MenuDeactivated(GtkMenuShell*, gpointer data) { static_cast<MenuRun*>(data)->closed = true; }

}  // namespace

std::unique_ptr<NativeTrayIcon> CreateGtkTrayIcon(std::function<void(UINT)> onClick) {
  if (!NotificationAreaPresent()) return nullptr;
  return std::make_unique<GtkTrayIcon>(std::move(onClick));
}

int RunGtkPopupMenu(const std::vector<std::string>& utf8Labels, int x, int y) {
  MenuRun run;
  GtkWidget* menu = gtk_menu_new();
  std::string listing;
  for (size_t i = 0; i < utf8Labels.size(); ++i) {
    listing += utf8Labels[i] + "\n";
    GtkWidget* mi = gtk_menu_item_new_with_label(utf8Labels[i].c_str());
    g_object_set_data(G_OBJECT(mi), "vorbek-index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(mi, "activate", G_CALLBACK(MenuItemActivated), &run);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
    gtk_widget_show(mi);
  }
  g_signal_connect(menu, "deactivate", G_CALLBACK(MenuDeactivated), &run);
  GdkWindow* root = gdk_get_default_root_window();
  GdkRectangle at{x, y, 1, 1};
  gtk_widget_realize(menu);
  if (GtkWidget* top = gtk_widget_get_toplevel(menu)) {
    gtk_widget_realize(top);
    if (GdkWindow* gw = gtk_widget_get_window(top)) {
      gdk_property_change(gw, gdk_atom_intern_static_string("_VORBEK_MENU_ITEMS"),
                          gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                          reinterpret_cast<const guchar*>(listing.data()), static_cast<gint>(listing.size()));
    }
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  if (gtk_widget_get_visible(menu)) RunLoopUntil([&run] { return run.closed; });
  // Handlers refer to `run` on this stack frame: cut them before it goes.
  g_signal_handlers_disconnect_by_data(menu, &run);
  gtk_container_foreach(
      GTK_CONTAINER(menu), [](GtkWidget* w, gpointer d) { g_signal_handlers_disconnect_by_data(w, d); }, &run);
  // What the menu's closing set off is handled before it goes.
  PumpMessages();
  gtk_widget_destroy(menu);
  return run.chosen;
}

}  // namespace gui

G_GNUC_END_IGNORE_DEPRECATIONS
