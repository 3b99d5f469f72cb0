// vesk_pc_lancher: the Zorvane launcher (login page, then the loader).
#include "launcher/launcher_app.h"

int main(int argc, char** argv) {
  CKVW_LancherApp theApp(argc, argv);
  return theApp.RunApplication();
}
