// The size check of a downloaded package archive. Worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// A package smaller than this is taken for an error page, not an archive.
constexpr uint64_t kMinPackageBytes = 10000;

// Full 64-bit size of the archive file; 0 when it is missing or cannot be read. (The game-file
// size query keeps only the low 32 bits, which would turn a package of 2 GiB or more into a
// negative or tiny size.)
uint64_t PackageArchiveSize(plat::IPlatform& platform, const std::string& path);
uint64_t PackageArchiveSize(plat::IPlatform& platform, const std::u16string& path);
