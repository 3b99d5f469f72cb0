// Toolkit events into the window logic: painting, moves and sizes, window state, mouse routing
// by hit-testing, key routing through PreTranslateMessage and the dialog keys, focus.
#include <algorithm>

#include "platform/gui/dialog.h"
#include "platform/gui/input.h"
#include "platform/gui/window_system.h"
#include "platform/gui/wnd.h"

namespace gui {

void WindowEvents::PaintTopLevel(CWnd* top) {
  if (!top || !top->created_ || !top->native_) return;
  NativeWindow& native = *top->native_;
  if (native.HasLayeredPicture()) {
    native.Present();
    return;
  }
  int w = std::max(top->rect_.Width(), 1);
  int h = std::max(top->rect_.Height(), 1);
  if (native.Content().Width() != w || native.Content().Height() != h) native.Content() = Image(w, h);
  top->painting_ = true;
  {
    Canvas canvas(native.Content());
    EraseRecord erase{&canvas};
    top->SendMessage(WM_ERASEBKGND, 0, RecordParam(&erase));
  }
  if (top->created_) top->SendMessage(WM_PAINT);
  if (top->created_) top->PaintChildren(native.Content(), CPoint());
  top->painting_ = false;
  if (top->created_ && top->native_) top->native_->Present();
}

void WindowEvents::Configured(CWnd* top, int x, int y, int width, int height) {
  if (!top || !top->created_) return;
  CRect old = top->rect_;
  CRect now(x, y, x + width, y + height);
  if (now == old) return;
  top->rect_ = now;
  if (now.left != old.left || now.top != old.top) {
    top->SendMessage(WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  }
  if (top->created_ && (now.Width() != old.Width() || now.Height() != old.Height())) {
    top->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(now.Width(), now.Height()));
    top->Invalidate();
  }
}

void WindowEvents::StateChanged(CWnd* top, bool iconified) {
  if (!top || !top->created_) return;
  if (iconified) {
    top->style_ |= WS_MINIMIZE;
    top->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  } else {
    top->style_ &= ~WS_MINIMIZE;
    top->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(top->rect_.Width(), top->rect_.Height()));
    top->Invalidate();
  }
}

namespace {

// The deepest visible, enabled windowless control under a point (client coordinates of
// `wnd`), last created first; nullptr when none. A control answering HTTRANSPARENT (a static
// without SS_NOTIFY) lets the mouse through to what lies below it.
CWnd* ChildAt(CWnd* wnd, CPoint p, CPoint* local) {
  const auto& kids = wnd->Children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    CWnd* c = *it;
    if (!c->IsWindow() || !(c->GetStyle() & WS_VISIBLE)) continue;
    CRect r;
    c->GetWindowRect(&r);
    CPoint screen = p;
    wnd->ClientToScreen(&screen);
    wnd->ScreenToClient(&r);
    if (!r.PtInRect(p)) continue;
    if (c->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
    CPoint inner(p.x - r.left, p.y - r.top);
    if (CWnd* deeper = ChildAt(c, inner, local)) return deeper;
    *local = inner;
    return c;
  }
  return nullptr;
}

bool WalkPreTranslate(MSG* msg) {
  uint64_t guard = 0;
  for (CWnd* w = msg->hwnd; w && guard < 64; w = w->GetParent(), ++guard) {
    if (w->PreTranslateMessage(msg)) return true;
    if (!msg->hwnd || !msg->hwnd->IsWindow()) return true;  // the target went away
  }
  return false;
}

}  // namespace

