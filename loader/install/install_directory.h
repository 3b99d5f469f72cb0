// Install directory selection: runs once per loader run, on the user-interface thread, when
// the update engine is created. Never fails; the worst case is a path on which later file
// operations fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/update_reason.h"
#include "platform/platform.h"

struct InstallDirectories {
  std::string strAppPath;       // install directory, ends with a backslash
  std::string strTestPath;      // strAppPath + "test\"
  std::u16string wstrAppPath;   // wide form, only when m_bUseW
  std::u16string wstrTestPath;  // wstrAppPath + "test\", only when m_bUseW
  bool m_bUseW = false;         // wide-path mode
  // Set when the wanted install folder could not be created and the fixed-drive fallback was
  // taken: the folder, the OS error, and the folder used instead. Not a failure by itself.
  UpdateReason fallback;
};

InstallDirectories SelectInstallDirectory(plat::IPlatform& platform);

// First fixed drive other than C: of at least 1 GiB, else "C:\".
std::string FindFixedDriveA(plat::IPlatform& platform);
// First fixed drive other than C: (no capacity test), else "C:\".
std::u16string FindFixedDriveW(plat::IPlatform& platform);
// Total capacity in whole GiB; 0 on failure.
uint64_t GetDriveSizeGB(plat::IPlatform& platform, const std::string& root);
// 0, 2, 3, 4, 7, 8, 10 or 11 from the reported Windows version.
int GetWindowsVersionCode(plat::IPlatform& platform);
// True when no byte is above 0x7F (also for the empty text).
bool IsAsciiPath(std::string_view text);
