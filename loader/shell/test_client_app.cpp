#include "loader/shell/test_client_app.h"

#include <cstdio>
#include <string>

#include "loader/shell/brask_translucent_dlg.h"
#include "loader/shell/loader_texts.h"
#include "loader/ui/loader_resources.h"

CTestClientApp::CTestClientApp(int argc, char** argv, plat::IPlatform& platform)
    : gui::CWinApp(argc, argv), m_platform(platform) {}

bool CTestClientApp::InitInstance() {
  // The display first: both the refusal below and the windows need it.
  std::string error;
  if (!gui::InitWindowLayer(&error)) {
    std::fprintf(stderr, "vorbekLoader: %s\n", error.c_str());
    m_nExitCode = 1;
    return false;
  }
  if (m_lpCmdLine.empty()) {
    gui::MessageBoxA(nullptr, kTextBadParameters, kCaptionStartFailed, gui::MB_OK);
    return false;
  }
  RegisterLoaderResources();
  CBraskTranslucentDlg dlg(m_platform);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

int CTestClientApp::ExitInstance() {
  int code = gui::CWinApp::ExitInstance();
  return m_nExitCode != 0 ? m_nExitCode : code;
}
