// Writes one update package: a 7z archive (libarchive's writer, LZMA2) whose entries are paths
// relative to the install directory with "/" separators, plus the package's own version.xml at
// the top. One package per call; calls on different threads for different packages may run at
// the same time (libarchive and liblzma keep no shared state between archives).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vorbek-pack/build_tree.h"

// LZMA2 preset of the packages (liblzma's level 6: 8 MiB dictionary). The loader needs the
// dictionary plus a few MiB to unpack; raising it raises every player's memory need.
constexpr int kPackageCompressionLevel = 6;
constexpr int kPackageDictionaryMiB = 8;

struct PackageWriteControl {
  // The time of the package's own version.xml. Taken from the build (its newest file), never
  // from the clock, so that packing the same build again gives the same bytes.
  int64_t versionXmlMtime = 0;
  std::atomic<uint64_t>* bytesDone = nullptr;  // increased by every content byte packed; may be null
  const std::atomic<bool>* cancel = nullptr;   // true: stop with kPackInterrupted; may be null
  const std::atomic<bool>* stop = nullptr;     // true: stop with kPackStopped; may be null
};

// The error texts of a write given up through PackageWriteControl: the operator interrupted
// the run, or another package of the release failed (its error is the one to report).
constexpr char kPackInterrupted[] = "interrupted";
constexpr char kPackStopped[] = "stopped because another package failed";

// What was written: the size and SHA-256 of the exact bytes of the file.
struct PackageDigest {
  uint64_t bytes = 0;
  std::string sha256;
};

// Writes the archive to path (created or replaced; the caller chooses a temporary name and
// renames it into place). Entries are written in the given order, each with the mtime of the
// build. Every file is stored owner-writable (a read-only file in an installation would make
// the next update fail on it); the execute bits are kept. False with a message on any failure;
// the file may then be left incomplete for the caller to remove.
bool WritePackageFile(const std::string& path, const std::vector<const BuildEntry*>& entries,
                      const std::string& versionXml, const PackageWriteControl& control,
                      PackageDigest* digest, std::string* error);

// The version.xml carried in a package: only bundleVersionCode is read from installed copies.
// paddingChars > 0 appends a comment of that many incompressible characters after the root
// element (see kMinPackageBytes).
std::string PackageVersionXml(uint32_t versionCode, size_t paddingChars = 0);

// The loader refuses a downloaded package below this size; a smaller package (typically an
// incremental one with a small change) is padded through its version.xml.
constexpr uint64_t kMinPackageBytes = 10000;
