#include "loader/update/download_folder.h"

#include "loader/install/settings.h"

DownloadFolder ReadDownloadFolder(plat::IPlatform& platform, const std::string& installDirA,
                                  const std::u16string& installDirW) {
  DownloadFolder folder;
  folder.a = ReadFolderSettingA(platform, kSettingsSection, "download_path");
  folder.w = ReadFolderSettingW(platform, kSettingsSectionW, u"download_path");
  folder.configured = !folder.a.empty();
  if (!folder.configured) {
    folder.a = installDirA + "temp\\";
    folder.w = installDirW + u"temp\\";
  }
  return folder;
}
