// GtkNativeWindow: a top-level window on GTK 3 / X11 (see gtk_backend.h).
#include <X11/Xutil.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/keys_gtk.h"
#include "platform/gui/wnd.h"

namespace gui {

namespace {


// Rectangles (row runs) of the pixels that `keep` accepts.
template <typename Keep>
cairo_region_t* RegionOf(const Image& img, Keep keep) {
  std::vector<cairo_rectangle_int_t> rects;
  const uint32_t* bits = img.Bits();
  for (int y = 0; y < img.Height(); ++y) {
    const uint32_t* row = bits + static_cast<size_t>(y) * img.Width();
    int x = 0;
    while (x < img.Width()) {
      while (x < img.Width() && !keep(row[x])) ++x;
      int start = x;
      while (x < img.Width() && keep(row[x])) ++x;
      if (x > start) rects.push_back({start, y, x - start, 1});
    }
  }
  return cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size()));
}

UINT KeyFlags(guint state) {
  UINT flags = 0;
  if (state & GDK_BUTTON1_MASK) flags |= MK_LBUTTON;
  if (state & GDK_BUTTON3_MASK) flags |= MK_RBUTTON;
  return flags;
}

// The window being moved by our own drag loop. Global: the press may have landed on another
// of our windows (the fore dialog forwards it), whose implicit grab then gets the motion.
GtkNativeWindow* g_dragWindow = nullptr;

}  // namespace

struct GtkNativeWindow::Callbacks {
  static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    const Image& img = self->hasLayered_ ? self->layered_ : self->content_;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (img.IsNull()) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
      cairo_paint(cr);
    } else {
      cairo_surface_t* s = cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img.Bits())), CAIRO_FORMAT_ARGB32,
          img.Width(), img.Height(), img.Stride());
      cairo_set_source_surface(cr, s, 0, 0);
      cairo_paint(cr);
      cairo_surface_destroy(s);
    }
    cairo_restore(cr);
    return FALSE;  // GTK then draws the native children
  }

  static gboolean Button(GtkWidget*, GdkEventButton* ev, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;
    if (g_dragWindow) {
      if (ev->type == GDK_BUTTON_RELEASE && ev->button == 1) g_dragWindow->EndDrag();
      return TRUE;
    }
    UINT message = 0;
    if (ev->button == 1) message = ev->type == GDK_BUTTON_PRESS ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (ev->button == 3) message = ev->type == GDK_BUTTON_PRESS ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (!message) return TRUE;
    // The button state in the event is from before it; Windows' flags are from after.
    UINT flags = KeyFlags(ev->state);
    if (ev->button == 1) flags = ev->type == GDK_BUTTON_PRESS ? (flags | MK_LBUTTON) : (flags & ~MK_LBUTTON);
    WindowEvents::Mouse(self->wnd_, message, flags, CPoint(static_cast<int>(ev->x), static_cast<int>(ev->y)));
    return TRUE;
  }

  static gboolean Motion(GtkWidget*, GdkEventMotion* ev, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (GtkNativeWindow* drag = g_dragWindow) {
      int x = drag->dragWinX_ + static_cast<int>(ev->x_root) - drag->dragStartX_;
      int y = drag->dragWinY_ + static_cast<int>(ev->y_root) - drag->dragStartY_;
      drag->wnd_->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    WindowEvents::Mouse(self->wnd_, WM_MOUSEMOVE, KeyFlags(ev->state),
                       CPoint(static_cast<int>(ev->x), static_cast<int>(ev->y)));
    return TRUE;
  }

  static gboolean Leave(GtkWidget*, GdkEventCrossing* ev, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (!g_dragWindow) {
      WindowEvents::MouseLeft(self->wnd_, KeyFlags(ev->state),
                             CPoint(static_cast<int>(ev->x), static_cast<int>(ev->y)));
    }
    return FALSE;
  }

  static gboolean Key(GtkWidget*, GdkEventKey* ev, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    // Every key goes through the window logic, also one without a virtual-key code: where it
    // goes is decided there (FALSE: the toolkit gives it to its own focus widget).
    return WindowEvents::Key(self->wnd_, VirtualKeyOf(ev->keyval)) ? TRUE : FALSE;
  }

  static gboolean Configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    int x = ev->x, y = ev->y;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    WindowEvents::Configured(self->wnd_, x, y, ev->width, ev->height);
    return FALSE;
  }

  static gboolean State(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (ev->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
      self->iconified_ = (ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
      WindowEvents::StateChanged(self->wnd_, self->iconified_);
    }
    return FALSE;
  }

  static gboolean Delete(GtkWidget*, GdkEvent*, gpointer data) {
    WindowEvents::CloseRequest(static_cast<GtkNativeWindow*>(data)->wnd_);
    return TRUE;  // the window decides for itself
  }

  static gboolean FocusGained(GtkWidget*, GdkEventFocus*, gpointer data) {
    WindowEvents::FocusGained(static_cast<GtkNativeWindow*>(data)->wnd_);
    return FALSE;
  }

  static gboolean FocusLost(GtkWidget*, GdkEventFocus*, gpointer data) {
    WindowEvents::FocusLost(static_cast<GtkNativeWindow*>(data)->wnd_);
    return FALSE;
  }

  static gboolean GrabBroken(GtkWidget*, GdkEventGrabBroken* ev, gpointer data) {
    // Another grab took our drag's grab away: the drag is over (the button may still be
    // down). The press's implicit grab giving way to our own is no reason.
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (g_dragWindow == self && !ev->implicit) self->EndDrag();
    return FALSE;
  }

  static gboolean Paint(gpointer data) {
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->paintSource_ = 0;
    WindowEvents::PaintTopLevel(self->wnd_);  // may destroy self: nothing after this
    return G_SOURCE_REMOVE;
  }
};

