// Logical drives (GetLogicalDriveStrings, GetDriveType, GetDiskFreeSpaceEx).
//
// The drive table maps letters to host directories. The POSIX backend has the drives of
// VORBEK_DRIVES ("D=/mnt/games;E=/srv/x"), all fixed, and for the letters those leave free C:, a
// folder of the user's own (fixed), and Z:, the host's root (remote); a fake machine in the
// tests can describe other drives (removable, small, remote).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Values of GetDriveType.
enum class DriveType : unsigned {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

class IDrives {
 public:
  virtual ~IDrives() = default;

  // Drive roots ("C:\", "D:\", ...) in alphabetical order.
  virtual std::vector<std::string> GetLogicalDriveStringsA() = 0;
  virtual std::vector<std::u16string> GetLogicalDriveStringsW() = 0;

  virtual DriveType GetDriveType(std::string_view root) = 0;
  virtual DriveType GetDriveType(std::u16string_view root) = 0;

  // Total capacity in bytes of the drive holding root; false on failure.
  virtual bool GetDiskTotalBytes(std::string_view root, uint64_t* totalBytes) = 0;
};

}  // namespace plat
