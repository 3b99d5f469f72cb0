// vorbekLoader: updates the game, then starts it with the launcher's parameters.
#include <cstdio>
#include <cstdlib>

#include "loader/shell/test_client_app.h"
#include "loader/shell/test_client_dlg.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  int code = 0;
  {
    CTestClientApp app(argc, argv, plat::DefaultPlatform());
    code = app.RunApplication();
  }
  if (CTestClientDlg::WorkerLeftRunning()) {
    // The update worker was left running (the loader was closed during the update). End the
    // process the way the system ends one, without running exit-time destructors under the
    // worker's feet. Files it was writing are not trusted by the next run: downloads are
    // deleted before use and unpacked files are renamed into place only when complete.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