std::unique_ptr<GtkNativeWindow> GtkNativeWindow::Create(CWnd* wnd, const CRect& rect, NativeWindow* owner) {
  if (!wnd) return nullptr;
  std::unique_ptr<GtkNativeWindow> self(new GtkNativeWindow());
  self->wnd_ = wnd;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  self->window_ = GTK_WINDOW(window);
  GdkScreen* screen = gtk_widget_get_screen(window);
  self->composited_ = gdk_screen_is_composited(screen);
  if (self->composited_) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_window_set_decorated(self->window_, FALSE);
  gtk_window_set_default_size(self->window_, std::max(rect.Width(), 1), std::max(rect.Height(), 1));
  gtk_window_move(self->window_, rect.left, rect.top);
  if (owner && owner->Handle()) gtk_window_set_transient_for(self->window_, GTK_WINDOW(owner->Handle()));
  GtkWidget* fixed = gtk_fixed_new();
  self->fixed_ = GTK_FIXED(fixed);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show(fixed);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK |
                                    GDK_FOCUS_CHANGE_MASK);
  GtkNativeWindow* p = self.get();
  g_signal_connect(window, "draw", G_CALLBACK(Callbacks::Draw), p);
  g_signal_connect(window, "button-press-event", G_CALLBACK(Callbacks::Button), p);
  g_signal_connect(window, "button-release-event", G_CALLBACK(Callbacks::Button), p);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(Callbacks::Motion), p);
  g_signal_connect(window, "leave-notify-event", G_CALLBACK(Callbacks::Leave), p);
  g_signal_connect(window, "key-press-event", G_CALLBACK(Callbacks::Key), p);
  g_signal_connect(window, "configure-event", G_CALLBACK(Callbacks::Configure), p);
  g_signal_connect(window, "window-state-event", G_CALLBACK(Callbacks::State), p);
  g_signal_connect(window, "delete-event", G_CALLBACK(Callbacks::Delete), p);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(Callbacks::FocusGained), p);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(Callbacks::FocusLost), p);
  g_signal_connect(window, "grab-broken-event", G_CALLBACK(Callbacks::GrabBroken), p);
  gtk_widget_realize(window);
  self->content_ = Image(std::max(rect.Width(), 1), std::max(rect.Height(), 1));
  return self;
}

GtkNativeWindow::~GtkNativeWindow() {
  CancelPaint();
  if (dragging_) EndDrag();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (shape_) cairo_region_destroy(shape_);
}

void GtkNativeWindow::SetTitle(const std::string& utf8) { gtk_window_set_title(window_, utf8.c_str()); }

