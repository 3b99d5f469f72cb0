// What a server version.xml says about trust, beside what the version rules read: the size
// and SHA-256 of each package, and when the manifest was signed and until when it holds.
//
//   <package>
//     ...
//     <fullPackageSize>123456</fullPackageSize>  <fullPackageSha256>64 hex digits</fullPackageSha256>
//     <incPackageSize>  <incPackageSha256>  <testPackageSize>  <testPackageSha256>
//     <signedAt>1767225600</signedAt>          UTC seconds
//     <expiresAt>1769817600</expiresAt>        UTC seconds, optional
//   </package>
//
// Numbers are plain decimal digits (no sign, no blanks); digests are 64 hexadecimal digits.
// A field that does not read so counts as absent. Pure functions; thread-safe.
#pragma once

#include "loader/update/decimal_text.h"

#include <cstdint>
#include <optional>
#include <string>

#include "loader/update/trust_check.h"
#include "loader/update/version_manifest.h"

struct PackageExpectation {
  std::optional<uint64_t> size;
  std::string sha256;  // 64 lowercase hex digits; empty when absent

  bool Complete() const { return size.has_value() && !sha256.empty(); }
  bool Any() const { return size.has_value() || !sha256.empty(); }
};

struct ManifestTrust {
  PackageExpectation full, inc, test;
  std::optional<uint64_t> signedAt;
  bool expiresAtGiven = false;        // the element is there, readable or not
  std::optional<uint64_t> expiresAt;  // its value when readable

  const PackageExpectation& For(PackageKind kind) const {
    return kind == PackageKind::Test ? test : kind == PackageKind::Incremental ? inc : full;
  }
};

// Reads the fields from the manifest's bytes (the version readers' rules for elements); all
// absent when the bytes are no usable manifest.
ManifestTrust ReadManifestTrust(const std::string& manifestBytes);

// Freshness of a manifest whose signature verified: it must carry <signedAt> (SignedAtMissing),
// an <expiresAt> it carries must be readable and not before now (Expired), and <signedAt> must
// not be older than the newest one accepted before (Rollback). None when all hold.
TrustCheck CheckManifestFreshness(const ManifestTrust& trust, uint64_t now, uint64_t newestAccepted);


// The elements of the trust fields, for the manifest's writer.
struct TrustElementNames {
  const char* size;
  const char* sha256;
};
TrustElementNames PackageElementNames(PackageKind kind);
constexpr char kSignedAtElement[] = "signedAt";
constexpr char kExpiresAtElement[] = "expiresAt";
