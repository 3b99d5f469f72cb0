#include "launcher/login_back_dialog.h"

#include "launcher/launcher_resources.h"
#include "launcher/login_fore_dialog.h"
#include "platform/text.h"

CLoginBackDialog::CLoginBackDialog(plat::IPlatform& platform)
    : CBackDialogBase(IDD_LOGIN_BACK), m_platform(platform) {}

CForeDialogBase* CLoginBackDialog::CreateForeDialog() { return new CLoginForeDialog(this, m_platform); }

bool CLoginBackDialog::OnInitDialog() {
  CBackDialogBase::OnInitDialog();
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  SetWindowText(plat::WideToAnsi(u"Zorvane"));
  return true;
}
