// File sizes and the critical-file check of an installation.
#include "loader/install/game_files.h"

#include <array>
#include <string_view>

namespace {

// Relative to the install directory, in the order they are tested.
constexpr std::array<std::string_view, 7> kCriticalFilesA = {
    "vorbek.exe",
    "vorbek_Data\\Mono\\mono.dll",
    "vorbek_Data\\Managed\\Assembly-CSharp.dll",
    "vorbek_Data\\Managed\\Assembly-CSharp-firstpass.dll",
    "vorbek_Data\\Managed\\UnityEngine.dll",
    "vorbek_Data\\Managed\\UnityEngine.UI.dll",
    "vorbek_Data\\Managed\\UnityEngine.Networking.dll",
};
constexpr std::array<std::u16string_view, 7> kCriticalFilesW = {
    u"vorbek.exe",
    u"vorbek_Data\\Mono\\mono.dll",
    u"vorbek_Data\\Managed\\Assembly-CSharp.dll",
    u"vorbek_Data\\Managed\\Assembly-CSharp-firstpass.dll",
    u"vorbek_Data\\Managed\\UnityEngine.dll",
    u"vorbek_Data\\Managed\\UnityEngine.UI.dll",
    u"vorbek_Data\\Managed\\UnityEngine.Networking.dll",
};

template <typename Text>
int32_t FileSizeLow32(plat::IPlatform& platform, const Text& path) {
  uint64_t size = 0;
  if (!platform.GetFileSize(path, &size)) return 0;
  // Only the low 32 bits, reinterpreted as signed: the interface is a 32-bit size.
  return static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFFu));
}

}  // namespace

const std::array<std::string_view, 7>& CriticalGameFilesA() { return kCriticalFilesA; }

int32_t QueryFileSizeA(plat::IPlatform& platform, const std::string& path) {
  return FileSizeLow32(platform, std::string_view(path));
}

int32_t QueryFileSizeW(plat::IPlatform& platform, const std::u16string& path) {
  return FileSizeLow32(platform, std::u16string_view(path));
}

bool CheckGameFilesA(plat::IPlatform& platform, const std::string& installDir, std::string* firstMissing) {
  for (std::string_view relative : kCriticalFilesA) {
    if (QueryFileSizeA(platform, installDir + std::string(relative)) <= 0) {
      if (firstMissing != nullptr) *firstMissing = relative;
      return false;
    }
  }
  return true;
}

bool CheckGameFilesW(plat::IPlatform& platform, const std::u16string& installDir, std::string* firstMissing) {
  for (size_t i = 0; i < kCriticalFilesW.size(); ++i) {
    if (QueryFileSizeW(platform, installDir + std::u16string(kCriticalFilesW[i])) <= 0) {
      // The two lists hold the same ASCII names.
      if (firstMissing != nullptr) *firstMissing = kCriticalFilesA[i];
      return false;
    }
  }
  return true;
}
