#include "tools/vorbek-pack/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()), ok_(false) {
  if (ctx_ != nullptr) ok_ = EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::Update(const void* data, size_t size) {
  if (ok_ && size > 0) ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size) == 1;
}

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok_ || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &length) != 1) {
    ok_ = false;
    return {};
  }
  ok_ = false;
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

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
