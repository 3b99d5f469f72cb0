// CKVW_LancherApp: the launcher's application object. InitInstance brings the window layer up,
// registers the resources, installs the browser host (control container manager and the
// window.external object), runs the login window pair modally and returns false: the program
// ends when the pair closes, after a login or after the user confirmed leaving.
//
// One object, on main's stack. It owns the CImpIDispatch (for the whole run) and the control
// container manager (until the pair has closed). User-interface thread only.
#pragma once

#include <memory>

#include "platform/gui/app.h"

class CImpIDispatch;
class CCustomOccManager;

class CKVW_LancherApp : public gui::CWinApp {
 public:
  CKVW_LancherApp(int argc, char** argv);
  ~CKVW_LancherApp() override;

 protected:
  bool InitInstance() override;
  // 0 after a normal run; 1 when no window could be shown (no display).
  int ExitInstance() override;

 private:
  std::unique_ptr<CImpIDispatch> m_pDispOM;
  int m_nExitCode = 0;
};
