// PosixPlatform's construction, path mapping and the process-wide default machine.
#include "platform/posix/posix_platform.h"

#include "platform/posix/path_rules.h"
#include "platform/text.h"

namespace plat {

PosixPlatform::PosixPlatform(MachineConfig config) : config_(std::move(config)) {}

PosixPlatform::~PosixPlatform() = default;

std::string PosixPlatform::ToHostPath(std::string_view ansiPath) const {
  return posix::WindowsToHost(config_.drives, AnsiToUtf8(ansiPath), posix::CurrentHostDirectory());
}

std::string PosixPlatform::ToHostPath(std::u16string_view widePath) const {
  return posix::WindowsToHost(config_.drives, WideToUtf8(widePath), posix::CurrentHostDirectory());
}

std::string PosixPlatform::FromHostPathA(std::string_view hostPath) const {
  std::string windows = posix::HostToWindows(config_.drives, hostPath, posix::CurrentHostDirectory());
  return windows.empty() ? std::string() : Utf8ToAnsi(windows);
}

std::u16string PosixPlatform::FromHostPathW(std::string_view hostPath) const {
  std::string windows = posix::HostToWindows(config_.drives, hostPath, posix::CurrentHostDirectory());
  return windows.empty() ? std::u16string() : Utf8ToWide(windows);
}

IPlatform& DefaultPlatform() {
  // Never destroyed: other static objects and detached threads may still use it at exit.
  static PosixPlatform* machine = new PosixPlatform(MachineConfig::FromEnvironment());
  return *machine;
}

}  // namespace plat
