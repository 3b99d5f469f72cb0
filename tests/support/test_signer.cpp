#include "tests/support/test_signer.h"

#include <openssl/evp.h>

#include <memory>

TestSigner::TestSigner() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1) key_ = key;
  EVP_PKEY_CTX_free(ctx);
}

TestSigner::~TestSigner() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string TestSigner::PublicKeyRaw() const {
  std::string raw(32, '\0');
  size_t size = raw.size();
  if (!key_ || EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_),
                                           reinterpret_cast<unsigned char*>(raw.data()), &size) != 1) {
    return {};
  }
  raw.resize(size);
  return raw;
}

std::string TestSigner::PublicKeyBase64() const { return TestBase64(PublicKeyRaw()); }

std::string TestSigner::Sign(const std::string& bytes) const {
  if (!key_) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  size_t size = signature.size();
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                 reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return {};
  signature.resize(size);
  return signature;
}

std::string TestSigner::SignatureFile(const std::string& bytes) const { return TestBase64(Sign(bytes)) + "\n"; }

std::string TestBase64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}
