// PosixPlatform's logical drives: the drive table of its machine description.
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>

#include "platform/posix/path_rules.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"

namespace plat {
namespace {

std::vector<char> SortedLetters(const std::vector<DriveConfig>& drives) {
  std::vector<char> letters;
  for (const DriveConfig& d : drives) letters.push_back(d.letter);
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  return letters;
}

// The drive a root text ("D:\", "D:", "d:/") names; nullptr otherwise.
const DriveConfig* DriveOfRoot(const std::vector<DriveConfig>& drives, std::string_view utf8Root) {
  if (utf8Root.size() < 2 || utf8Root[1] != ':') return nullptr;
  if (utf8Root.size() > 3 || (utf8Root.size() == 3 && utf8Root[2] != '\\' && utf8Root[2] != '/')) {
    return nullptr;
  }
  return posix::FindDrive(drives, utf8Root[0]);
}

}  // namespace

std::vector<std::string> PosixPlatform::GetLogicalDriveStringsA() {
  std::vector<std::string> roots;
  for (char letter : SortedLetters(config_.drives)) roots.push_back(std::string(1, letter) + ":\\");
  return roots;
}

std::vector<std::u16string> PosixPlatform::GetLogicalDriveStringsW() {
  std::vector<std::u16string> roots;
  for (char letter : SortedLetters(config_.drives)) {
    roots.push_back(std::u16string{static_cast<char16_t>(letter), u':', u'\\'});
  }
  return roots;
}

DriveType PosixPlatform::GetDriveType(std::string_view root) {
  const DriveConfig* drive = DriveOfRoot(config_.drives, AnsiToUtf8(root));
  return drive != nullptr ? drive->type : DriveType::NoRootDir;
}

DriveType PosixPlatform::GetDriveType(std::u16string_view root) {
  const DriveConfig* drive = DriveOfRoot(config_.drives, WideToUtf8(root));
  return drive != nullptr ? drive->type : DriveType::NoRootDir;
}

bool PosixPlatform::GetDiskTotalBytes(std::string_view root, uint64_t* totalBytes) {
  // Like GetDiskFreeSpaceEx, any directory on the drive will do.
  std::string utf8 = AnsiToUtf8(root);
  const DriveConfig* drive = nullptr;
  if (utf8.size() >= 2 && utf8[1] == ':') {
    drive = posix::FindDrive(config_.drives, utf8[0]);
  } else {
    std::string windows = posix::HostToWindows(config_.drives, ToHostPath(root), "/");
    if (!windows.empty()) drive = posix::FindDrive(config_.drives, windows[0]);
  }
  if (drive == nullptr) return false;
  EnsureDriveFolder(*drive);
  uint64_t total = 0;
  if (drive->totalBytes) {
    total = *drive->totalBytes;
  } else {
    std::string host = ToHostPath(root);
    struct statvfs fs;
    if (host.empty() || statvfs(host.c_str(), &fs) != 0) return false;
    total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  }
  if (totalBytes != nullptr) *totalBytes = total;
  return true;
}

}  // namespace plat
