// CWnd: what every window has — life, relations, text, styles, geometry, visibility,
// painting, layered pictures, timers and message sending. The message map and the default
// handling are in message_map.cpp; the toolkit's events enter through window_events.cpp.
#include "platform/gui/wnd.h"

#include <algorithm>

#include "platform/gui/app.h"
#include "platform/gui/input.h"
#include "platform/gui/window_system.h"
#include "platform/text.h"

namespace gui {

namespace {

uint64_t g_nextSerial = 1;

std::map<uint64_t, CWnd*>& LiveWindows() {
  static auto* live = new std::map<uint64_t, CWnd*>;  // for the process
  return *live;
}

}  // namespace

CWnd* FindLiveWindow(uint64_t serial) {
  if (serial == 0) return nullptr;
  auto it = LiveWindows().find(serial);
  return it == LiveWindows().end() ? nullptr : it->second;
}

uint64_t WindowEvents::SerialOf(const CWnd* wnd) { return wnd && wnd->created_ ? wnd->serial_ : 0; }

// ---------------------------------------------------------------- life

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // No derived handler can run any more (those parts are gone): only this class's own
  // handling sees the window go.
  DestroyWindow();
  DetachFromParent();
  for (CWnd* child : children_) child->parent_ = nullptr;
  for (CWnd* owned : owned_) owned->parent_ = nullptr;
}

void CWnd::Attach(CWnd* parent, UINT id, DWORD style, DWORD exStyle, const std::string& text, const CRect& rect) {
  style_ = style;
  exStyle_ = exStyle;
  text_ = text;
  rect_ = rect;
  id_ = id;
  parent_ = parent;
  if (parent) (IsChildControl() ? parent->children_ : parent->owned_).push_back(this);
  created_ = true;
  serial_ = g_nextSerial++;
  LiveWindows()[serial_] = this;
}

void CWnd::DetachFromParent() {
  if (!parent_) return;
  auto& kids = parent_->children_;
  kids.erase(std::remove(kids.begin(), kids.end(), this), kids.end());
  auto& own = parent_->owned_;
  own.erase(std::remove(own.begin(), own.end(), this), own.end());
  parent_ = nullptr;
}

bool CWnd::CreateControl(const std::string& ansiText, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (created_ || !parent || !parent->IsWindow()) return false;
  style_ = style | WS_CHILD;
  text_ = ansiText;
  rect_ = rect;
  id_ = id;
  PreSubclassWindow();
  Attach(parent, id, style_, 0, text_, rect_);
  CREATESTRUCT cs{parent, id, rect, style_, exStyle_, text_};
  if (SendMessage(WM_CREATE, 0, RecordParam(&cs)) == -1) {
    DestroyWindow();
    return false;
  }
  if (style_ & WS_VISIBLE) Invalidate();
  return true;
}

bool CWnd::DestroyWindow() {
  if (!created_) return false;
  // Children and owned windows go first, as on Windows.
  for (CWnd* child : std::vector<CWnd*>(children_)) child->DestroyWindow();
  for (CWnd* owned : std::vector<CWnd*>(owned_)) owned->DestroyWindow();
  SendMessage(WM_DESTROY);
  IWindowSystem* system = WindowSystem();
  for (auto& [id, source] : timers_) {
    if (system) system->RemoveSource(source);
  }
  timers_.clear();
  CWnd* top = IsChildControl() && parent_ ? parent_->GetTopLevelWindow() : nullptr;
  LiveWindows().erase(serial_);
  created_ = false;
  if (nativeWidget_) {
    // The widget belongs to the window: it goes with it.
    if (system) system->ReleaseNativeWidget(nativeWidget_);
    nativeWidget_ = nullptr;
  }
  native_.reset();
  // A control's window is gone but its object stays its creator's; the parent no longer lists
  // it. An owned window stays listed by its owner until its object goes (see the destructor).
  if (IsChildControl()) DetachFromParent();
  if (top && top->IsWindow()) top->Invalidate();
  return true;
}

CWnd* CWnd::GetTopLevelWindow() {
  CWnd* w = this;
  while (w->IsChildControl() && w->parent_) w = w->parent_;
  return w;
}

CWnd* CWnd::GetDlgItem(int id) const {
  for (CWnd* child : children_) {
    if (child->created_ && child->GetDlgCtrlID() == id) return child;
  }
  return nullptr;
}

// ---------------------------------------------------------------- text and styles

