// Windows paths <-> host paths over a drive table. Pure functions of their arguments (the
// current directory is passed in), so they are safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace plat::posix {

// The drive with this letter (either case); nullptr when the table has none.
const DriveConfig* FindDrive(const std::vector<DriveConfig>& drives, char letter);

// A Windows path mapped onto the host.
struct MappedPath {
  std::string host;                    // empty: the path maps to nothing
  const DriveConfig* drive = nullptr;  // null for a relative path whose folder is on no drive
  size_t rootLength = 0;               // length of the drive's own folder at the start of host
};

// Host path for a Windows path given as UTF-8 text: "X:\a\b" (also "X:a\b", taken from the drive
// root), "\a\b" on drive C:, or relative to cwdHost. "/" counts as "\"; repeated separators
// and "." collapse; ".." goes up but never above the drive root. A trailing separator is
// kept. Empty when the drive is unknown, the path is empty or a UNC path, or holds a NUL.
MappedPath MapWindowsPath(const std::vector<DriveConfig>& drives, std::string_view path,
                          const std::string& cwdHost);
// The host text of MapWindowsPath.
std::string WindowsToHost(const std::vector<DriveConfig>& drives, std::string_view path,
                          const std::string& cwdHost);

// Windows form (UTF-8) of a host path: the drive whose directory is the longest prefix (on a
// name boundary), "X:\" and the rest with backslashes, no trailing backslash below the root.
// A relative host path is taken from cwdHost. Empty when no drive holds the path.
std::string HostToWindows(const std::vector<DriveConfig>& drives, std::string_view hostPath,
                          const std::string& cwdHost);

// The process's current directory as a host path; "/" when it cannot be read.
std::string CurrentHostDirectory();

}  // namespace plat::posix
