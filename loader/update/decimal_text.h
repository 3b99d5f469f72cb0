// Numbers written as plain decimal text (manifest elements, HTTP headers, the partial-package
// record): one strict reading for all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Strict unsigned decimal: 1 to 20 digits that fit 64 bits, nothing else (no sign, no blank).
std::optional<uint64_t> ParseDecimal(std::string_view text);
