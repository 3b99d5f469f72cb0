// The machine for vorbek-update: the real POSIX machine, except that the settings file may be
// another file than setting.ini beside the program. The file named on the command line is read
// through the same INI reader, so its values arrive exactly as from setting.ini.
// Construction and SetSettingsFile on the main thread before any other use; thread-safe after.
#pragma once

#include <string>

#include "platform/posix/posix_platform.h"

class SettingsOverridePlatform : public plat::PosixPlatform {
 public:
  explicit SettingsOverridePlatform(plat::MachineConfig config);

  // Sends every read of the settings file beside the program to hostPath instead (made
  // absolute against the current directory). False, and nothing changed, when the file does
  // not exist or lies outside every drive.
  bool SetSettingsFile(const std::string& hostPath);

  std::string GetPrivateProfileStringA(std::string_view section, std::string_view key,
                                       std::string_view defaultValue,
                                       std::string_view iniPath) override;
  std::u16string GetPrivateProfileStringW(std::u16string_view section, std::u16string_view key,
                                          std::u16string_view defaultValue,
                                          std::u16string_view iniPath) override;

 private:
  bool IsDefaultSettingsFile(std::string_view hostIniPath) const;

  std::string defaultHostPath_;  // setting.ini beside the program, as a host path
  std::string overrideA_;        // Windows form of the chosen file; empty: no override
  std::u16string overrideW_;
};
