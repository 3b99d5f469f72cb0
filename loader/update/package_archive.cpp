#include "loader/update/package_archive.h"

uint64_t PackageArchiveSize(plat::IPlatform& platform, const std::string& path) {
  uint64_t size = 0;
  return platform.GetFileSize(std::string_view(path), &size) ? size : 0;
}

uint64_t PackageArchiveSize(plat::IPlatform& platform, const std::u16string& path) {
  uint64_t size = 0;
  return platform.GetFileSize(std::u16string_view(path), &size) ? size : 0;
}
