// MD5 digests (RFC 1321, through OpenSSL's EVP) as 32 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/evp_hex_digest.h"

// Incremental MD5. Not copyable. Any failure of the underlying library makes HexDigest()
// return the empty text.
class Md5 {
 public:
  Md5() : digest_(EvpHexDigest::Algorithm::kMd5) {}
  void Update(const void* data, size_t size) { digest_.Update(data, size); }
  // Finishes the digest: lowercase hex digits, high nibble first; empty on failure or on a
  // second call.
  std::string HexDigest() { return digest_.Finish(); }

 private:
  EvpHexDigest digest_;
};

std::string Md5Hex(std::string_view bytes);
