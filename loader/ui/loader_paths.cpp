#include "loader/ui/loader_paths.h"

#include "platform/text.h"

std::string LoaderDirectory(plat::IPlatform& platform) {
  return plat::ModuleDirectoryA(platform, 259);  // what a MAX_PATH buffer can hold
}

gui::Image LoadLoaderPicture(plat::IPlatform& platform, std::string_view relative) {
  gui::Image picture;
  std::string path = LoaderDirectory(platform) + std::string(relative);
  plat::File file = platform.OpenFile(plat::AnsiToWide(path), plat::OpenMode::Read);
  if (!file.IsOpen()) return picture;
  // Pictures are small; refuse anything absurd rather than read it whole.
  constexpr int64_t kMaxBytes = 64 * 1024 * 1024;
  int64_t size = file.Size();
  if (size <= 0 || size > kMaxBytes) return picture;
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    int64_t n = file.Read(bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  picture.LoadPng(bytes);
  return picture;
}
