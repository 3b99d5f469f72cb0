#include "loader/shell/brask_translucent_dlg.h"

#include "loader/shell/test_client_dlg.h"
#include "loader/ui/loader_resources.h"

CBraskTranslucentDlg::CBraskTranslucentDlg(plat::IPlatform& platform, gui::CWnd* parent)
    : CTranslucentDialog(IDD_BRASK_BACK, parent, platform) {}

CStandardDialog* CBraskTranslucentDlg::MakeForeDialog() { return new CTestClientDlg(this, m_platform); }

bool CBraskTranslucentDlg::OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) {
  if (gui::LOWORD(wParam) == IDC_BTN_REQUEST) return true;  // no action
  return CTranslucentDialog::OnCommand(wParam, lParam);
}

void CBraskTranslucentDlg::OnPaint() {
  // The layered picture is the whole appearance; there is nothing to paint.
  gui::CPaintDC dc(this);
}
