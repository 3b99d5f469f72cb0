// The record kept beside a partial package ("vesk.7z.part"): the address it came from, the
// server's validator for it (a strong ETag or a Last-Modified date, sent back as If-Range) and
// the package's whole length. A later run continues the partial file only when its package
// address and length are the same and the server still names the same validator.
//
// The file is a few lines of text:
//   vorbek partial package 1
//   address <the package address>
//   validator <ETag or date, as the server sent it>
//   size <bytes>
// Anything else is no record. Written under a temporary name and moved into place. Pure
// functions and worker-thread file operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loader/update/run_path.h"

struct PartialRecord {
  std::string address;
  std::string validator;
  uint64_t size = 0;
};

std::string FormatPartialRecord(const PartialRecord& record);
// nullopt for text that is not exactly a record (also: an empty validator, a size of 0, a line
// break inside a value).
std::optional<PartialRecord> ParsePartialRecord(std::string_view text);

bool WritePartialRecord(plat::IPlatform& platform, const RunPath& path, const PartialRecord& record);
// nullopt when the file is missing, larger than a record can be, or not a record.
std::optional<PartialRecord> ReadPartialRecord(plat::IPlatform& platform, const RunPath& path);
