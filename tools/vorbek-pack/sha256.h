// SHA-256 (OpenSSL EVP) of package files as 64 lowercase hexadecimal digits: what the release
// summary reports for every package, so that a release can be checked byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Incremental SHA-256. Not copyable. Any failure of the library makes HexDigest() empty.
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

// SHA-256 and size of a host file; false when it cannot be read.
bool FileSha256(const std::string& hostPath, std::string* hex, uint64_t* size);
