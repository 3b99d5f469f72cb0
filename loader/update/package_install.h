// A package from its address to the install folder, all at once: the transfer into the partial
// file, the unpacking into temporary files, the checks, and the commit that moves everything into
// place (version.xml last). Worker thread; the transfer may run on a thread of its own meanwhile.
//
// Order. When the server honours ranges and names a validator, the package is unpacked while it
// downloads: its first 32 bytes (the 7z start header) and its end header come with range
// requests first, then the body comes once, from where the file ends, over the same connection,
// on a thread of its own, while this thread already decodes the folders whose bytes have arrived.
// Otherwise (no ranges, no validator, an end header that is not at the end, a length that
// differs from the manifest's) the package is downloaded first and unpacked afterwards.
//
// Checks before anything is moved into place: the transfer is complete; the package is at least
// 10000 bytes; its length and SHA-256 are the manifest's where the manifest gives them (the
// SHA-256 is computed from the bytes as they are written, on a thread of its own; bytes an
// earlier run left are read once); every entry decoded with a good CRC; the package's
// version.xml names the version expected. Downloaded first, the package is held to its length
// and SHA-256 before it is unpacked; unpacked while it downloads, before the commit (an entry
// that does not decode then lets the transfer finish when the manifest gives a SHA-256, so that
// a package that is not the manifest's is named as such). Any failure leaves the
// installed game as it was and removes every temporary file; a transfer cut after its resumes
// keeps the partial file and its record for the next run (resumable_transfer.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/update_reason.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/package_extractor.h"
#include "loader/update/resumable_transfer.h"
#include "loader/update/run_log.h"
#include "loader/update/run_path.h"
#include "platform/platform.h"

struct PackageJob {
  std::string url;
  RunPath archive;  // download folder + "vesk.7z"; the partial file and its record sit beside it
  std::u16string installDir;  // ends with a backslash
  RunPath installedManifest;  // install folder + "version.xml", named in a version reason
  uint32_t version = 0;       // the version the package's version.xml must name
  PackageExpectation expected;  // the manifest's size and SHA-256 for the package, where given
  ResumableTransferOptions options;
  std::atomic<int32_t>* packageProgress = nullptr;
  std::atomic<int32_t>* extractProgress = nullptr;
};

struct PackageOutcome {
  int32_t status = 0;       // UPDATE_OK, UPDATE_ERR_PACKAGE or UPDATE_ERR_INSTALL
  UpdateReason reason;      // with its step; empty on success
  TrustCheck failed = TrustCheck::None;  // the size or SHA-256 check the package did not pass
  bool streamed = false;    // unpacked while it downloaded
  ExtractReport unpack;
};

// The partial file and its record beside the archive.
RunPath PartialPath(const RunPath& archive);
RunPath PartialRecordPath(const RunPath& archive);

// Runs the job; writes the transfers, the order taken and the unpacking to log.
PackageOutcome InstallPackage(plat::IPlatform& platform, const PackageJob& job, RunLog& log);
