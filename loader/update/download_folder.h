// Where the update worker downloads: the folder and the package archive's name in it. The
// console tool watches the same file to show the download's progress.
// Thread-safe (reads the settings file, keeps nothing).
#pragma once

#include <string>

#include "platform/platform.h"

// The downloaded package, in the download folder.
inline constexpr char kPackageArchiveName[] = "vesk.7z";
inline constexpr char16_t kPackageArchiveNameW[] = u"vesk.7z";

// The download folder in both path forms, ending with a backslash.
struct DownloadFolder {
  std::string a;
  std::u16string w;
  // True when the "download_path" setting names it; false when it is "temp\" in the install
  // directory (the worker creates that one).
  bool configured = false;
};

// "download_path" of the settings as given, or "temp\" in the install directory (given in
// both forms, ending with a backslash) when the setting is empty or missing.
DownloadFolder ReadDownloadFolder(plat::IPlatform& platform, const std::string& installDirA,
                                  const std::u16string& installDirW);
