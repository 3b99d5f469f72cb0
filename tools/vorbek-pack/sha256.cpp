#include "tools/vorbek-pack/sha256.h"

#include <cstdio>
#include <vector>

bool FileSha256(const std::string& hostPath, std::string* hex, uint64_t* size) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return false;
  Sha256 sha;
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    sha.Update(buffer.data(), n);
    total += n;
  }
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  *hex = sha.HexDigest();
  *size = total;
  return !hex->empty();
}
