#include "fuzz_support.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace fuzz {

void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
  std::abort();
}

namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 ? 0 : -1;
}

void RemoveScratch() { RemoveTree(ScratchDir()); }

}  // namespace

bool RemoveTree(const std::string& hostPath) {
  struct stat st {};
  if (lstat(hostPath.c_str(), &st) != 0) return true;
  // FTW_DEPTH: children before their folder; FTW_PHYS: a link is removed, never followed.
  nftw(hostPath.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  return lstat(hostPath.c_str(), &st) != 0;
}

const std::string& ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vorbek-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit(RemoveScratch);
    return std::string(made);
  }();
  return dir;
}

plat::PosixPlatform& ScratchMachine() {
  static plat::PosixPlatform* machine = [] {
    plat::MachineConfig config = plat::MachineConfig::FromEnvironment();
    config.drives.clear();
    plat::DriveConfig c;
    c.letter = 'C';
    c.hostDir = ScratchDir();
    config.drives.push_back(c);
    // Leaked on purpose: the targets use it until the process ends.
    return new plat::PosixPlatform(config);
  }();
  return *machine;
}

}  // namespace fuzz
