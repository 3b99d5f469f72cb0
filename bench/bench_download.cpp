// bench-download URL FILE: one DownloadToFile into FILE (a host path), as the update worker
// makes it. Exit status 0 when the call returned true.
#include <cstdio>
#include <string>

#include "loader/update/download_client.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench-download URL FILE\n");
    return 2;
  }
  plat::PosixPlatform platform(plat::MachineConfig::FromEnvironment());
  const std::string target = platform.FromHostPathA(argv[2]);
  if (target.empty()) {
    std::fprintf(stderr, "bench-download: %s is on no drive\n", argv[2]);
    return 2;
  }
  std::atomic<int32_t> progress{0};
  if (!DownloadToFile(platform, argv[1], target, &progress)) {
    std::fprintf(stderr, "bench-download: the transfer failed\n");
    return 1;
  }
  return 0;
}
