// CLoginBackDialog: the launcher's back window (template 104): the background picture, the
// taskbar entry titled "Zorvane" with icon 128, and the login fore dialog over it.
// Owned by the application object for the modal run. User-interface thread only.
#pragma once

#include "launcher/back_dialog_base.h"
#include "platform/gui/image.h"

namespace plat {
class IPlatform;
}

class CLoginBackDialog : public CBackDialogBase {
 public:
  explicit CLoginBackDialog(plat::IPlatform& platform);

  // The window icon (icon 128), given by the application before the modal run.
  const gui::Image* m_hIcon = nullptr;

 protected:
  CForeDialogBase* CreateForeDialog() override;
  bool OnInitDialog() override;

 private:
  plat::IPlatform& m_platform;
};
