// Unpacks a 7z package into a directory (libarchive, streamed entry by entry). Worker thread.
//
// StagePackage decodes every entry into a temporary file beside its target (StagedPackage) and
// moves nothing into place: the caller checks the package as a whole, then commits or discards
// it. ExtractPackage is StagePackage and Commit in one call.
//
// Paths: the directory ends with a backslash; ExtractPackage takes both paths in the same form
// (narrow or wide). progress (may be null) reads i*10000/n before entry i and 10000 at the end
// (also after a failure); it is left untouched when the archive cannot be opened. A file is
// staged only once its data decoded completely with a good CRC. Entries that would leave the
// directory (absolute, drive letter, ".." component), entries named like a Windows device and
// entries that are neither files nor directories fail the extraction before anything is written
// for them. Names that differ only in case from what is installed (or from earlier entries) are
// the same file or folder. An existing read-only file (or a folder) at a target fails its entry.
// Returns true when every entry was unpacked; after a failure nothing of the package is in place
// and its temporary files are gone.
//
// report (may be null) receives the number of entries in the archive and of those unpacked,
// the bytes written, the time taken and, on failure, why: the archive with the reader's
// message, or the entry (its name in the archive) with the file it was going to, what went
// wrong and the OS error.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/update_reason.h"
#include "loader/update/archive_source.h"
#include "loader/update/staged_package.h"
#include "platform/platform.h"

struct ExtractReport {
  int64_t entries = 0;   // entries in the archive (0 when it did not open)
  int64_t unpacked = 0;  // entries done before the end or the failure
  uint64_t bytes = 0;    // bytes of file data written
  double seconds = 0;
  UpdateReason reason;   // empty when the call returned true
};

// Stages the archive that source holds (archiveText names it in reasons, UTF-8) for directory
// into *staged (created for directory). False on the first failure; *staged then holds nothing.
bool StagePackage(plat::IPlatform& platform, ArchiveSource& source, const std::string& archiveText,
                  const std::u16string& directory, std::atomic<int32_t>* progress, ExtractReport* report,
                  StagedPackage* staged);

bool ExtractPackage(plat::IPlatform& platform, const std::string& archive,
                    const std::string& directory, std::atomic<int32_t>* progress,
                    ExtractReport* report = nullptr);
bool ExtractPackage(plat::IPlatform& platform, const std::u16string& archive,
                    const std::u16string& directory, std::atomic<int32_t>* progress,
                    ExtractReport* report = nullptr);
