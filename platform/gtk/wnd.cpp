// CWnd: the toolkit-free part of the window logic (message map, default handling, painting,
// mouse routing, geometry bookkeeping). The toolkit is reached through NativeWindow.
#include "platform/gui/wnd.h"

#include <algorithm>

#include "platform/gtk/window_layer.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/text.h"

namespace gui {

namespace {

CWnd* g_capture = nullptr;
CWnd* g_focus = nullptr;
bool g_nativeKeyForward = false;

// The light grey of dialogs without a brush of their own.
constexpr COLORREF kDialogFace = RGB(0xF0, 0xF0, 0xF0);

bool IsOwnerDrawButton(const CWnd* w) {
  return w->Kind() == ControlKind::Button && (w->GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW;
}

// Scratch target for canvases on windows that do not exist.
Image& ScratchImage() {
  static Image scratch(1, 1);
  return scratch;
}

}  // namespace

// ---------------------------------------------------------------- life

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (created_) {
    // No virtual handler can run any more (the derived parts are gone): take the window down
    // without messages.
    for (CWnd* child : std::vector<CWnd*>(children_)) child->DestroyWindow();
    for (CWnd* owned : std::vector<CWnd*>(owned_)) owned->DestroyWindow();
    for (auto& [id, source] : timers_) RemoveLoopSource(source);
    timers_.clear();
    if (g_capture == this) g_capture = nullptr;
    if (g_focus == this) g_focus = nullptr;
    UnregisterLiveWindow(serial_);
    created_ = false;
    native_.reset();
  }
  DetachFromParent();
  for (CWnd* child : children_) child->parent_ = nullptr;
  for (CWnd* owned : owned_) owned->parent_ = nullptr;
}

void CWnd::DetachFromParent() {
  if (!parent_) return;
  auto& kids = parent_->children_;
  kids.erase(std::remove(kids.begin(), kids.end(), this), kids.end());
  auto& own = parent_->owned_;
  own.erase(std::remove(own.begin(), own.end(), this), own.end());
  parent_ = nullptr;
}

bool CWnd::CreateControl(ControlKind kind, const std::string& ansiText, DWORD style,
                         const CRect& rect, CWnd* parent, UINT id) {
  if (created_ || !parent || !parent->IsWindow()) return false;
  kind_ = kind;
  style_ = style | WS_CHILD;
  exStyle_ = 0;
  text_ = ansiText;
  rect_ = rect;
  id_ = id;
  PreSubclassWindow();
  parent_ = parent;
  parent->children_.push_back(this);
  created_ = true;
  serial_ = RegisterLiveWindow(this);
  CREATESTRUCT cs{parent, id, rect, style_, exStyle_, text_};
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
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
  for (auto& [id, source] : timers_) RemoveLoopSource(source);
  timers_.clear();
  if (g_capture == this) g_capture = nullptr;
  if (g_focus == this) g_focus = nullptr;
  CWnd* top = IsChildControl() && parent_ ? parent_->GetTopLevelWindow() : nullptr;
  UnregisterLiveWindow(serial_);
  created_ = false;
  if (nativeWidget_) {
    // The widget belongs to the window: it goes with it (native_gtk.cpp holds the reference).
    ReleaseNativeWidget(nativeWidget_);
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
  return SetWindowPos(nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool CWnd::MoveWindow(const CRect& rect, bool repaint) {
  return MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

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
  if (nativeWidget_) {
    PlaceNativeWidget(this);
  }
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
  if (nativeWidget_) {
    PlaceNativeWidget(this);
  }
  if (nowVisible != wasVisible) {
    SendMessage(WM_SHOWWINDOW, nowVisible ? 1 : 0, 0);
    if (native_ && nowVisible) {
      // Owned popups stay above their owner.
      for (CWnd* owned : owned_) {
        if (owned->IsWindow() && owned->native_ && (owned->style_ & WS_VISIBLE)) {
          owned->native_->Raise();
        }
      }
      Invalidate();
    }
    if (IsChildControl()) {
      if (!nowVisible && g_capture == this) ReleaseCapture();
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
    if (g_capture == this) ReleaseCapture();
  }
  if (wasDisabled == enable) Invalidate();
  return wasDisabled;
}

void CWnd::BringWindowToTop() {
  if (!created_) return;
  CWnd* top = GetTopLevelWindow();
  if (!top->native_) return;
  top->native_->Raise();
  for (CWnd* owned : top->owned_) {
    if (owned->IsWindow() && owned->native_ && (owned->style_ & WS_VISIBLE)) {
      owned->native_->Raise();
    }
  }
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
    WindowLayer::PaintTopLevel(top);
  }
}

const Image* CWnd::SetIcon(const Image* icon, bool big) {
  const Image* old = big ? bigIcon_ : smallIcon_;
  (big ? bigIcon_ : smallIcon_) = icon;
  if (native_ && (big || !bigIcon_)) native_->SetIcon(icon);
  return old;
}

bool CWnd::UpdateLayeredWindow(const CPoint* dst, const CSize* size, const Image* src,
                               const CPoint* srcPoint, COLORREF, const BLENDFUNCTION* blend,
                               DWORD flags) {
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
      px[i] = MakeArgb(((p >> 24) & 0xFF) * k / 255, ((p >> 16) & 0xFF) * k / 255,
                       ((p >> 8) & 0xFF) * k / 255, (p & 0xFF) * k / 255);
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
      Canvas erase(content, o, CRect(0, 0, child->rect_.Width(), child->rect_.Height()));
      child->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&erase), 0);
    }
    child->SendMessage(WM_PAINT);
    if (child->created_) child->PaintChildren(content, o);
  }
}

