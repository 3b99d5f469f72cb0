#include "loader/install/settings.h"

#include "platform/text.h"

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

std::string ReadFolderSettingA(plat::IPlatform& platform, const std::string& section, const std::string& key) {
  const std::string value = ReadSettingA(platform, section, key, "");
  if (value.empty() || value[0] != '/') return value;
  // The host names files in UTF-8; the setting arrives in the ANSI code page.
  std::string windows = platform.FromHostPathA(plat::AnsiToUtf8(value));
  if (windows.empty()) return value;
  if (windows.back() != '\\') windows += '\\';
  return windows;
}

std::u16string ReadFolderSettingW(plat::IPlatform& platform, const std::u16string& section,
                                  const std::u16string& key) {
  const std::u16string value = ReadSettingW(platform, section, key, u"");
  if (value.empty() || value[0] != u'/') return value;
  std::u16string windows = platform.FromHostPathW(plat::WideToUtf8(value));
  if (windows.empty()) return value;
  if (windows.back() != u'\\') windows += u'\\';
  return windows;
}
