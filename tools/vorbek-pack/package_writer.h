// Writes one update package: a 7z archive (libarchive's writer, LZMA2) whose entries are paths
// relative to the install directory with "/" separators, plus the package's own version.xml at
// the top. Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vorbek-pack/build_tree.h"

// Entries are written in the given order. Every file is stored owner-writable (a read-only
// file in an installation would make the next update fail on it); the execute bits are kept.
// The archive is written to archivePath + ".part" and renamed into place only when complete,
// so a web server never serves half a package. False with a message on any failure (the
// partial file is removed).
bool WritePackage(const std::string& archivePath, const std::vector<const BuildEntry*>& entries,
                  const std::string& versionXml, std::string* error);

// The version.xml carried in a package: only bundleVersionCode is read from installed copies.
// paddingChars > 0 appends a comment of that many incompressible characters after the root
// element (see kMinPackageBytes).
std::string PackageVersionXml(uint32_t versionCode, size_t paddingChars = 0);

// The loader refuses a downloaded package below this size; a smaller package (typically an
// incremental one with a small change) is padded through its version.xml.
constexpr uint64_t kMinPackageBytes = 10000;
