// The message map of CWnd (WindowProc -> OnXxx), the default handling every window shares
// (DefWindowProc), and the drawing contexts.
#include <algorithm>

#include "platform/gui/window_system.h"
#include "platform/gui/wnd.h"

namespace gui {

namespace {

// The light grey of dialogs without a brush of their own.
constexpr COLORREF kDialogFace = RGB(0xF0, 0xF0, 0xF0);

// Scratch target for canvases on windows that do not exist.
Image& ScratchImage() {
  static Image scratch(1, 1);
  return scratch;
}

}  // namespace

LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_CREATE: return OnCreate(MessageRecord<CREATESTRUCT>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(MessageRecord<EraseRecord>(lParam)->dc) ? 1 : 0;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      auto* record = MessageRecord<CtlColorRecord>(lParam);
      record->brush = OnCtlColor(record->dc, record->wnd, message == WM_CTLCOLORDLG ? CTLCOLOR_DLG : CTLCOLOR_STATIC);
      return record->brush != nullptr;
    }
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_MOVE: OnMove(pt.x, pt.y); return 0;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)));
      return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(MessageRecord<MINMAXINFO>(lParam)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), pt); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), pt); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), pt); return 0;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), pt); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), pt); return 0;
    case WM_NCHITTEST: return OnNcHitTest(pt);
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(static_cast<UINT>(wParam), pt); return 0;
    case WM_NCLBUTTONUP: OnNcLButtonUp(static_cast<UINT>(wParam), pt); return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_SHOWWINDOW: OnShowWindow(wParam != 0, static_cast<UINT>(lParam)); return 0;
    case WM_SETFOCUS: OnSetFocus(FindLiveWindow(static_cast<uint64_t>(wParam))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FindLiveWindow(static_cast<uint64_t>(wParam))); return 0;
    case WM_DRAWITEM: OnDrawItem(static_cast<int>(wParam), MessageRecord<DRAWITEMSTRUCT>(lParam)); return 1;
    case WM_QUERYDRAGICON: {
      auto* record = MessageRecord<DragIconRecord>(lParam);
      const Image* icon = OnQueryDragIcon();
      if (record) record->icon = icon;
      return icon != nullptr;
    }
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      return DefWindowProc(message, wParam, lParam);
    default: return DefWindowProc(message, wParam, lParam);
  }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      // Controls have no background of their own: the parent's shows through.
      if (IsChildControl()) return 1;
      auto* erase = MessageRecord<EraseRecord>(lParam);
      if (!erase || !erase->dc) return 0;
      CtlColorRecord ctl{erase->dc, this, nullptr};
      SendMessage(WM_CTLCOLORDLG, 0, RecordParam(&ctl));
      CRect rc;
      GetClientRect(&rc);
      erase->dc->FillSolidRect(rc, ctl.brush && ctl.brush->IsValid() ? ctl.brush->Color() : kDialogFace);
      return 1;
    }
    case WM_DRAWITEM: {
      auto* dis = MessageRecord<DRAWITEMSTRUCT>(lParam);
      if (dis && dis->hwndItem && dis->hwndItem->created_) dis->hwndItem->DrawItem(dis);
      return 1;
    }
    case WM_NCHITTEST: return HTCLIENT;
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
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return 0;
        case SC_CLOSE: SendMessage(WM_CLOSE); return 0;
        default: return 0;
      }
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_SETTEXT: SetWindowText(lParam ? MessageRecord<const char>(lParam) : ""); return 1;
    default:
      // Everything else (WM_PAINT of a window that paints nothing, the mouse, the keys, the
      // control colours, WM_QUERYDRAGICON...) has nothing to do by default.
      return 0;
  }
}

// ---------------------------------------------------------------- default handlers

int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
bool CWnd::OnEraseBkgnd(Canvas*) { return Default() != 0; }
CBrush* CWnd::OnCtlColor(Canvas*, CWnd*, UINT) {
  Default();
  auto* record = MessageRecord<CtlColorRecord>(current_.lParam);
  return record ? record->brush : nullptr;
}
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
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
void CWnd::DrawItem(DRAWITEMSTRUCT*) {}
const Image* CWnd::OnQueryDragIcon() {
  Default();
  auto* record = MessageRecord<DragIconRecord>(current_.lParam);
  return record ? record->icon : nullptr;
}
bool CWnd::OnCommand(WPARAM, LPARAM) { return false; }

// ---------------------------------------------------------------- DCs

namespace {

Image& ContentOf(CWnd* wnd) {
  if (!wnd || !wnd->IsWindow()) return ScratchImage();
  NativeWindow* native = wnd->GetTopLevelWindow()->Native();
  return native ? native->Content() : ScratchImage();
}

}  // namespace

CClientDC::CClientDC(CWnd* wnd)
    : Canvas(ContentOf(wnd), wnd && wnd->created_ ? wnd->OffsetInTopLevel() : CPoint(),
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
    : Canvas(ContentOf(wnd), wnd && wnd->created_ ? wnd->OffsetInTopLevel() : CPoint(),
             wnd && wnd->created_ ? CRect(0, 0, wnd->rect_.Width(), wnd->rect_.Height()) : CRect(0, 0, 1, 1)) {}

}  // namespace gui
