// bench-extract ARCHIVE DIR [--no-flush]: one ExtractPackage of a 7z file into DIR (host paths),
// as the update worker calls it. With --no-flush the flush of the unpacked data before
// version.xml is moved into place is left out, so that the flush's cost can be measured on its
// own. Exit status 0 when it returned true.
#include <cstdio>
#include <cstring>
#include <string>

#include "loader/update/package_extractor.h"
#include "platform/posix/posix_platform.h"

namespace {

// The real machine, whose flush does nothing.
class NoFlushMachine : public plat::PosixPlatform {
 public:
  using plat::PosixPlatform::PosixPlatform;
  bool FlushFileSystem(std::string_view) override { return true; }
  bool FlushFileSystem(std::u16string_view) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const bool noFlush = argc == 4 && std::strcmp(argv[3], "--no-flush") == 0;
  if (argc != 3 && !noFlush) {
    std::fprintf(stderr, "usage: bench-extract ARCHIVE DIR [--no-flush]\n");
    return 2;
  }
  plat::PosixPlatform flushing(plat::MachineConfig::FromEnvironment());
  NoFlushMachine notFlushing(plat::MachineConfig::FromEnvironment());
  plat::PosixPlatform& platform = noFlush ? notFlushing : flushing;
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
