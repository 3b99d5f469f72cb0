// The checks a loader configured with update_key makes on the fetched server manifest before
// it believes anything in it: the signature file, then the manifest's freshness. Pure; the
// caller fetches the files and keeps the newest accepted <signedAt>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/update/manifest_signature.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/trust_check.h"

// A signature file is a line of 88 characters; anything much larger is not one and is not
// fetched to its end.
constexpr uint64_t kMaxSignatureFileBytes = 4096;

struct SignatureFile {
  bool fetched = false;    // the transfer finished
  bool tooLarge = false;   // stopped at kMaxSignatureFileBytes
  std::string bytes;
};

// The first check that fails, in this order: SignatureFetch, SignatureMalformed,
// SignatureWrong, then CheckManifestFreshness (SignedAtMissing, Expired, Rollback); None when
// the manifest may be believed. *trust receives the manifest's fields once the signature
// verified (before that nothing of the manifest is read; they stay absent).
TrustCheck CheckSignedManifest(const std::string& manifestBytes, const SignatureFile& signature,
                               const std::vector<UpdateKey>& keys, uint64_t now, uint64_t newestAccepted,
                               ManifestTrust* trust);
