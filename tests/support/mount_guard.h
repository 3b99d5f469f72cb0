// Mounts for disk-fault tests: a small tmpfs (a disk that fills up) or a read-only view of a
// folder, undone (lazily, so a stray open file cannot keep it) when the guard goes. They need
// mount(2) rights: each factory returns why it failed, for the test to skip with.
// Test thread only.
#pragma once

#include <errno.h>
#include <sys/mount.h>

#include <cstring>
#include <string>

class MountGuard {
 public:
  // tmpfs of the given size at target; "" on success.
  static std::string Tmpfs(const std::string& target, const std::string& size, MountGuard* guard) {
    if (mount("tmpfs", target.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return strerror(errno);
    guard->target_ = target;
    return "";
  }
  // target made a read-only view of itself; "" on success.
  static std::string ReadOnlyBind(const std::string& target, MountGuard* guard) {
    if (mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return strerror(errno);
    guard->target_ = target;
    if (mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return strerror(errno);
    }
    return "";
  }
  MountGuard() = default;
  MountGuard(const MountGuard&) = delete;
  MountGuard& operator=(const MountGuard&) = delete;
  ~MountGuard() {
    if (!target_.empty()) umount2(target_.c_str(), MNT_DETACH);
  }

 private:
  std::string target_;
};
