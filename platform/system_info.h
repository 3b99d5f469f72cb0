// Facts about the running program and the system: module path, application-data folder,
// Windows version, current directory.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// GetVersionEx's answer. The POSIX backend reports Windows NT 10.0.
struct OsVersion {
  unsigned platformId = 2;  // 2 = VER_PLATFORM_WIN32_NT
  unsigned major = 10;
  unsigned minor = 0;
};

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;

  // GetModuleFileName(NULL): the running executable in Windows form, e.g. "C:\opt\zv\vorbekLoader".
  virtual std::string GetModuleFileNameA() = 0;
  virtual std::u16string GetModuleFileNameW() = 0;

  // SHGetSpecialFolderPath(CSIDL_APPDATA) without creating it, no trailing backslash.
  // POSIX: $XDG_DATA_HOME, else ~/.local/share. False when it cannot be obtained.
  virtual bool GetAppDataFolderA(std::string* folder) = 0;
  virtual bool GetAppDataFolderW(std::u16string* folder) = 0;

  virtual OsVersion GetVersionEx() = 0;
};

// The running program's folder in Windows form: its module file name up to, not including,
// the last backslash; empty when the name has none. At most `maxChars` characters of the name
// are looked at, as a fixed buffer of that size would hold them (the loader's MAX_PATH buffer).
template <typename Text>
Text ModuleDirectoryOf(Text module, size_t maxChars = Text::npos) {
  if (module.size() > maxChars) module.resize(maxChars);
  const size_t slash = module.rfind(typename Text::value_type('\\'));
  return slash == Text::npos ? Text() : module.substr(0, slash);
}
inline std::string ModuleDirectoryA(ISystemInfo& system, size_t maxChars = std::string::npos) {
  return ModuleDirectoryOf(system.GetModuleFileNameA(), maxChars);
}
inline std::u16string ModuleDirectoryW(ISystemInfo& system) { return ModuleDirectoryOf(system.GetModuleFileNameW()); }

}  // namespace plat