void CWnd::SetWindowText(const std::string& ansiText) {
  text_ = ansiText;
  if (!created_) return;
  if (native_) native_->SetTitle(plat::AnsiToUtf8(ansiText));
  if (IsChildControl()) Invalidate();
}

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  DWORD old = style_;
  style_ = (style_ & ~remove) | add;
  if (native_ && ((old ^ style_) & WS_CAPTION)) {
    native_->SetDecorated((style_ & WS_CAPTION) == WS_CAPTION);
  }
  return old != style_;
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  DWORD old = exStyle_;
  exStyle_ = (exStyle_ & ~remove) | add;
  if (native_ && ((old ^ exStyle_) & WS_EX_APPWINDOW)) {
    native_->SetTaskbarEntry(parent_ == nullptr || (exStyle_ & WS_EX_APPWINDOW));
  }
  if (native_ && (old & WS_EX_LAYERED) && !(exStyle_ & WS_EX_LAYERED)) {
    native_->SetColorKey(false, 0);
  }
  return old != exStyle_;
}

// ---------------------------------------------------------------- geometry

void CWnd::GetWindowRect(CRect* rect) const {
  if (!rect) return;
  if (!IsChildControl()) {
    *rect = rect_;
    return;
  }
  // Screen coordinates, as Windows gives them.
  CRect r(0, 0, rect_.Width(), rect_.Height());
  ClientToScreen(&r);
  *rect = r;
}

void CWnd::GetClientRect(CRect* rect) const {
  if (rect) *rect = CRect(0, 0, rect_.Width(), rect_.Height());
}

CPoint CWnd::OffsetInTopLevel() const {
  CPoint p;
  const CWnd* w = this;
  while (w->IsChildControl() && w->parent_) {
    p.x += w->rect_.left;
    p.y += w->rect_.top;
    w = w->parent_;
  }
  return p;
}

void CWnd::ClientToScreen(CPoint* point) const {
  if (!point) return;
  CPoint off = OffsetInTopLevel();
  const CWnd* top = this;
  while (top->IsChildControl() && top->parent_) top = top->parent_;
  point->x += off.x + top->rect_.left;
  point->y += off.y + top->rect_.top;
}

void CWnd::ScreenToClient(CPoint* point) const {
  if (!point) return;
  CPoint zero;
  ClientToScreen(&zero);
  point->x -= zero.x;
  point->y -= zero.y;
}

void CWnd::ClientToScreen(CRect* rect) const {
  if (!rect) return;
  CPoint zero;
  ClientToScreen(&zero);
  rect->OffsetRect(zero.x, zero.y);
}

void CWnd::ScreenToClient(CRect* rect) const {
  if (!rect) return;
  CPoint zero;
  ClientToScreen(&zero);
  rect->OffsetRect(-zero.x, -zero.y);
}

bool CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool CWnd::MoveWindow(const CRect& rect, bool repaint) {
  return MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

namespace {

// Puts a control's native widget where the control is, shown or hidden with it.
void PlaceNativeWidget(CWnd* child) {
  void* widget = child->NativeWidget();
  NativeWindow* top = child->GetTopLevelWindow()->Native();
  if (!widget || !top) return;
  CRect r;
  child->GetWindowRect(&r);
  child->GetTopLevelWindow()->ScreenToClient(&r);
  top->PlaceWidget(widget, r, child->IsWindowVisible());
}

}  // namespace

bool CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  if (!created_) return false;
  CRect old = rect_;
  CRect now = rect_;
  if (!(flags & SWP_NOMOVE)) {
    now.right = x + now.Width();
    now.bottom = y + now.Height();
    now.left = x;
    now.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    now.right = now.left + std::max(cx, 0);
    now.bottom = now.top + std::max(cy, 0);
  }
  rect_ = now;
  bool moved = now.left != old.left || now.top != old.top;
  bool sized = now.Width() != old.Width() || now.Height() != old.Height();
  if (native_) {
    if (moved) native_->Move(now.left, now.top);
    if (sized) native_->Resize(now.Width(), now.Height());
  }
  if (nativeWidget_) PlaceNativeWidget(this);
  if (moved) SendMessage(WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized) SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(now.Width(), now.Height()));
  if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  if (!(flags & SWP_NOZORDER) && native_) BringWindowToTop();
  if ((moved || sized) && IsChildControl() && !(flags & SWP_NOREDRAW)) Invalidate();
  if (sized && native_ && !(flags & SWP_NOREDRAW)) Invalidate();
  return true;
}