void WindowLayer::PaintTopLevel(CWnd* top) {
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
    Canvas erase(native.Content());
    top->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&erase), 0);
  }
  if (top->created_) top->SendMessage(WM_PAINT);
  if (top->created_) top->PaintChildren(native.Content(), CPoint());
  top->painting_ = false;
  if (top->created_ && top->native_) top->native_->Present();
}

// ---------------------------------------------------------------- input

CWnd* CWnd::SetFocus() {
  CWnd* old = g_focus;
  if (!created_) return old;
  if (old != this) {
    g_focus = this;
    if (old && old->created_) old->SendMessage(WM_KILLFOCUS, 0, 0);
    SendMessage(WM_SETFOCUS, 0, 0);
  }
  return old;
}

CWnd* CWnd::GetFocus() { return g_focus; }

CWnd* CWnd::SetCapture() {
  CWnd* old = g_capture;
  if (created_) g_capture = this;
  return old;
}

CWnd* CWnd::GetCapture() { return g_capture; }

bool CWnd::ReleaseCapture() {
  CWnd* old = g_capture;
  g_capture = nullptr;
  if (old && old->created_) old->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return true;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  if (!created_) return 0;
  KillTimer(id);
  unsigned source = AddWindowTimer(this, id, std::max<UINT>(elapseMs, 10));
  if (source == 0) return 0;
  timers_[id] = source;
  return id;
}

bool CWnd::KillTimer(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  RemoveLoopSource(it->second);
  timers_.erase(it);
  return true;
}

// ---------------------------------------------------------------- messages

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
  PostWindowMessage(this, message, wParam, lParam);
  return true;
}

bool CWnd::PreTranslateMessage(MSG*) { return false; }

LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_CREATE:
      return OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<Canvas*>(wParam)) ? 1 : 0;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<LRESULT>(
          OnCtlColor(reinterpret_cast<Canvas*>(wParam), reinterpret_cast<CWnd*>(lParam), CTLCOLOR_DLG));
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<Canvas*>(wParam),
                                                  reinterpret_cast<CWnd*>(lParam), CTLCOLOR_STATIC));
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_MOVE:
      OnMove(pt.x, pt.y);
      return 0;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)));
      return 0;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_RBUTTONUP:
      OnRButtonUp(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_NCHITTEST:
      return OnNcHitTest(pt);
    case WM_NCLBUTTONDOWN:
      OnNcLButtonDown(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_NCLBUTTONUP:
      OnNcLButtonUp(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wParam), lParam);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(wParam != 0, static_cast<UINT>(lParam));
      return 0;
    case WM_DRAWITEM:
      OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      return DefWindowProc(message, wParam, lParam);
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      // Controls have no background of their own: the parent's shows through.
      if (IsChildControl()) return 1;
      auto* dc = reinterpret_cast<Canvas*>(wParam);
      if (!dc) return 0;
      auto* brush = reinterpret_cast<CBrush*>(
          SendMessage(WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(this)));
      CRect rc;
      GetClientRect(&rc);
      dc->FillSolidRect(rc, brush && brush->IsValid() ? brush->Color() : kDialogFace);
      return 1;
    }
    case WM_PAINT: {
      if (!IsChildControl() || !parent_) return 0;
      CPaintDC dc(this);
      CRect rc;
      GetClientRect(&rc);
      if (IsOwnerDrawButton(this)) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = id_;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (buttonPushed_ ? ODS_SELECTED : 0) | (IsWindowEnabled() ? 0 : ODS_DISABLED) |
                        (g_focus == this ? ODS_FOCUS : 0);
        dis.hwndItem = this;
        dis.hDC = &dc;
        dis.rcItem = rc;
        parent_->SendMessage(WM_DRAWITEM, id_, reinterpret_cast<LPARAM>(&dis));
        return 0;
      }
      switch (kind_) {
        case ControlKind::Button:
          dc.FillSolidRect(rc, buttonPushed_ ? RGB(0xCC, 0xCC, 0xCC) : RGB(0xE1, 0xE1, 0xE1));
          dc.SetTextColor(IsWindowEnabled() ? RGB(0, 0, 0) : RGB(0x99, 0x99, 0x99));
          dc.DrawTextA(text_, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
          break;
        case ControlKind::Edit:
          dc.FillSolidRect(rc, RGB(0xFF, 0xFF, 0xFF));
          dc.SetTextColor(RGB(0, 0, 0));
          dc.DrawTextA(text_, CRect(rc.left + 2, rc.top, rc.right, rc.bottom), DT_VCENTER | DT_SINGLELINE);
          break;
        case ControlKind::Static:
          if (!text_.empty()) {
            dc.SetTextColor(RGB(0, 0, 0));
            dc.DrawTextA(text_, rc, DT_SINGLELINE);
          }
          break;
        case ControlKind::Generic:
          break;
      }
      return 0;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (dis && dis->hwndItem && dis->hwndItem->created_) dis->hwndItem->DrawItem(dis);
      return 1;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTCAPTION)) {
        SendMessage(WM_SYSCOMMAND, SC_MOVE | static_cast<UINT>(HTCAPTION), lParam);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MOVE: {
          CWnd* top = GetTopLevelWindow();
          if (top->native_) top->native_->BeginMoveDrag();
          return 0;
        }
        case SC_MINIMIZE:
          ShowWindow(SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(SW_RESTORE);
          return 0;
        case SC_CLOSE:
          SendMessage(WM_CLOSE);
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED:
      if (kind_ == ControlKind::Button && IsChildControl()) DoButtonMouse(message, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      if (nativeWidget_) WindowLayer::SetNativeKeyForward();
      return 0;
    case WM_SETTEXT:
      SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 1;
    default:
      return 0;
  }
}

// The push button's own click logic.
void CWnd::DoButtonMouse(UINT message, WPARAM, LPARAM lParam) {
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  CRect rc;
  GetClientRect(&rc);
  bool inside = rc.PtInRect(pt);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled()) return;
      buttonTracking_ = true;
      buttonPushed_ = true;
      SetCapture();
      Invalidate();
      break;
    case WM_MOUSEMOVE:
      if (buttonTracking_ && inside != buttonPushed_) {
        buttonPushed_ = inside;
        Invalidate();
      }
      break;
    case WM_LBUTTONUP: {
      if (!buttonTracking_) return;
      bool click = buttonPushed_ && inside;
      buttonTracking_ = false;
      buttonPushed_ = false;
      if (g_capture == this) g_capture = nullptr;
      Invalidate();
      if (click && parent_) {
        parent_->SendMessage(WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED), reinterpret_cast<LPARAM>(this));
      }
      break;
    }
    case WM_CAPTURECHANGED:
      // Someone else took the mouse while we were pressed: the press is over, no click.
      if (buttonTracking_ && g_capture != this) {
        buttonTracking_ = false;
        buttonPushed_ = false;
        Invalidate();
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- default handlers

int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
bool CWnd::OnEraseBkgnd(Canvas*) { return Default() != 0; }
CBrush* CWnd::OnCtlColor(Canvas*, CWnd*, UINT) { return reinterpret_cast<CBrush*>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(bool, UINT) { Default(); }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
void CWnd::DrawItem(DRAWITEMSTRUCT*) {}
const Image* CWnd::OnQueryDragIcon() { return reinterpret_cast<const Image*>(Default()); }
bool CWnd::OnCommand(WPARAM, LPARAM) { return false; }

// ---------------------------------------------------------------- DCs

CClientDC::CClientDC(CWnd* wnd)
    : Canvas(wnd && wnd->created_ && wnd->GetTopLevelWindow()->native_
                 ? wnd->GetTopLevelWindow()->native_->Content()
                 : ScratchImage(),
             wnd && wnd->created_ ? wnd->OffsetInTopLevel() : CPoint(),
             wnd && wnd->created_ ? CRect(0, 0, wnd->rect_.Width(), wnd->rect_.Height()) : CRect(0, 0, 1, 1)),
      wnd_(wnd) {}

CClientDC::~CClientDC() {
  if (!wnd_ || !wnd_->created_) return;
  CWnd* top = wnd_->GetTopLevelWindow();
  // With a repaint pending, the window shows what it drew after that repaint: putting the
  // half-drawn content (and its shape) on screen now would only flash.
  if (top->native_ && !top->painting_ && !top->native_->PaintPending()) top->native_->Present();
}

CPaintDC::CPaintDC(CWnd* wnd)
    : Canvas(wnd && wnd->created_ && wnd->GetTopLevelWindow()->native_
                 ? wnd->GetTopLevelWindow()->native_->Content()
                 : ScratchImage(),
             wnd && wnd->created_ ? wnd->OffsetInTopLevel() : CPoint(),
             wnd && wnd->created_ ? CRect(0, 0, wnd->rect_.Width(), wnd->rect_.Height()) : CRect(0, 0, 1, 1)) {}

// ---------------------------------------------------------------- toolkit events

void WindowLayer::Configured(CWnd* top, int x, int y, int width, int height) {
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

void WindowLayer::StateChanged(CWnd* top, bool iconified) {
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
// `wnd`), last created first; nullptr when none.
CWnd* ChildAt(CWnd* wnd, CPoint p, CPoint* local) {
  const auto& kids = wnd->Children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    CWnd* c = *it;
    if (!c->IsWindow() || !(c->GetStyle() & WS_VISIBLE)) continue;
    // A static control without SS_NOTIFY answers HTTRANSPARENT: the mouse goes to its parent.
    if (c->Kind() == ControlKind::Static && !(c->GetStyle() & SS_NOTIFY)) continue;
    CRect r;
    c->GetWindowRect(&r);
    wnd->ScreenToClient(&r);
    if (!r.PtInRect(p)) continue;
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

void WindowLayer::Mouse(CWnd* top, UINT message, UINT keyFlags, CPoint clientPoint) {
  if (!top || !top->created_) return;
  uint64_t topSerial = top->serial_;
  CWnd* target = nullptr;
  CPoint local = clientPoint;
  if (g_capture && g_capture->created_ && g_capture->GetTopLevelWindow() == top) {
    target = g_capture;
    CPoint screen = clientPoint;
    top->ClientToScreen(&screen);
    target->ScreenToClient(&screen);
    local = screen;
  } else {
    target = ChildAt(top, clientPoint, &local);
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

void WindowLayer::MouseLeft(CWnd* top, UINT keyFlags, CPoint clientPoint) {
  // A control holding the mouse hears about the pointer going out of the window.
  if (g_capture && g_capture->created_ && g_capture->GetTopLevelWindow() == top) {
    Mouse(top, WM_MOUSEMOVE, keyFlags, clientPoint);
  }
}

bool WindowLayer::Key(CWnd* top, UINT vk) {
  if (!top || !top->created_) return false;
  CWnd* target = top;
  if (g_focus && g_focus->created_ && g_focus->GetTopLevelWindow() == top) target = g_focus;
  g_nativeKeyForward = false;
  MSG msg{target, WM_KEYDOWN, vk, 0};
  if (WalkPreTranslate(&msg)) return !TakeNativeKeyForward();
  if (!top->created_) return true;
  if (auto* dlg = dynamic_cast<CDialog*>(top)) {
    if (dlg->IsDialogMessage(&msg)) return true;
  }
  if (!target->created_) return true;
  target->SendMessage(WM_KEYDOWN, vk, 0);
  return !TakeNativeKeyForward();
}

void WindowLayer::FocusGained(CWnd* top) {
  if (!top || !top->created_) return;
  if (!g_focus || !g_focus->created_ || g_focus->GetTopLevelWindow() != top) top->SetFocus();
}

void WindowLayer::CloseRequest(CWnd* top) {
  if (top && top->created_) top->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowLayer::ForEachNativeChild(CWnd* top, const std::function<void(const CRect&)>& fn) {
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

std::string WindowLayer::ControlList(CWnd* top) {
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

bool WindowLayer::TakeNativeKeyForward() {
  bool f = g_nativeKeyForward;
  g_nativeKeyForward = false;
  return f;
}

void WindowLayer::SetNativeKeyForward() { g_nativeKeyForward = true; }

}  // namespace gui

namespace gui {

void* WindowLayer::NativeWidgetOf(const CWnd* wnd) { return wnd ? wnd->nativeWidget_ : nullptr; }

void WindowLayer::SetNativeWidget(CWnd* wnd, void* widget) {
  if (wnd) wnd->nativeWidget_ = widget;
}

uint64_t WindowLayer::SerialOf(const CWnd* wnd) { return wnd && wnd->created_ ? wnd->serial_ : 0; }

CRect WindowLayer::RectInTopLevel(const CWnd* wnd) {
  if (!wnd) return {};
  CPoint o = wnd->OffsetInTopLevel();
  return CRect(o, wnd->rect_.Size());
}

}  // namespace gui
