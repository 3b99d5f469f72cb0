// Message boxes: GTK message dialogs with the Windows answers.
#include <string>

#include "platform/gtk/gtk_backend.h"

namespace gui {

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

int RunGtkMessageBox(NativeWindow* owner, const std::string& utf8Text, const std::string& utf8Caption, UINT type) {
  bool okCancel = (type & 0xF) == MB_OKCANCEL;
  GtkMessageType kind = GTK_MESSAGE_OTHER;
  switch (type & 0xF0) {
    case MB_ICONERROR: kind = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; break;
    case MB_ICONWARNING: kind = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: kind = GTK_MESSAGE_INFO; break;
    default: break;
  }
  GtkWindow* parent = owner ? GTK_WINDOW(owner->Handle()) : nullptr;
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind,
                                          okCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", utf8Text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), utf8Caption.c_str());
  gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_widget_realize(box);
  if (GdkWindow* gw = gtk_widget_get_window(box)) {
    gdk_property_change(gw, gdk_atom_intern_static_string("_VORBEK_MESSAGE_TEXT"),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(utf8Text.data()), static_cast<gint>(utf8Text.size()));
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

}  // namespace gui
