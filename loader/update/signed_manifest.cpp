#include "loader/update/signed_manifest.h"

TrustCheck CheckSignedManifest(const std::string& manifestBytes, const SignatureFile& signature,
                               const std::vector<UpdateKey>& keys, uint64_t now, uint64_t newestAccepted,
                               ManifestTrust* trust) {
  *trust = ManifestTrust{};
  if (signature.tooLarge) return TrustCheck::SignatureMalformed;
  if (!signature.fetched) return TrustCheck::SignatureFetch;
  switch (VerifyManifestSignature(manifestBytes, signature.bytes, keys)) {
    case SignatureVerdict::Malformed: return TrustCheck::SignatureMalformed;
    case SignatureVerdict::Wrong: return TrustCheck::SignatureWrong;
    case SignatureVerdict::Valid: break;
  }
  // Only bytes the publisher signed are read any further.
  *trust = ReadManifestTrust(manifestBytes);
  return CheckManifestFreshness(*trust, now, newestAccepted);
}
