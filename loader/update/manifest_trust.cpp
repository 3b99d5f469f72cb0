#include "loader/update/manifest_trust.h"

#include <map>
#include <vector>

#include "common/sha256.h"

namespace {

PackageExpectation ReadDigest(const std::map<std::string, std::string>& texts, PackageKind kind) {
  const TrustElementNames names = PackageElementNames(kind);
  PackageExpectation digest;
  auto size = texts.find(names.size);
  if (size != texts.end()) digest.size = ParseDecimal(size->second);
  auto sha = texts.find(names.sha256);
  if (sha != texts.end() && IsSha256Hex(sha->second)) {
    digest.sha256 = sha->second;
    for (char& c : digest.sha256) {
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return digest;
}

}  // namespace

TrustElementNames PackageElementNames(PackageKind kind) {
  switch (kind) {
    case PackageKind::Incremental: return {"incPackageSize", "incPackageSha256"};
    case PackageKind::Test: return {"testPackageSize", "testPackageSha256"};
    case PackageKind::Full: break;
  }
  return {"fullPackageSize", "fullPackageSha256"};
}

ManifestTrust ReadManifestTrust(const std::string& manifestBytes) {
  std::vector<std::string> names = {kSignedAtElement, kExpiresAtElement};
  for (PackageKind kind : {PackageKind::Full, PackageKind::Incremental, PackageKind::Test}) {
    names.push_back(PackageElementNames(kind).size);
    names.push_back(PackageElementNames(kind).sha256);
  }
  std::map<std::string, std::string> texts;
  ManifestTrust trust;
  if (!ReadPackageChildTexts(manifestBytes, names, &texts)) return trust;
  trust.full = ReadDigest(texts, PackageKind::Full);
  trust.inc = ReadDigest(texts, PackageKind::Incremental);
  trust.test = ReadDigest(texts, PackageKind::Test);
  auto signedAt = texts.find(kSignedAtElement);
  if (signedAt != texts.end()) trust.signedAt = ParseDecimal(signedAt->second);
  auto expiresAt = texts.find(kExpiresAtElement);
  if (expiresAt != texts.end()) {
    trust.expiresAtGiven = true;
    trust.expiresAt = ParseDecimal(expiresAt->second);
  }
  return trust;
}

TrustCheck CheckManifestFreshness(const ManifestTrust& trust, uint64_t now, uint64_t newestAccepted) {
  if (!trust.signedAt) return TrustCheck::SignedAtMissing;
  if (trust.expiresAtGiven && (!trust.expiresAt || *trust.expiresAt < now)) return TrustCheck::Expired;
  if (*trust.signedAt < newestAccepted) return TrustCheck::Rollback;
  return TrustCheck::None;
}
