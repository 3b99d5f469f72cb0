// PosixPlatform's facts about the running program: module path, application data, version.
#include <unistd.h>

#include "platform/posix/environment.h"
#include "platform/posix/posix_platform.h"

namespace plat {
namespace {

std::string ReadLink(const char* path) {
  std::string buffer(4096, '\0');
  for (;;) {
    ssize_t n = readlink(path, buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return buffer.substr(0, static_cast<size_t>(n));
    if (buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> AppDataHostDir(const MachineConfig& config) {
  if (!config.appDataAvailable) return std::nullopt;
  return config.appDataHostDir ? config.appDataHostDir : posix::DefaultAppDataHostDir();
}

}  // namespace

std::string PosixPlatform::GetModuleFileNameA() {
  return FromHostPathA(config_.moduleHostPath ? *config_.moduleHostPath : ReadLink("/proc/self/exe"));
}

std::u16string PosixPlatform::GetModuleFileNameW() {
  return FromHostPathW(config_.moduleHostPath ? *config_.moduleHostPath : ReadLink("/proc/self/exe"));
}

bool PosixPlatform::GetAppDataFolderA(std::string* folder) {
  std::optional<std::string> host = AppDataHostDir(config_);
  if (!host) return false;
  std::string windows = FromHostPathA(*host);
  if (windows.empty()) return false;
  if (folder != nullptr) *folder = windows;
  return true;
}

bool PosixPlatform::GetAppDataFolderW(std::u16string* folder) {
  std::optional<std::string> host = AppDataHostDir(config_);
  if (!host) return false;
  std::u16string windows = FromHostPathW(*host);
  if (windows.empty()) return false;
  if (folder != nullptr) *folder = windows;
  return true;
}

OsVersion PosixPlatform::GetVersionEx() { return config_.version; }

}  // namespace plat
