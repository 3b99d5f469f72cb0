// SHA-256 digests (FIPS 180-4, through OpenSSL's EVP) as 64 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Incremental SHA-256. Not copyable; one thread at a time. Any failure of the underlying
// library makes HexDigest() return the empty text.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t size);
  // Finishes the digest: 64 lowercase hex digits; empty on failure or on a second call.
  std::string HexDigest();

 private:
  void* ctx_;  // EVP_MD_CTX
  bool ok_;
};

std::string Sha256Hex(std::string_view bytes);

// True for exactly 64 hexadecimal digits (either case).
bool IsSha256Hex(std::string_view text);
