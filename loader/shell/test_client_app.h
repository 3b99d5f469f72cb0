// CTestClientApp: the loader's application object. It checks the command line, then runs the
// window pair modally; the update and the game start happen inside the pair.
//
// Exit code: 0 after a normal run (whatever the update's outcome, which the user was shown),
// 1 when there is no display to show anything on (the reason goes to stderr).
#pragma once

#include "platform/gui/app.h"
#include "platform/platform.h"

class CTestClientApp : public gui::CWinApp {
 public:
  CTestClientApp(int argc, char** argv, plat::IPlatform& platform);

 protected:
  bool InitInstance() override;
  int ExitInstance() override;

 private:
  plat::IPlatform& m_platform;
  int m_nExitCode = 0;
};