void GtkNativeWindow::SetIcon(const Image* icon) {
  GdkPixbuf* pb = PixbufFromImage(icon);
  gtk_window_set_icon(window_, pb);
  if (pb) g_object_unref(pb);
}

void GtkNativeWindow::SetDecorated(bool decorated) { gtk_window_set_decorated(window_, decorated); }

void GtkNativeWindow::SetTaskbarEntry(bool entry) {
  gtk_window_set_skip_taskbar_hint(window_, !entry);
  gtk_window_set_skip_pager_hint(window_, !entry);
}

void GtkNativeWindow::Move(int x, int y) { gtk_window_move(window_, x, y); }

void GtkNativeWindow::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  gtk_window_resize(window_, width, height);
  if (!hasLayered_ && (content_.Width() != width || content_.Height() != height)) content_ = Image(width, height);
}

void GtkNativeWindow::Show(bool activate) {
  ForgetInitialIconic();
  gtk_window_set_focus_on_map(window_, activate);
  gtk_widget_show(GTK_WIDGET(window_));
  // Without a window manager, mapping does not restack: put it on top ourselves.
  Raise();
}

void GtkNativeWindow::Hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void GtkNativeWindow::Iconify() { gtk_window_iconify(window_); }

void GtkNativeWindow::Deiconify() { gtk_window_deiconify(window_); }

void GtkNativeWindow::ForgetInitialIconic() {
  // A window minimised and then hidden keeps the wish to start minimised (GTK's own flag, and
  // the WM_HINTS GDK wrote): shown again it would come up minimised, and a window manager
  // minimises a whole transient group with it. Shown while not minimised, it comes back as it
  // is.
  if (iconified_ || gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_window_deiconify(window_);
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return;
  Display* display = GDK_WINDOW_XDISPLAY(gw);
  XWMHints* hints = XGetWMHints(display, GDK_WINDOW_XID(gw));
  if (!hints) return;
  if ((hints->flags & StateHint) && hints->initial_state == IconicState) {
    hints->initial_state = NormalState;
    XSetWMHints(display, GDK_WINDOW_XID(gw), hints);
  }
  XFree(hints);
}

void GtkNativeWindow::Activate() {
  // Only a window on the screen can take the keyboard; a hidden one gets it when shown, a
  // minimised one when restored.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || iconified_) return;
  gtk_window_present_with_time(window_, gtk_get_current_event_time());
}

void GtkNativeWindow::Raise() {
  if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_raise(gw);
}

void GtkNativeWindow::SetOpacity(double opacity) { gtk_widget_set_opacity(GTK_WIDGET(window_), opacity); }

void GtkNativeWindow::SetProperty(const char* name, const std::string& utf8Value) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gw) return;
  gdk_property_change(gw, gdk_atom_intern(name, FALSE), gdk_atom_intern_static_string("UTF8_STRING"), 8,
                      GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(utf8Value.data()),
                      static_cast<gint>(utf8Value.size()));
}

void GtkNativeWindow::SetLayeredPicture(const Image& picture) {
  layered_ = picture;
  hasLayered_ = true;
}

void GtkNativeWindow::SetColorKey(bool enabled, COLORREF key) {
  colorKeyed_ = enabled;
  key_ = key;
}

void GtkNativeWindow::ApplyShape() {
  GtkWidget* window = GTK_WIDGET(window_);
  cairo_region_t* region = nullptr;
  bool inputOnly = false;
  if (hasLayered_) {
    region = RegionOf(layered_, [](uint32_t px) { return (px >> 24) != 0; });
    inputOnly = composited_;
  } else if (colorKeyed_) {
    const uint32_t keyPixel = ColorToArgb(key_);
    region = RegionOf(content_, [keyPixel](uint32_t px) { return px != keyPixel; });
    WindowEvents::ForEachNativeChild(wnd_, [region](const CRect& r) {
      cairo_rectangle_int_t rect{r.left, r.top, r.Width(), r.Height()};
      cairo_region_union_rectangle(region, &rect);
    });
  }
  cairo_region_t* old = shape_;
  bool same = (old == nullptr && region == nullptr) ||
              (old && region && shapeInputOnly_ == inputOnly && cairo_region_equal(old, region));
  if (same) {
    if (region) cairo_region_destroy(region);
    return;
  }
  if (old) cairo_region_destroy(old);
  shape_ = region;
  shapeInputOnly_ = inputOnly;
  if (!region) {
    gtk_widget_shape_combine_region(window, nullptr);
    gtk_widget_input_shape_combine_region(window, nullptr);
  } else if (inputOnly) {
    gtk_widget_shape_combine_region(window, nullptr);
    gtk_widget_input_shape_combine_region(window, region);
  } else {
    gtk_widget_input_shape_combine_region(window, nullptr);
    gtk_widget_shape_combine_region(window, region);
  }
}

