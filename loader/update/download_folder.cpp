#include "loader/update/download_folder.h"

#include "loader/install/settings.h"

DownloadFolder ReadDownloadFolder(plat::IPlatform& platform, const std::string& installDirA,
                                  const std::u16string& installDirW) {
  DownloadFolder folder;
  folder.a = ReadSettingA(platform, kSettingsSection, "download_path", "");
  folder.w = ReadSettingW(platform, kSettingsSectionW, u"download_path", u"");
  folder.configured = !folder.a.empty();
  if (!folder.configured) {
    folder.a = installDirA + "temp\\";
    folder.w = installDirW + u"temp\\";
  }
  return folder;
}
