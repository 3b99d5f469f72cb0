// Ed25519 signing keys for tests (OpenSSL EVP), independent of the packing tool's code, so
// that the engine's checks are tested against signatures made another way.
//
//   TestSigner key;                                  // a fresh random key
//   settings += "update_key=" + key.PublicKeyBase64();
//   server.SetBody("/version.xml.sig", key.SignatureFile(xml));
#pragma once

#include <string>

class TestSigner {
 public:
  TestSigner();
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  bool ok() const { return key_ != nullptr; }
  // The 32-byte public key, raw and in base64.
  std::string PublicKeyRaw() const;
  std::string PublicKeyBase64() const;
  // The 64-byte signature of bytes, raw; empty on failure.
  std::string Sign(const std::string& bytes) const;
  // What vorbek-pack writes as version.xml.sig: the base64 signature and a line end.
  std::string SignatureFile(const std::string& bytes) const;

 private:
  void* key_ = nullptr;  // EVP_PKEY
};

// Standard base64 with padding.
std::string TestBase64(const std::string& bytes);
