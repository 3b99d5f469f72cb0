// The signed manifest pair on arbitrary bytes: a server version.xml and its version.xml.sig,
// checked with a fixed key (a hostile server, or someone between it and the player).
//
// Input: two bytes (little endian) giving the manifest's length, the manifest, then the
// signature file.
// Properties: no crash or overrun; the same answer twice; a digest read from the manifest is
// 64 lowercase hex digits; a signature of exactly the manifest's bytes by the key verifies and
// the same signature over the manifest with one more byte does not; without a fetched
// signature nothing is believed; a believed manifest has a signing time.
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "loader/update/manifest_signature.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/signed_manifest.h"

namespace {

// Not a secret: the seed of the fuzz target's own key (fuzz/make_seeds.sh signs with it).
constexpr char kSeed[] = "vorbek fuzz key, not a secret!!!";

struct FixedKey {
  EVP_PKEY* key = nullptr;
  std::vector<UpdateKey> keys;

  FixedKey() {
    key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(kSeed), 32);
    UpdateKey pub{};
    size_t size = pub.size();
    if (key && EVP_PKEY_get_raw_public_key(key, pub.data(), &size) == 1) keys.push_back(pub);
  }

  std::string SignatureFile(const std::string& bytes) const {
    std::string sig(64, '\0');
    size_t size = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? EncodeBase64(sig) + "\n" : std::string();
  }
};

const FixedKey& Key() {
  static const FixedKey key;
  return key;
}

bool LowerHex64(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void CheckDigest(const PackageExpectation& d) { FUZZ_CHECK(d.sha256.empty() || LowerHex64(d.sha256)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FixedKey& key = Key();
  FUZZ_CHECK(key.keys.size() == 1);
  if (size < 2) return 0;
  size_t manifestLength = data[0] | (static_cast<size_t>(data[1]) << 8);
  if (manifestLength > size - 2) manifestLength = size - 2;
  const std::string manifest(reinterpret_cast<const char*>(data) + 2, manifestLength);
  SignatureFile signature;
  signature.fetched = true;
  signature.bytes.assign(reinterpret_cast<const char*>(data) + 2 + manifestLength, size - 2 - manifestLength);

  const uint64_t now = 1767225600;  // fixed: the answer must not depend on the clock
  ManifestTrust trust, again;
  const TrustCheck first = CheckSignedManifest(manifest, signature, key.keys, now, 1000, &trust);
  FUZZ_CHECK(CheckSignedManifest(manifest, signature, key.keys, now, 1000, &again) == first);
  const ManifestTrust read = ReadManifestTrust(manifest);
  CheckDigest(read.full);
  CheckDigest(read.inc);
  CheckDigest(read.test);
  if (first == TrustCheck::SignatureMalformed || first == TrustCheck::SignatureWrong) {
    // Nothing of a manifest whose signature failed is read.
    FUZZ_CHECK(!trust.signedAt && !trust.expiresAtGiven && !trust.full.Any());
  }
  if (first == TrustCheck::None) FUZZ_CHECK(trust.signedAt.has_value() && *trust.signedAt >= 1000);

  SignatureFile missing;
  FUZZ_CHECK(CheckSignedManifest(manifest, missing, key.keys, now, 0, &again) == TrustCheck::SignatureFetch);
  SignatureFile huge = signature;
  huge.tooLarge = true;
  FUZZ_CHECK(CheckSignedManifest(manifest, huge, key.keys, now, 0, &again) == TrustCheck::SignatureMalformed);

  // The key's own signature of these bytes verifies; of other bytes it does not.
  const std::string own = key.SignatureFile(manifest);
  FUZZ_CHECK(!own.empty());
  FUZZ_CHECK(VerifyManifestSignature(manifest, own, key.keys) == SignatureVerdict::Valid);
  FUZZ_CHECK(VerifyManifestSignature(manifest + "\n", own, key.keys) == SignatureVerdict::Wrong);
  std::vector<UpdateKey> other = key.keys;
  other[0][0] ^= 0x01;
  FUZZ_CHECK(VerifyManifestSignature(manifest, own, other) != SignatureVerdict::Valid);
  return 0;
}
