#include "loader/install/settings.h"

std::string SettingsFilePathA(plat::IPlatform& platform) {
  // The loader's own directory, never the current one. Without a directory the bare name would
  // be looked up in the current directory: no file then.
  const std::string dir = plat::ModuleDirectoryA(platform);
  return dir.empty() ? std::string() : dir + "\\setting.ini";
}

namespace {

std::u16string SettingsFilePathW(plat::IPlatform& platform) {
  const std::u16string dir = plat::ModuleDirectoryW(platform);
  return dir.empty() ? std::u16string() : dir + u"\\setting.ini";
}

}  // namespace

std::string ReadSettingA(plat::IPlatform& platform, const std::string& section, const std::string& key,
                         const std::string& defaultValue) {
  std::string value = platform.GetPrivateProfileStringA(section, key, defaultValue, SettingsFilePathA(platform));
  return value.empty() ? defaultValue : value;
}

std::u16string ReadSettingW(plat::IPlatform& platform, const std::u16string& section,
                            const std::u16string& key, const std::u16string& defaultValue) {
  // Wide throughout: a module path the ANSI code page cannot hold still names the file here.
  std::u16string path = SettingsFilePathW(platform);
  std::u16string value = platform.GetPrivateProfileStringW(section, key, defaultValue, path);
  return value.empty() ? defaultValue : value;
}
