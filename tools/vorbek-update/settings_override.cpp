#include "tools/vorbek-update/settings_override.h"

#include <filesystem>
#include <system_error>

#include "loader/install/settings.h"

SettingsOverridePlatform::SettingsOverridePlatform(plat::MachineConfig config)
    : plat::PosixPlatform(std::move(config)) {
  defaultHostPath_ = ToHostPath(std::string_view(SettingsFilePathA(*this)));
}

bool SettingsOverridePlatform::SetSettingsFile(const std::string& hostPath) {
  // The drive table maps absolute host paths only; a relative argument means the current
  // directory of the operator's shell.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(hostPath, error);
  if (error) return false;
  const std::string windowsA = FromHostPathA(absolute.lexically_normal().string());
  const std::u16string windowsW = FromHostPathW(absolute.lexically_normal().string());
  if (windowsA.empty() || windowsW.empty()) return false;
  uint64_t size = 0;
  if (!GetFileSize(std::string_view(windowsA), &size)) return false;  // missing or a folder
  overrideA_ = windowsA;
  overrideW_ = windowsW;
  return true;
}

bool SettingsOverridePlatform::IsDefaultSettingsFile(std::string_view hostIniPath) const {
  return !overrideA_.empty() && !defaultHostPath_.empty() && hostIniPath == defaultHostPath_;
}

std::string SettingsOverridePlatform::GetPrivateProfileStringA(std::string_view section,
                                                               std::string_view key,
                                                               std::string_view defaultValue,
                                                               std::string_view iniPath) {
  if (IsDefaultSettingsFile(ToHostPath(iniPath))) iniPath = overrideA_;
  return plat::PosixPlatform::GetPrivateProfileStringA(section, key, defaultValue, iniPath);
}

std::u16string SettingsOverridePlatform::GetPrivateProfileStringW(std::u16string_view section,
                                                                  std::u16string_view key,
                                                                  std::u16string_view defaultValue,
                                                                  std::u16string_view iniPath) {
  if (IsDefaultSettingsFile(ToHostPath(iniPath))) iniPath = overrideW_;
  return plat::PosixPlatform::GetPrivateProfileStringW(section, key, defaultValue, iniPath);
}
