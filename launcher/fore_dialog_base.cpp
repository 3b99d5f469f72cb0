#include "launcher/fore_dialog_base.h"

using namespace gui;

CForeDialogBase::CForeDialogBase(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_crKey(RGB(0, 0, 0)) {}

CForeDialogBase::~CForeDialogBase() { DestroyWindow(); }

bool CForeDialogBase::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyle(WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME, WS_POPUP);
  ModifyStyleEx(WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME, WS_EX_LAYERED);
  SetLayeredWindowAttributes(m_crKey, 0, LWA_COLORKEY);
  m_brKey.CreateSolidBrush(m_crKey);
  return true;
}

CBrush* CForeDialogBase::OnCtlColor(Canvas* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor == CTLCOLOR_DLG && wnd == this) return &m_brKey;
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

LRESULT CForeDialogBase::OnNcHitTest(CPoint screenPoint) {
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  if (client.PtInRect(screenPoint)) return HTCAPTION;
  return CDialog::OnNcHitTest(screenPoint);
}

void CForeDialogBase::OnOK() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CLOSE);
  CDialog::OnOK();
}

void CForeDialogBase::OnCancel() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CLOSE);
  CDialog::OnCancel();
}
