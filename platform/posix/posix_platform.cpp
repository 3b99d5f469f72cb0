// PosixPlatform's construction, path mapping and the process-wide default machine.
#include "platform/posix/posix_platform.h"

#include <cctype>
#include <vector>

#include "platform/posix/path_rules.h"
#include "platform/text.h"

namespace plat {

namespace {

// The current directory matters only for relative paths, and asking for it is a system call on
// every file operation otherwise (thousands per package).
std::string CurrentDirectoryForWindowsPath(std::string_view utf8Path) {
  const bool drive = utf8Path.size() >= 2 && utf8Path[1] == ':' && std::isalpha(static_cast<unsigned char>(utf8Path[0]));
  const bool rooted = !utf8Path.empty() && (utf8Path[0] == '\\' || utf8Path[0] == '/');
  return drive || rooted ? std::string() : posix::CurrentHostDirectory();
}

std::string CurrentDirectoryForHostPath(std::string_view hostPath) {
  return !hostPath.empty() && hostPath[0] == '/' ? std::string() : posix::CurrentHostDirectory();
}

std::string MapToHost(const std::vector<DriveConfig>& drives, const std::string& utf8Path) {
  return posix::WindowsToHost(drives, utf8Path, CurrentDirectoryForWindowsPath(utf8Path));
}

}  // namespace

PosixPlatform::PosixPlatform(MachineConfig config) : config_(std::move(config)) {}

PosixPlatform::~PosixPlatform() = default;

std::string PosixPlatform::ToHostPath(std::string_view ansiPath) const {
  return MapToHost(config_.drives, AnsiToUtf8(ansiPath));
}

std::string PosixPlatform::ToHostPath(std::u16string_view widePath) const {
  return MapToHost(config_.drives, WideToUtf8(widePath));
}

std::string PosixPlatform::FromHostPathA(std::string_view hostPath) const {
  std::string windows = posix::HostToWindows(config_.drives, hostPath, CurrentDirectoryForHostPath(hostPath));
  return windows.empty() ? std::string() : Utf8ToAnsi(windows);
}

std::u16string PosixPlatform::FromHostPathW(std::string_view hostPath) const {
  std::string windows = posix::HostToWindows(config_.drives, hostPath, CurrentDirectoryForHostPath(hostPath));
  return windows.empty() ? std::u16string() : Utf8ToWide(windows);
}

IPlatform& DefaultPlatform() {
  // Never destroyed: other static objects and detached threads may still use it at exit.
  static PosixPlatform* machine = new PosixPlatform(MachineConfig::FromEnvironment());
  return *machine;
}

}  // namespace plat
