// An incremental message digest of OpenSSL's EVP, finished as lowercase hexadecimal digits:
// the one implementation behind Md5 (digest.h) and Sha256 (sha256.h). Not copyable; one thread
// at a time. Any failure of the underlying library makes Finish() return the empty text.
#pragma once

#include <cstddef>
#include <string>

class EvpHexDigest {
 public:
  enum class Algorithm { kMd5, kSha256 };

  explicit EvpHexDigest(Algorithm algorithm);
  ~EvpHexDigest();
  EvpHexDigest(const EvpHexDigest&) = delete;
  EvpHexDigest& operator=(const EvpHexDigest&) = delete;

  void Update(const void* data, size_t size);
  // Finishes the digest, high nibble first; empty on failure or on a second call.
  std::string Finish();

 private:
  void* ctx_;  // EVP_MD_CTX
  bool ok_;
};
