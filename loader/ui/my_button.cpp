#include "loader/ui/my_button.h"

#include "platform/gui/canvas.h"

void CMyButton::SetImages(const gui::Image* normal, const gui::Image* hover, const gui::Image* pressed,
                          const gui::Image* disabled, gui::CSize cell) {
  m_pNormal = normal;
  m_pHover = hover;
  m_pPressed = pressed;
  m_pDisabled = disabled;
  m_nCellWidth = cell.cx;
  m_nCellHeight = cell.cy;
}

void CMyButton::PreSubclassWindow() { ModifyStyle(gui::BS_TYPEMASK, gui::BS_OWNERDRAW); }

const gui::Image* CMyButton::SelectImage(gui::UINT itemState) const {
  if (itemState & gui::ODS_DISABLED) return m_pDisabled ? m_pDisabled : m_pNormal;
  if ((itemState & gui::ODS_SELECTED) || (m_bHover && m_bPressed)) return m_pPressed ? m_pPressed : m_pNormal;
  if (m_bHover) return m_pHover ? m_pHover : m_pNormal;
  return m_pNormal;
}

void CMyButton::DrawItem(gui::DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC) return;
  const gui::CRect r = dis->rcItem;
  const int x0 = (r.left + r.right) / 2 - m_nCellWidth / 2;
  const int y0 = r.top;

  std::string caption = GetWindowText();
  if (caption != m_strCaption) {
    dis->hDC->FillSolidRect(r, m_crBackground);
    m_strCaption = caption;
  }

  const gui::Image* picture = SelectImage(dis->itemState);

  // The cell is composed apart and then copied, so the button never shows half a drawing.
  gui::Image cell(m_nCellWidth, m_nCellHeight);
  if (cell.IsNull()) return;
  gui::Canvas dc(cell);
  dc.FillSolidRect(r, m_crBackground);
  if (picture) dc.CopyImage(*picture, gui::CPoint(x0, y0), gui::CRect(0, 0, m_nCellWidth, m_nCellHeight));

  dc.SetTextColor((dis->itemState & gui::ODS_DISABLED) ? 0x999999 : 0x000000);
  gui::CRect text = r;
  if (m_bHover && m_bPressed) {
    text.OffsetRect(1, 2);
  } else {
    text.OffsetRect(0, 1);
  }
  dc.DrawTextA(caption, text, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);

  dis->hDC->CopyImage(cell, gui::CPoint(0, 0), gui::CRect(0, 0, r.Width(), r.Height()));
}

void CMyButton::OnMouseMove(gui::UINT flags, gui::CPoint point) {
  gui::CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) {
    if (!(flags & gui::MK_LBUTTON)) m_bPressed = false;
    if (GetCapture() != this) SetCapture();
    m_bHover = true;
    Invalidate();
  } else {
    // Leaving lets go of the mouse; a press dragged out of the button is thereby cancelled.
    if (GetCapture() == this) ReleaseCapture();
    m_bHover = false;
    Invalidate();
  }
  CButton::OnMouseMove(flags, point);
}

void CMyButton::OnLButtonDown(gui::UINT flags, gui::CPoint point) {
  m_bPressed = true;
  CButton::OnLButtonDown(flags, point);
}

void CMyButton::OnLButtonUp(gui::UINT flags, gui::CPoint point) {
  if (m_bPressed) {
    Invalidate();
    m_bPressed = false;
  }
  m_bHover = false;
  CButton::OnLButtonUp(flags, point);
}

bool CMyButton::OnEraseBkgnd(gui::Canvas*) { return true; }

void CMyButton::OnMove(int x, int y) {
  Invalidate();
  CButton::OnMove(x, y);
}
