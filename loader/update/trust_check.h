// Which check of a trusted update stopped a run: the update key setting, the manifest's
// signature and freshness, the package's size and SHA-256. The run's UpdateStatus stays the
// one the loader shows; this says why, for the trace and for operators' tools.
#pragma once

#include <cstdint>

enum class TrustCheck : int32_t {
  None = 0,
  KeySetting,            // update_key is not one to four base64 public keys
  SignatureFetch,        // version.xml.sig could not be fetched
  SignatureMalformed,    // not the base64 of a 64-byte signature (error page, empty, cut)
  SignatureWrong,        // verifies with none of the keys (manifest changed, another key)
  SignedAtMissing,       // the signed manifest has no usable <signedAt>
  Expired,               // <expiresAt> is past (or unreadable)
  Rollback,              // <signedAt> older than the newest accepted on this machine
  PackageDigestMissing,  // the chosen package has no size and SHA-256 in the manifest
  PackageTooLong,        // the transfer went past the manifest's size and was stopped
  PackageSize,           // the package's size differs from the manifest's
  PackageSha256,         // the package's SHA-256 differs from the manifest's
};

// One line of plain text (no line end) naming the check; "" for None.
const char* TrustCheckText(TrustCheck check);