void CWnd::CenterWindow() {
  if (!created_ || IsChildControl()) return;
  CRect area;
  if (parent_ && parent_->IsWindow()) {
    area = parent_->rect_;
  } else {
    area = CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  int x = area.left + (area.Width() - rect_.Width()) / 2;
  int y = area.top + (area.Height() - rect_.Height()) / 2;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- visibility

void CWnd::RaiseOwnedWindows() {
  // Owned popups stay above their owner.
  for (CWnd* owned : owned_) {
    if (owned->IsWindow() && owned->native_ && (owned->style_ & WS_VISIBLE)) owned->native_->Raise();
  }
}

bool CWnd::ShowWindow(int cmdShow) {
  if (!created_) return false;
  bool wasVisible = (style_ & WS_VISIBLE) != 0;
  switch (cmdShow) {
    case SW_HIDE:
      style_ &= ~WS_VISIBLE;
      if (native_) native_->Hide();
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      style_ |= WS_VISIBLE;
      if (native_) {
        native_->Show(false);
        native_->Iconify();
      }
      break;
    case SW_RESTORE:
      style_ |= WS_VISIBLE;
      if (native_) {
        native_->Deiconify();
        native_->Show(true);
      }
      break;
    default:
      style_ |= WS_VISIBLE;
      if (native_) native_->Show(cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE);
      break;
  }
  bool nowVisible = (style_ & WS_VISIBLE) != 0;
  if (nativeWidget_) PlaceNativeWidget(this);
  if (nowVisible != wasVisible) {
    SendMessage(WM_SHOWWINDOW, nowVisible ? 1 : 0, 0);
    if (native_ && nowVisible) {
      RaiseOwnedWindows();
      Invalidate();
    }
    if (IsChildControl()) {
      if (!nowVisible) Input().ReleaseCaptureOf(this);
      Invalidate();
    }
  }
  return wasVisible;
}

bool CWnd::IsWindowVisible() const {
  if (!created_ || !(style_ & WS_VISIBLE)) return false;
  if (IsChildControl() && parent_) return parent_->IsWindowVisible();
  return true;
}

bool CWnd::IsIconic() const { return native_ && native_->IsIconified(); }

bool CWnd::IsZoomed() const { return (style_ & WS_MAXIMIZE) != 0; }

bool CWnd::EnableWindow(bool enable) {
  bool wasDisabled = (style_ & WS_DISABLED) != 0;
  if (enable) {
    style_ &= ~WS_DISABLED;
  } else {
    style_ |= WS_DISABLED;
    Input().ReleaseCaptureOf(this);
  }
  if (wasDisabled == enable) Invalidate();
  return wasDisabled;
}

void CWnd::BringWindowToTop() {
  if (!created_) return;
  CWnd* top = GetTopLevelWindow();
  if (!top->native_) return;
  top->native_->Raise();
  top->RaiseOwnedWindows();
}

// ---------------------------------------------------------------- painting

void CWnd::Invalidate(bool) {
  if (!created_) return;
  CWnd* top = GetTopLevelWindow();
  if (top->native_) top->native_->SchedulePaint();
}

void CWnd::InvalidateRect(const CRect*, bool erase) { Invalidate(erase); }

void CWnd::UpdateWindow() {
  if (!created_) return;
  CWnd* top = GetTopLevelWindow();
  if (top->native_ && top->native_->PaintPending()) {
    top->native_->CancelPaint();
    WindowEvents::PaintTopLevel(top);
  }
}

const Image* CWnd::SetIcon(const Image* icon, bool big) {
  const Image* old = big ? bigIcon_ : smallIcon_;
  (big ? bigIcon_ : smallIcon_) = icon;
  if (native_ && (big || !bigIcon_)) native_->SetIcon(icon);
  return old;
}

bool CWnd::UpdateLayeredWindow(const CPoint* dst, const CSize* size, const Image* src, const CPoint* srcPoint, COLORREF,
                               const BLENDFUNCTION* blend, DWORD flags) {
  if (!created_ || !native_ || !(exStyle_ & WS_EX_LAYERED)) return false;
  CSize sz = size ? *size : rect_.Size();
  if (sz.cx <= 0 || sz.cy <= 0) return false;
  Image picture(sz.cx, sz.cy);
  if (src && !src->IsNull()) {
    CPoint from = srcPoint ? *srcPoint : CPoint();
    Canvas canvas(picture);
    canvas.CopyImage(*src, CPoint(0, 0), CRect(from, sz));
  }
  if ((flags & ULW_ALPHA) && blend && blend->SourceConstantAlpha != 255) {
    // Constant alpha multiplies every (premultiplied) channel.
    unsigned k = blend->SourceConstantAlpha;
    uint32_t* px = picture.Bits();
    for (size_t i = 0, n = static_cast<size_t>(sz.cx) * sz.cy; i < n; ++i) {
      uint32_t p = px[i];
      px[i] = MakeArgb(((p >> 24) & 0xFF) * k / 255, ((p >> 16) & 0xFF) * k / 255, ((p >> 8) & 0xFF) * k / 255,
                       (p & 0xFF) * k / 255);
    }
  }
  if (!(flags & ULW_ALPHA)) {
    // Without per-pixel alpha the picture is opaque.
    uint32_t* px = picture.Bits();
    for (size_t i = 0, n = static_cast<size_t>(sz.cx) * sz.cy; i < n; ++i) px[i] |= 0xFF000000u;
  }
  native_->SetLayeredPicture(picture);
  UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  if (!dst) swp |= SWP_NOMOVE;
  SetWindowPos(nullptr, dst ? dst->x : 0, dst ? dst->y : 0, sz.cx, sz.cy, swp);
  native_->Present();
  return true;
}

bool CWnd::SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags) {
  if (!created_ || !native_ || !(exStyle_ & WS_EX_LAYERED)) return false;
  native_->SetColorKey((flags & LWA_COLORKEY) != 0, key);
  native_->SetOpacity((flags & LWA_ALPHA) ? alpha / 255.0 : 1.0);
  layeredKey_ = key;
  layeredAlpha_ = alpha;
  layeredFlags_ = flags;
  Invalidate();
  return true;
}

bool CWnd::GetLayeredWindowAttributes(COLORREF* key, BYTE* alpha, DWORD* flags) const {
  if (!created_ || !(exStyle_ & WS_EX_LAYERED)) return false;
  if (key) *key = layeredKey_;
  if (alpha) *alpha = layeredAlpha_;
  if (flags) *flags = layeredFlags_;
  return true;
}

void CWnd::PaintChildren(Image& content, const CPoint& originInTop) {
  for (CWnd* child : std::vector<CWnd*>(children_)) {
    if (!child->created_ || !(child->style_ & WS_VISIBLE) || child->nativeWidget_) continue;
    CPoint o(originInTop.x + child->rect_.left, originInTop.y + child->rect_.top);
    {
      Canvas canvas(content, o, CRect(0, 0, child->rect_.Width(), child->rect_.Height()));
      EraseRecord erase{&canvas};
      child->SendMessage(WM_ERASEBKGND, 0, RecordParam(&erase));
    }
    child->SendMessage(WM_PAINT);
    if (child->created_) child->PaintChildren(content, o);
  }
}

// ---------------------------------------------------------------- input

CWnd* CWnd::SetFocus() { return Input().SetFocus(this); }

CWnd* CWnd::GetFocus() { return Input().Focus(); }

CWnd* CWnd::SetCapture() { return Input().SetCapture(this); }

CWnd* CWnd::GetCapture() { return Input().Capture(); }

bool CWnd::ReleaseCapture() {
  Input().ReleaseCapture();
  return true;
}

// ---------------------------------------------------------------- timers and messages

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  IWindowSystem* system = WindowSystem();
  if (!created_ || !system) return 0;
  KillTimer(id);
  const uint64_t serial = serial_;
  unsigned source = system->AddTimer(std::max<UINT>(elapseMs, 10), [serial, id] {
    CWnd* wnd = FindLiveWindow(serial);
    if (!wnd) return false;
    wnd->SendMessage(WM_TIMER, id, 0);
    return true;
  });
  if (source == 0) return 0;
  timers_[id] = source;
  return id;
}

bool CWnd::KillTimer(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  if (IWindowSystem* system = WindowSystem()) system->RemoveSource(it->second);
  timers_.erase(it);
  return true;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!created_) return 0;
  CurrentMessage saved = current_;
  current_ = {message, wParam, lParam};
  LRESULT r = WindowProc(message, wParam, lParam);
  current_ = saved;
  return r;
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!created_) return false;
  if (IWindowSystem* system = WindowSystem()) {
    const uint64_t serial = serial_;
    system->AddTask([serial, message, wParam, lParam] {
      if (CWnd* wnd = FindLiveWindow(serial)) wnd->SendMessage(message, wParam, lParam);
    });
  }
  return true;
}

bool CWnd::PreTranslateMessage(MSG*) { return false; }

}  // namespace gui
