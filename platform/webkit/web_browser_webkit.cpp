// CWebBrowserWnd on WebKitGTK: a WebKitWebView attached as the native widget of a child control.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/keys_gtk.h"
#include "platform/gui/app.h"
#include "platform/gui/native.h"
#include "platform/gui/web_browser.h"
#include "platform/text.h"

namespace gui {

namespace {

// Hides the page's scroll bars without taking scrolling away (wheel and keys still scroll).
constexpr const char* kNoScrollBarsStyle =
    "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }\n"
    "html { scrollbar-width: none !important; }\n";

std::u16string Utf16(const char* utf8) { return utf8 ? plat::Utf8ToWide(utf8) : std::u16string(); }

}  // namespace

struct CWebBrowserWnd::Impl {
  CWebBrowserWnd* owner = nullptr;
  WebKitWebView* view = nullptr;  // owned by the control's native widget slot (native.h)
  IWebBrowserHost* host = nullptr;
  IWebBrowserEvents* events = nullptr;

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;  // engine default
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    bool cancel = false;
    // Keep the decision alive across the handler: it may end modal runs and pump events.
    g_object_ref(decision);
    if (self->events) self->events->BeforeNavigate2(Utf16(webkit_uri_request_get_uri(request)), &cancel);
    if (cancel) webkit_policy_decision_ignore(decision);
    else webkit_policy_decision_use(decision);
    g_object_unref(decision);
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->events) return;
    if (event == WEBKIT_LOAD_COMMITTED) self->events->BeforeScriptExecute();
    else if (event == WEBKIT_LOAD_FINISHED) self->events->DocumentComplete(Utf16(webkit_web_view_get_uri(view)));
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event,
                                WebKitHitTestResult*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    CPoint at;
    gdouble x = 0, y = 0;
    if (event && gdk_event_get_root_coords(event, &x, &y)) at = CPoint(static_cast<int>(x), static_cast<int>(y));
    return (self->host && self->host->ShowContextMenu(at)) ? TRUE : FALSE;
  }

  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Silent: the dialog counts as handled (dismissed) without being shown.
    return self->owner->GetSilent() ? TRUE : FALSE;
  }

  // A click into the page makes the control the focus window, so keys are routed to it.
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (CWnd::GetFocus() != self->owner) self->owner->SetFocus();
    return FALSE;
  }

  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->host) return FALSE;
    MSG msg;
    msg.hwnd = self->owner;
    msg.message = WM_KEYDOWN;
    msg.wParam = VirtualKeyOf(event->keyval);
    return self->host->TranslateAccelerator(msg) ? TRUE : FALSE;
  }
};

CWebBrowserWnd::CWebBrowserWnd() = default;

CWebBrowserWnd::~CWebBrowserWnd() {
  DestroyWindow();
  delete impl_;
}

bool CWebBrowserWnd::Create(const CRect& rect, CWnd* parent, UINT id, IWebBrowserHost* host,
                            IWebBrowserEvents* events) {
  if (impl_ || !parent || !parent->IsWindow() || !IsWindowLayerReady()) return false;
  if (!CreateControl("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id)) return false;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const WebExternalObject* external = host ? host->GetExternal() : nullptr;
  if (external) {
    const std::string script = BuildExternalScript(*external);
    WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user);
    webkit_user_script_unref(user);
  }
  if (host && (host->GetHostInfoFlags() & DOCHOSTUIFLAG_SCROLL_NO)) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        kNoScrollBarsStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  // The web view has no frame of its own, so DOCHOSTUIFLAG_NO3DBORDER needs nothing here.

  GtkWidget* widget = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);
  g_object_ref_sink(widget);

  impl_ = new Impl;
  impl_->owner = this;
  impl_->view = WEBKIT_WEB_VIEW(widget);
  impl_->host = host;
  impl_->events = events;
  g_signal_connect(widget, "decide-policy", G_CALLBACK(Impl::OnDecidePolicy), impl_);
  g_signal_connect(widget, "load-changed", G_CALLBACK(Impl::OnLoadChanged), impl_);
  g_signal_connect(widget, "context-menu", G_CALLBACK(Impl::OnContextMenu), impl_);
  g_signal_connect(widget, "script-dialog", G_CALLBACK(Impl::OnScriptDialog), impl_);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(Impl::OnKeyPress), impl_);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(Impl::OnButtonPress), impl_);

  const bool attached = AttachNativeWidget(*this, widget);
  g_object_unref(widget);  // the control holds its own reference now
  if (!attached) {
    g_signal_handlers_disconnect_by_data(widget, impl_);
    delete impl_;
    impl_ = nullptr;
    DestroyWindow();
    return false;
  }
  return true;
}

LRESULT CWebBrowserWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (impl_ && message == WM_SETFOCUS) {
    gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
  } else if (impl_ && message == WM_KILLFOCUS) {
    // Another control has the keyboard now: the page must not keep showing a caret.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(impl_->view));
    if (GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == GTK_WIDGET(impl_->view)) {
      gtk_window_set_focus(GTK_WINDOW(top), nullptr);
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CWebBrowserWnd::OnDestroy() {
  if (impl_) {
    // The widget may outlive this control for a moment inside the toolkit; it must not call
    // back into a control that is gone.
    g_signal_handlers_disconnect_by_data(impl_->view, impl_);
    webkit_web_view_stop_loading(impl_->view);
    delete impl_;
    impl_ = nullptr;
  }
  CWnd::OnDestroy();
}

bool CWebBrowserWnd::Navigate(std::u16string_view url) {
  if (!impl_) return false;
  webkit_web_view_load_uri(impl_->view, plat::WideToUtf8(url).c_str());
  return true;
}

std::u16string CWebBrowserWnd::GetLocationURL() const {
  if (!impl_) return std::u16string();
  return Utf16(webkit_web_view_get_uri(impl_->view));
}

void CWebBrowserWnd::SetSilent(bool silent) { silent_ = silent; }

bool CWebBrowserWnd::ExecScript(std::u16string_view script) {
  if (!impl_) return false;
  const std::string code = plat::WideToUtf8(script);
  webkit_web_view_evaluate_javascript(impl_->view, code.c_str(), static_cast<gssize>(code.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace gui
