// setting.ini beside the loader executable, read key by key (the file is opened afresh on
// every call, nothing is cached, nothing is ever written).
//
// The file is the module path cut after its last backslash + "setting.ini"; the current
// directory plays no part. A missing file, section or key, or an empty value, gives a copy of
// the default; values are cut to 259 characters. Thread-safe (no state).
#pragma once

#include <string>

#include "platform/platform.h"

// The section of the settings file that holds the loader's keys.
inline constexpr char kSettingsSection[] = "vorbek";
inline constexpr char16_t kSettingsSectionW[] = u"vorbek";

std::string ReadSettingA(plat::IPlatform& platform, const std::string& section,
                         const std::string& key, const std::string& defaultValue);
std::u16string ReadSettingW(plat::IPlatform& platform, const std::u16string& section,
                            const std::u16string& key, const std::u16string& defaultValue);

// A folder setting (app_path, download_path), read as above. A value starting with "/" is a
// host folder: it comes back as that folder's Windows form with a trailing backslash ("/srv/zv"
// gives "Z:\srv\zv\"), so it can be used as a prefix like any other folder value. Every other
// value, and a host folder that no drive holds, comes back as written.
std::string ReadFolderSettingA(plat::IPlatform& platform, const std::string& section,
                               const std::string& key);
std::u16string ReadFolderSettingW(plat::IPlatform& platform, const std::u16string& section,
                                  const std::u16string& key);

// The settings file's Windows path (module directory + "setting.ini").
std::string SettingsFilePathA(plat::IPlatform& platform);
