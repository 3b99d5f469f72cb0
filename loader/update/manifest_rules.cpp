// The decisions the update worker takes on the manifest numbers. Pure functions; version codes
// compare as unsigned 32-bit numbers.

#include "loader/update/version_manifest.h"

bool ShouldOfferTest(uint32_t R, uint32_t L, uint32_t T, const VersionManifest& M) {
  if (R < L) return false;
  return M.testVersionCode > R || (T > R && T > M.testStopVersionCode);
}

bool NeedsPackage(uint32_t R, uint32_t L) { return R > L; }

bool ExpectsBundleToken(const VersionManifest& M) { return !M.buldleTok.empty(); }

bool AcceptInstallation(const VersionManifest& M, bool tokenEqual, bool criticalFilesPresent) {
  // No expected token means nothing to compare against: the token counts as not matching.
  bool tokenMatches = ExpectsBundleToken(M) && tokenEqual;
  // Without enforcement a mismatch (still reported by the token check) does not reject.
  if (!M.buldleCheck) tokenMatches = true;
  return tokenMatches && criticalFilesPresent;
}

PackageKind ChoosePackage(bool testAccepted, uint32_t R, uint32_t L, const VersionManifest& M) {
  if (testAccepted) return PackageKind::Test;
  // Only a step of exactly one version onto an installation that was not rejected; L + 1 is
  // computed in 32 bits like every version code.
  if (M.incVersionCode != 0 && M.incVersionCode == R && static_cast<uint32_t>(L + 1) == M.incVersionCode) {
    return PackageKind::Incremental;
  }
  return PackageKind::Full;
}
