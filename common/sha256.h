// SHA-256 digests (FIPS 180-4, through OpenSSL's EVP) as 64 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/evp_hex_digest.h"

// Incremental SHA-256. Not copyable; one thread at a time. Any failure of the underlying
// library makes HexDigest() return the empty text.
class Sha256 {
 public:
  Sha256() : digest_(EvpHexDigest::Algorithm::kSha256) {}
  void Update(const void* data, size_t size) { digest_.Update(data, size); }
  // Finishes the digest: lowercase hex digits, high nibble first; empty on failure or on a
  // second call.
  std::string HexDigest() { return digest_.Finish(); }

 private:
  EvpHexDigest digest_;
};

std::string Sha256Hex(std::string_view bytes);

// True for exactly 64 hexadecimal digits (either case).
bool IsSha256Hex(std::string_view text);