void GtkNativeWindow::Present() {
  ApplyShape();
  std::string controls = WindowEvents::ControlList(wnd_);
  if (controls != lastControls_) {
    lastControls_ = controls;
    SetProperty("_VORBEK_CONTROLS", controls);
  }
  gtk_widget_queue_draw(GTK_WIDGET(window_));
}

void GtkNativeWindow::SchedulePaint() {
  if (paintSource_ == 0) {
    paintSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 15, Callbacks::Paint, this, nullptr);
  }
}

void GtkNativeWindow::CancelPaint() {
  if (paintSource_) g_source_remove(paintSource_);
  paintSource_ = 0;
}

void GtkNativeWindow::BeginMoveDrag() {
  GtkWidget* window = GTK_WIDGET(window_);
  GdkWindow* gw = gtk_widget_get_window(window);
  if (!gw || g_dragWindow) return;
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  // From where the press was, not where the pointer is now: the pointer may have moved on
  // before we got to the press.
  int px = 0, py = 0;
  gdk_device_get_position(pointer, nullptr, &px, &py);
  if (GdkEvent* current = gtk_get_current_event()) {
    double rx = 0, ry = 0;
    if (gdk_event_get_root_coords(current, &rx, &ry)) {
      px = static_cast<int>(rx);
      py = static_cast<int>(ry);
    }
    gdk_event_free(current);
  }
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GDK_IS_X11_SCREEN(screen) &&
      gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"))) {
    // A window manager is there: its own move, which also knows about edges and workspaces.
    gtk_window_begin_move_drag(window_, 1, px, py, gtk_get_current_event_time());
    return;
  }
  // No window manager: follow the pointer ourselves until the button goes up. The press's
  // implicit grab already brings us the motion and the release; our own grab also keeps them
  // coming when the pointer outruns the window, but the X server refuses it when the button
  // went up before we got here (an older time than the release): then the implicit grab's
  // events, still queued, finish the drag.
  const bool grabbed = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr,
                                     nullptr, nullptr) == GDK_GRAB_SUCCESS;
  CRect r;
  wnd_->GetWindowRect(&r);
  dragging_ = true;
  g_dragWindow = this;
  dragSeat_ = grabbed ? seat : nullptr;
  dragStartX_ = px;
  dragStartY_ = py;
  dragWinX_ = r.left;
  dragWinY_ = r.top;
}

void GtkNativeWindow::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  if (g_dragWindow == this) g_dragWindow = nullptr;
  if (dragSeat_) gdk_seat_ungrab(dragSeat_);
  dragSeat_ = nullptr;
}

bool GtkNativeWindow::AdoptWidget(void* widget) {
  if (!widget) return false;
  g_object_ref_sink(widget);
  gtk_fixed_put(fixed_, GTK_WIDGET(widget), 0, 0);
  return true;
}

void GtkNativeWindow::PlaceWidget(void* widget, const CRect& rect, bool visible) {
  if (!widget) return;
  gtk_fixed_move(fixed_, GTK_WIDGET(widget), rect.left, rect.top);
  gtk_widget_set_size_request(GTK_WIDGET(widget), std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  if (visible) {
    gtk_widget_show(GTK_WIDGET(widget));
  } else {
    gtk_widget_hide(GTK_WIDGET(widget));
  }
}

GdkPixbuf* PixbufFromImage(const Image* image) {
  if (!image || image->IsNull()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image->Bits())), CAIRO_FORMAT_ARGB32,
      image->Width(), image->Height(), image->Stride());
  GdkPixbuf* pb = gdk_pixbuf_get_from_surface(s, 0, 0, image->Width(), image->Height());
  cairo_surface_destroy(s);
  return pb;
}

}  // namespace gui
