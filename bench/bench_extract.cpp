// bench-extract ARCHIVE DIR: one ExtractPackage of a 7z file into DIR (host paths), as the
// update worker calls it. Exit status 0 when it returned true.
#include <cstdio>
#include <string>

#include "loader/update/package_extractor.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench-extract ARCHIVE DIR\n");
    return 2;
  }
  plat::PosixPlatform platform(plat::MachineConfig::FromEnvironment());
  const std::string archive = platform.FromHostPathA(argv[1]);
  std::string directory = platform.FromHostPathA(argv[2]);
  if (archive.empty() || directory.empty()) {
    std::fprintf(stderr, "bench-extract: a path is on no drive\n");
    return 2;
  }
  if (directory.back() != '\\') directory += '\\';
  std::atomic<int32_t> progress{0};
  if (!ExtractPackage(platform, archive, directory, &progress)) {
    std::fprintf(stderr, "bench-extract: the extraction failed\n");
    return 1;
  }
  return 0;
}
