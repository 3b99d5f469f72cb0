// Helpers shared by the fuzz targets: a property check that aborts (libFuzzer and the replay
// driver both report an abort as a failing input), a private scratch folder per process, and a
// machine whose drive C: is that folder.
#pragma once

#include <memory>
#include <string>

#include "platform/posix/posix_platform.h"

// Aborts with the failed condition when a property of the code under test does not hold.
#define FUZZ_CHECK(cond)                                                  \
  do {                                                                    \
    if (!(cond)) ::fuzz::CheckFailed(#cond, __FILE__, __LINE__);          \
  } while (0)

namespace fuzz {

[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

// Host folder created on first use, removed with everything in it when the process exits.
const std::string& ScratchDir();

// A POSIX machine whose drive C: is ScratchDir(); "C:\x" is ScratchDir() + "/x".
plat::PosixPlatform& ScratchMachine();

// Removes a host path recursively without following symbolic links; true when it is gone.
bool RemoveTree(const std::string& hostPath);

}  // namespace fuzz