void WindowEvents::Mouse(CWnd* top, UINT message, UINT keyFlags, CPoint clientPoint) {
  if (!top || !top->created_) return;
  uint64_t topSerial = top->serial_;
  CWnd* target = nullptr;
  CPoint local = clientPoint;
  CWnd* capture = Input().Capture();
  if (capture && capture->GetTopLevelWindow() == top) {
    target = capture;
    CPoint screen = clientPoint;
    top->ClientToScreen(&screen);
    target->ScreenToClient(&screen);
    local = screen;
  } else {
    target = ChildAt(top, clientPoint, &local);
    if (!FindLiveWindow(topSerial)) return;
    if (target && !target->IsWindowEnabled()) return;
  }
  if (!target) {
    CPoint screen = clientPoint;
    top->ClientToScreen(&screen);
    LRESULT hit = top->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (!FindLiveWindow(topSerial)) return;
    if (hit == HTTRANSPARENT || hit == HTNOWHERE) return;
    if (hit != HTCLIENT) {
      UINT nc = message == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN
                : message == WM_LBUTTONUP ? WM_NCLBUTTONUP
                : message == WM_MOUSEMOVE ? WM_NCMOUSEMOVE
                                          : 0;
      if (nc == 0) return;
      MSG msg{top, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y)};
      if (WalkPreTranslate(&msg)) return;
      top->SendMessage(nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
      return;
    }
    target = top;
  }
  MSG msg{target, message, keyFlags, MAKELPARAM(local.x, local.y)};
  if (WalkPreTranslate(&msg)) return;
  if (target->created_) target->SendMessage(message, keyFlags, MAKELPARAM(local.x, local.y));
}

void WindowEvents::MouseLeft(CWnd* top, UINT keyFlags, CPoint clientPoint) {
  // A control holding the mouse hears about the pointer going out of the window.
  CWnd* capture = Input().Capture();
  if (capture && capture->GetTopLevelWindow() == top) Mouse(top, WM_MOUSEMOVE, keyFlags, clientPoint);
}

bool WindowEvents::Key(CWnd* top, UINT vk) {
  if (!top || !top->created_) return false;
  InputState& input = Input();
  input.BeginKey();
  CWnd* focus = input.Focus();
  CWnd* target = focus && focus->GetTopLevelWindow() == top ? focus : top;
  MSG msg{target, WM_KEYDOWN, vk, 0};
  if (!WalkPreTranslate(&msg) && top->created_) {
    auto* dialog = dynamic_cast<CDialog*>(top);
    if (dialog && dialog->IsDialogMessage(&msg)) return true;
    input.DeliverKey(msg);
  }
  return !input.KeyHandedBack();
}

void WindowEvents::FocusGained(CWnd* top) {
  if (!top || !top->created_) return;
  Input().SetActiveWindow(top);
  CWnd* focus = Input().Focus();
  if (!focus || focus->GetTopLevelWindow() != top) top->SetFocus();
}

void WindowEvents::FocusLost(CWnd* top) {
  if (top && Input().ActiveWindow() == top) Input().SetActiveWindow(nullptr);
}

void WindowEvents::CloseRequest(CWnd* top) {
  if (top && top->created_) top->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowEvents::ForEachNativeChild(CWnd* top, const std::function<void(const CRect&)>& fn) {
  if (!top) return;
  for (CWnd* c : top->children_) {
    if (!c->created_ || !(c->style_ & WS_VISIBLE)) continue;
    if (c->nativeWidget_) {
      CRect r(0, 0, c->rect_.Width(), c->rect_.Height());
      CPoint o = c->OffsetInTopLevel();
      r.OffsetRect(o.x, o.y);
      fn(r);
    }
    ForEachNativeChild(c, fn);
  }
}

std::string WindowEvents::ControlList(CWnd* top) {
  std::string out;
  if (!top) return out;
  for (CWnd* c : top->children_) {
    if (!c->created_ || !(c->style_ & WS_VISIBLE)) continue;
    CPoint o = c->OffsetInTopLevel();
    out += std::to_string(c->id_) + " " + std::to_string(o.x) + " " + std::to_string(o.y) + " " +
           std::to_string(c->rect_.Width()) + " " + std::to_string(c->rect_.Height()) + "\n";
  }
  return out;
}

}  // namespace gui
