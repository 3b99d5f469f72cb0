// Facts about the running program and the system: module path, application-data folder,
// Windows version, current directory.
#pragma once

#include <string>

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

}  // namespace plat
