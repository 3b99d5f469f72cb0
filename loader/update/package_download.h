// A package transfer held to the size and SHA-256 that the manifest gives for it.
//
// The size caps the transfer (a longer body is stopped as soon as the excess arrives, so an
// endless one ends too), and the SHA-256 is computed beside the transfer from the very buffers
// written to the file (BackgroundSha256), never by reading the file again. Only the parts the
// expectation has are checked. Worker thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/update_reason.h"
#include "loader/update/download_client.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/trust_check.h"
#include "platform/platform.h"

struct PackageTransfer {
  bool transferred = false;              // libcurl finished and the file was written
  TrustCheck failed = TrustCheck::None;  // which check the file did not pass
  TransferReport report;                 // what the transfer did
  // Why the package is refused: the failed check (kPackageMismatch, with the expected and the
  // found size or digest) or, when the transfer itself failed, its reason. Empty when Ok().
  UpdateReason reason;

  bool Ok() const { return transferred && failed == TrustCheck::None; }
};

class BackgroundSha256;

// The verdict on a package's bytes, the same for every way they came: overLimit (the transfer
// was stopped past the manifest's size), else the byte count against the manifest's size, else
// the SHA-256 (hasher: fed with every byte; may be null when the manifest gives none). address
// names the package in the reason. None (and *reason untouched) when the package passes.
TrustCheck JudgePackage(const PackageExpectation& expected, uint64_t bytes, bool overLimit, BackgroundSha256* hasher,
                        const std::string& address, UpdateReason* reason);

PackageTransfer DownloadCheckedPackage(plat::IPlatform& platform, const std::string& url, const std::string& path,
                                       std::atomic<int32_t>* progress, const PackageExpectation& expected,
                                       long stallSeconds = kDownloadStallSeconds);
PackageTransfer DownloadCheckedPackage(plat::IPlatform& platform, const std::string& url, const std::u16string& path,
                                       std::atomic<int32_t>* progress, const PackageExpectation& expected,
                                       long stallSeconds = kDownloadStallSeconds);
