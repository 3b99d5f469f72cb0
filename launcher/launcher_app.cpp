#include "launcher/launcher_app.h"

#include <cstdio>
#include <string>

#include "launcher/custom_control_site.h"
#include "launcher/imp_idispatch.h"
#include "launcher/launcher_resources.h"
#include "launcher/login_back_dialog.h"
#include "platform/gui/resources.h"
#include "platform/platform.h"

CKVW_LancherApp::CKVW_LancherApp(int argc, char** argv) : CWinApp(argc, argv) {}

CKVW_LancherApp::~CKVW_LancherApp() = default;

bool CKVW_LancherApp::InitInstance() {
  std::string error;
  if (!gui::InitWindowLayer(&error)) {
    std::fprintf(stderr, "vesk_pc_lancher: %s\n", error.c_str());
    m_nExitCode = 1;
    return false;
  }
  RegisterLauncherResources();

  // The browser host: every browser control from now on gets a CCustomControlSite, whose
  // window.external is our CImpIDispatch.
  m_pDispOM = std::make_unique<CImpIDispatch>();
  auto manager = std::make_unique<CCustomOccManager>(m_pDispOM.get());
  AfxEnableControlContainer(manager.get());

  {
    CLoginBackDialog dlg(plat::DefaultPlatform());
    dlg.m_hIcon = gui::LoadIconResource(IDR_MAINFRAME);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }  // the pair, its controls and the browser's site go here

  AfxEnableControlContainer(nullptr);
  return false;
}

int CKVW_LancherApp::ExitInstance() {
  CWinApp::ExitInstance();
  return m_nExitCode;
}
