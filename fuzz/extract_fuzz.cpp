// Package extraction on arbitrary archive bytes into a fresh folder.
//
// Properties: no crash, overrun or leak; the progress value ends at 10000; afterwards the
// scratch folder holds only the archive and the output folder, and everything under the
// output folder (checked with lstat, links are not followed) is a regular file or a folder.
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "loader/update/package_extractor.h"

namespace {

// Every entry below dir must be a regular file or a folder; folders are walked.
void CheckTree(const std::string& dir, int depth) {
  FUZZ_CHECK(depth < 64);
  DIR* d = opendir(dir.c_str());
  FUZZ_CHECK(d != nullptr);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = dir + "/" + name;
    struct stat st {};
    FUZZ_CHECK(lstat(full.c_str(), &st) == 0);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "not a file or folder: %s (mode %o)\n", full.c_str(), st.st_mode);
      FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    }
    if (S_ISDIR(st.st_mode)) CheckTree(full, depth + 1);
  }
  closedir(d);
}

// The scratch folder itself: exactly the archive and the output folder.
void CheckNothingBesideOutput(const std::string& scratch) {
  DIR* d = opendir(scratch.c_str());
  FUZZ_CHECK(d != nullptr);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == "pkg.7z" || name == "out") continue;
    std::fprintf(stderr, "written outside the output folder: %s\n", name.c_str());
    FUZZ_CHECK(false);
  }
  closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::PosixPlatform& machine = fuzz::ScratchMachine();
  const std::string scratch = fuzz::ScratchDir();
  const std::string out = scratch + "/out";
  FUZZ_CHECK(fuzz::RemoveTree(out));
  {
    std::ofstream archive(scratch + "/pkg.7z", std::ios::binary | std::ios::trunc);
    archive.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(archive.good());
  }
  FUZZ_CHECK(mkdir(out.c_str(), 0755) == 0);

  std::atomic<int32_t> progress{-1};
  ExtractPackage(machine, std::string("C:\\pkg.7z"), std::string("C:\\out\\"), &progress);
  FUZZ_CHECK(progress.load() == 10000);

  CheckNothingBesideOutput(scratch);
  CheckTree(out, 0);
  FUZZ_CHECK(fuzz::RemoveTree(out));
  return 0;
}
