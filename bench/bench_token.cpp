// bench-token DIR: the installed-game token as the update worker computes it (the DLL digest
// walk from DIR, then the bundle token with the built-in key). Prints the token and the
// digests found, so a run can be checked against md5sum.
#include <cstdio>
#include <string>

#include "loader/install/game_files.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-token DIR\n");
    return 2;
  }
  plat::PosixPlatform platform(plat::MachineConfig::FromEnvironment());
  std::string dir = platform.FromHostPathA(argv[1]);
  if (dir.empty()) {
    std::fprintf(stderr, "bench-token: %s is on no drive\n", argv[1]);
    return 2;
  }
  if (dir.back() != '\\') dir += '\\';
  DllDigestTable().clear();
  ScanDllDigestsA(platform, dir, "");
  const std::string token = ComputeBundleToken(DefaultBundleTokenKey());
  for (const auto& [name, digest] : DllDigestTable()) std::printf("%s  %s\n", digest.c_str(), name.c_str());
  std::printf("token %s\n", token.c_str());
  return DllDigestTable().empty() ? 1 : 0;
}
