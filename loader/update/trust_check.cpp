#include "loader/update/trust_check.h"

const char* TrustCheckText(TrustCheck check) {
  switch (check) {
    case TrustCheck::None: return "";
    case TrustCheck::KeySetting:
      return "update_key is not a list of one to four base64 Ed25519 public keys";
    case TrustCheck::SignatureFetch: return "version.xml.sig could not be fetched";
    case TrustCheck::SignatureMalformed:
      return "version.xml.sig is not a base64 Ed25519 signature (missing, empty or cut)";
    case TrustCheck::SignatureWrong:
      return "version.xml.sig does not verify with update_key (manifest changed or another key)";
    case TrustCheck::SignedAtMissing: return "the signed manifest has no valid <signedAt>";
    case TrustCheck::Expired: return "the signed manifest has expired (<expiresAt> is past or unreadable)";
    case TrustCheck::Rollback:
      return "the signed manifest is older than one accepted before (<signedAt> went back)";
    case TrustCheck::PackageDigestMissing:
      return "the signed manifest gives no size and SHA-256 for the chosen package";
    case TrustCheck::PackageTooLong:
      return "the package is longer than the manifest's size (transfer stopped)";
    case TrustCheck::PackageSize: return "the package's size differs from the manifest's";
    case TrustCheck::PackageSha256: return "the package's SHA-256 differs from the manifest's";
  }
  return "";
}
