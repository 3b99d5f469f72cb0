// PosixPlatform::OpenUrl: the desktop's opener, started directly (never through a shell).
#include "platform/posix/posix_platform.h"
#include "platform/posix/spawn.h"

namespace plat {

bool PosixPlatform::OpenUrl(std::string_view utf8Url) {
  // A leading "-" would reach the opener as an option instead of an address.
  if (utf8Url.empty() || utf8Url.front() == '-' || utf8Url.find('\0') != std::string_view::npos) {
    return false;
  }
  std::string url(utf8Url);
  std::string opener = posix::FindProgramInPath("xdg-open");
  if (!opener.empty()) return posix::SpawnDetached({opener, url});
  opener = posix::FindProgramInPath("gio");
  if (!opener.empty()) return posix::SpawnDetached({opener, "open", url});
  return false;
}

}  // namespace plat
