#include "loader/install/settings.h"

std::string SettingsFilePathA(plat::IPlatform& platform) {
  // The loader's own directory, never the current one: cut the module path after its last
  // backslash and name the file there.
  std::string module = platform.GetModuleFileNameA();
  size_t slash = module.rfind('\\');
  // Without a directory the bare name would be looked up in the current directory.
  if (slash == std::string::npos) return {};
  return module.substr(0, slash + 1) + "setting.ini";
}

namespace {

std::u16string SettingsFilePathW(plat::IPlatform& platform) {
  std::u16string module = platform.GetModuleFileNameW();
  size_t slash = module.rfind(u'\\');
  if (slash == std::u16string::npos) return {};
  return module.substr(0, slash + 1) + u"setting.ini";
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
