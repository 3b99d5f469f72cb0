// The windowless child controls and their default behaviour.
#include "platform/gui/controls.h"

#include "platform/gui/input.h"

namespace gui {

// ---------------------------------------------------------------- CButton

bool CButton::Create(const std::string& ansiCaption, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateControl(ansiCaption, style, rect, parent, id);
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_GETDLGCODE: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED: TrackMouse(message, lParam); return 0;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

void CButton::Paint() {
  CWnd* parent = GetParent();
  if (!parent) return;
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  if (GetButtonStyle() == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState =
        (pushed_ ? ODS_SELECTED : 0) | (IsWindowEnabled() ? 0 : ODS_DISABLED) | (GetFocus() == this ? ODS_FOCUS : 0);
    dis.hwndItem = this;
    dis.hDC = &dc;
    dis.rcItem = rc;
    parent->SendMessage(WM_DRAWITEM, dis.CtlID, RecordParam(&dis));
    return;
  }
  dc.FillSolidRect(rc, pushed_ ? RGB(0xCC, 0xCC, 0xCC) : RGB(0xE1, 0xE1, 0xE1));
  dc.SetTextColor(IsWindowEnabled() ? RGB(0, 0, 0) : RGB(0x99, 0x99, 0x99));
  dc.DrawTextA(GetWindowText(), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The push button's own click logic.
void CButton::TrackMouse(UINT message, LPARAM lParam) {
  CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  CRect rc;
  GetClientRect(&rc);
  bool inside = rc.PtInRect(pt);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled()) return;
      tracking_ = true;
      pushed_ = true;
      SetCapture();
      Invalidate();
      break;
    case WM_MOUSEMOVE:
      if (tracking_ && inside != pushed_) {
        pushed_ = inside;
        Invalidate();
      }
      break;
    case WM_LBUTTONUP: {
      if (!tracking_) return;
      bool click = pushed_ && inside;
      tracking_ = false;
      pushed_ = false;
      // The press is over and the mouse free again (the press no longer listens to the capture
      // change this brings).
      Input().ReleaseCaptureOf(this);
      Invalidate();
      if (click && GetParent()) {
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), RecordParam(this));
      }
      break;
    }
    case WM_CAPTURECHANGED:
      // Someone else took the mouse while we were pressed: the press is over, no click.
      if (tracking_ && GetCapture() != this) {
        tracking_ = false;
        pushed_ = false;
        Invalidate();
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- CEdit

bool CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateControl("", style, rect, parent, id);
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return CWnd::DefWindowProc(message, wParam, lParam);
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, RGB(0xFF, 0xFF, 0xFF));
  dc.SetTextColor(RGB(0, 0, 0));
  dc.DrawTextA(GetWindowText(), CRect(rc.left + 2, rc.top, rc.right, rc.bottom), DT_VCENTER | DT_SINGLELINE);
  return 0;
}

// ---------------------------------------------------------------- CStatic

bool CStatic::Create(const std::string& ansiText, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateControl(ansiText, style, rect, parent, id);
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST: return (GetStyle() & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_PAINT: {
      const std::string text = GetWindowText();
      if (text.empty()) return 0;
      CPaintDC dc(this);
      CRect rc;
      GetClientRect(&rc);
      dc.SetTextColor(RGB(0, 0, 0));
      dc.DrawTextA(text, rc, DT_SINGLELINE);
      return 0;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

}  // namespace gui
