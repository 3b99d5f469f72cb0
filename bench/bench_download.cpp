// bench-download URL FILE [--size N --sha256 HEX]: one download into FILE (a host path), as the
// update worker makes it: DownloadToFile, or with --size/--sha256 the package transfer of a
// signed update, held to that size and SHA-256 (hashed beside the transfer). Exit status 0 when
// the call succeeded (and the file passed its checks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/update/download_client.h"
#include "loader/update/package_download.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  PackageExpectation expected;
  bool checked = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) {
      expected.size = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--sha256") == 0) {
      expected.sha256 = argv[i + 1];
    } else {
      argc = 0;  // usage
    }
    checked = true;
  }
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: bench-download URL FILE [--size N --sha256 HEX]\n");
    return 2;
  }
  plat::PosixPlatform platform(plat::MachineConfig::FromEnvironment());
  const std::string target = platform.FromHostPathA(argv[2]);
  if (target.empty()) {
    std::fprintf(stderr, "bench-download: %s is on no drive\n", argv[2]);
    return 2;
  }
  std::atomic<int32_t> progress{0};
  if (checked) {
    const PackageTransfer transfer = DownloadCheckedPackage(platform, argv[1], target, &progress, expected);
    if (!transfer.Ok()) {
      std::fprintf(stderr, "bench-download: %s\n",
                   transfer.transferred ? TrustCheckText(transfer.failed) : "the transfer failed");
      return 1;
    }
    return 0;
  }
  if (!DownloadToFile(platform, argv[1], target, &progress)) {
    std::fprintf(stderr, "bench-download: the transfer failed\n");
    return 1;
  }
  return 0;
}
