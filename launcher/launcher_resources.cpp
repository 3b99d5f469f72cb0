#include "launcher/launcher_resources.h"

#include <cstddef>

#include "platform/gui/messages.h"
#include "platform/gui/resources.h"

// The generated table of the embedded pictures (launcher/CMakeLists.txt).
extern const gui::ResourceEntry kLauncherResources[];
extern const std::size_t kLauncherResourcesCount;

using namespace gui;

void RegisterLauncherResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterResources(kLauncherResources, kLauncherResourcesCount);

  // 104: the back window, a popup with the taskbar entry; its size comes from the picture.
  DialogTemplate back;
  back.id = IDD_LOGIN_BACK;
  back.rect = CRect(0, 0, 600, 350);
  back.style = WS_POPUP | WS_VISIBLE;
  back.exStyle = WS_EX_APPWINDOW;
  RegisterDialogTemplate(back);

  // 102: the fore dialog; its controls and every position are set at run time.
  DialogTemplate fore;
  fore.id = IDD_LOGIN_FORE;
  fore.rect = CRect(0, 0, 696, 379);
  fore.style = WS_POPUP | WS_VISIBLE;
  fore.exStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
  RegisterDialogTemplate(fore);
}

std::u16string LoadStringW(UINT id) {
  switch (id) {
    case IDS_APP_CAPTION:
      return u"Zorvane 微端";
    case IDS_EXIT_QUESTION:
      return u"您确定要退出游戏么？";
    default:
      return std::u16string();
  }
}
