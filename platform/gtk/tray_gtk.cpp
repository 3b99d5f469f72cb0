// Notification-area icons (GtkStatusIcon) and popup menus (GtkMenu).
#include <gtk/gtk.h>

#include <map>
#include <utility>

#include "platform/gtk/window_layer.h"
#include "platform/gui/app.h"
#include "platform/gui/tray.h"
#include "platform/gui/wnd.h"
#include "platform/text.h"

// GtkStatusIcon is deprecated in GTK 3 but is the one notification-area icon GTK 3 itself has;
// desktops without an XEmbed tray simply never show it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace gui {

namespace {

// Icons refer to their window by serial: the loader never removes its icon, so it may outlive
// the window and must not reach a window object that is gone.
struct TrayIcon {
  GtkStatusIcon* icon = nullptr;
  uint64_t serial = 0;
  UINT id = 0;
  UINT callback = 0;
};

std::map<std::pair<uint64_t, UINT>, TrayIcon*>& Icons() {
  static auto* icons = new std::map<std::pair<uint64_t, UINT>, TrayIcon*>;
  return *icons;
}

void Activate(GtkStatusIcon*, gpointer data) {
  auto* t = static_cast<TrayIcon*>(data);
  CWnd* wnd = FindLiveWindow(t->serial);
  if (wnd && t->callback) wnd->PostMessage(t->callback, t->id, WM_LBUTTONUP);
}

void PopupMenu(GtkStatusIcon*, guint, guint, gpointer data) {
  auto* t = static_cast<TrayIcon*>(data);
  CWnd* wnd = FindLiveWindow(t->serial);
  if (wnd && t->callback) wnd->PostMessage(t->callback, t->id, WM_RBUTTONUP);
}

GdkPixbuf* Pixbuf(const Image* img) {
  if (!img || img->IsNull()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img->Bits())), CAIRO_FORMAT_ARGB32, img->Width(),
      img->Height(), img->Stride());
  GdkPixbuf* pb = gdk_pixbuf_get_from_surface(s, 0, 0, img->Width(), img->Height());
  cairo_surface_destroy(s);
  return pb;
}

void Apply(TrayIcon* t, const NOTIFYICONDATA& d) {
  if (d.uFlags & NIF_MESSAGE) t->callback = d.uCallbackMessage;
  if (d.uFlags & NIF_ICON) {
    if (GdkPixbuf* pb = Pixbuf(d.hIcon)) {
      gtk_status_icon_set_from_pixbuf(t->icon, pb);
      g_object_unref(pb);
    }
  }
  if (d.uFlags & NIF_TIP) {
    std::string tip = plat::AnsiToUtf8(d.szTip.substr(0, 127));
    gtk_status_icon_set_tooltip_text(t->icon, tip.c_str());
  }
}

}  // namespace

bool Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
  if (!data || !data->hWnd || !data->hWnd->IsWindow() || !IsWindowLayerReady()) return false;
  auto key = std::make_pair(WindowLayer::SerialOf(data->hWnd), data->uID);
  auto it = Icons().find(key);
  switch (message) {
    case NIM_ADD: {
      if (it != Icons().end()) return false;  // already there, as Windows answers
      auto* t = new TrayIcon;
      t->icon = gtk_status_icon_new();
      t->serial = key.first;
      t->id = data->uID;
      Apply(t, *data);
      g_signal_connect(t->icon, "activate", G_CALLBACK(Activate), t);
      g_signal_connect(t->icon, "popup-menu", G_CALLBACK(PopupMenu), t);
      gtk_status_icon_set_visible(t->icon, TRUE);
      Icons()[key] = t;
      return true;
    }
    case NIM_MODIFY:
      if (it == Icons().end()) return false;
      Apply(it->second, *data);
      return true;
    case NIM_DELETE:
      if (it == Icons().end()) return false;
      g_signal_handlers_disconnect_by_data(it->second->icon, it->second);
      g_object_unref(it->second->icon);
      delete it->second;
      Icons().erase(it);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- popup menus

bool CMenu::CreatePopupMenu() {
  items_.clear();
  return true;
}

bool CMenu::AppendMenuA(UINT, UINT id, const std::string& ansiText) {
  items_.push_back({id, ansiText});
  return true;
}

namespace {

struct MenuRun {
  bool closed = false;
  UINT chosen = 0;
  bool any = false;
};

void MenuItemActivated(GtkMenuItem* item, gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  run->chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "vorbek-id"));
  run->any = true;
}

void MenuDeactivated(GtkMenuShell*, gpointer data) { static_cast<MenuRun*>(data)->closed = true; }

}  // namespace

bool CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* owner) {
  if (!IsWindowLayerReady() || items_.empty()) return false;
  MenuRun run;
  GtkWidget* menu = gtk_menu_new();
  std::string listing;
  for (const Item& item : items_) {
    std::string label = plat::AnsiToUtf8(item.ansiText);
    listing += label + "\n";
    GtkWidget* mi = gtk_menu_item_new_with_label(label.c_str());
    g_object_set_data(G_OBJECT(mi), "vorbek-id", GUINT_TO_POINTER(item.id));
    g_signal_connect(mi, "activate", G_CALLBACK(MenuItemActivated), &run);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
    gtk_widget_show(mi);
  }
  g_signal_connect(menu, "deactivate", G_CALLBACK(MenuDeactivated), &run);
  GdkWindow* root = gdk_get_default_root_window();
  GdkRectangle at{x, y, 1, 1};
  gtk_widget_realize(menu);
  GtkWidget* top = gtk_widget_get_toplevel(menu);
  if (top) {
    gtk_widget_realize(top);
    if (GdkWindow* gw = gtk_widget_get_window(top)) {
      gdk_property_change(gw, gdk_atom_intern_static_string("_VORBEK_MENU_ITEMS"),
                          gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                          reinterpret_cast<const guchar*>(listing.data()), static_cast<gint>(listing.size()));
    }
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  if (gtk_widget_get_visible(menu)) {
    RunLoopUntil([&run] { return run.closed; });
  }
  // Handlers refer to `run` on this stack frame: cut them before it goes.
  g_signal_handlers_disconnect_by_data(menu, &run);
  gtk_container_foreach(
      GTK_CONTAINER(menu), [](GtkWidget* w, gpointer d) { g_signal_handlers_disconnect_by_data(w, d); }, &run);
  // The item's "activate" comes after "deactivate": let it arrive before we decide.
  PumpMessages();
  gtk_widget_destroy(menu);
  if (!run.any || !owner || !owner->IsWindow()) return false;
  owner->SendMessage(WM_COMMAND, MAKEWPARAM(run.chosen, 0), 0);
  return true;
}

}  // namespace gui

G_GNUC_END_IGNORE_DEPRECATIONS
