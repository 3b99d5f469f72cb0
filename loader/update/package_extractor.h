// Unpacks a 7z package into a directory (libarchive, streamed entry by entry). Worker thread.
//
// Both paths in the same form (narrow or wide); the directory ends with a backslash. progress
// (may be null) reads i*10000/n before entry i and 10000 at the end (also after a failure); it
// is left untouched when the archive cannot be opened. Each file is written under a temporary
// name beside its target and moved into place only after it decoded completely with a good CRC.
// Entries that would leave the directory (absolute, drive letter, ".." component) and entries
// that are neither files nor directories fail the extraction before anything is written for
// them. An existing read-only file at a target fails its entry. Returns true when every entry
// was unpacked; entries already written stay.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/platform.h"

bool ExtractPackage(plat::IPlatform& platform, const std::string& archive,
                    const std::string& directory, std::atomic<int32_t>* progress);
bool ExtractPackage(plat::IPlatform& platform, const std::u16string& archive,
                    const std::u16string& directory, std::atomic<int32_t>* progress);
