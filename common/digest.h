// MD5 digests (RFC 1321, through OpenSSL's EVP) as 32 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Incremental MD5. Not copyable. Any failure of the underlying library makes HexDigest()
// return the empty text.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, size_t size);
  // Finishes the digest: 32 lowercase hex digits, high nibble first; empty on failure.
  std::string HexDigest();

 private:
  void* ctx_;  // EVP_MD_CTX
  bool ok_;
};

std::string Md5Hex(std::string_view bytes);
