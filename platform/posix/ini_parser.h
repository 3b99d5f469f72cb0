// The lookup rules of GetPrivateProfileString over a file's text, decoded to UTF-16.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::posix {

// The file's bytes as UTF-16: a UTF-16LE BOM ("FF FE") or a UTF-8 BOM decide the encoding,
// otherwise the bytes are text in `ansiCodePage`. The BOM itself is dropped.
std::u16string DecodeIniText(std::string_view bytes, unsigned ansiCodePage);

// The value of `key` in the first section named `section` (names compared case-insensitively
// for ASCII letters, blanks around names and values trimmed, one pair of matching quotes
// removed, ";" lines are comments, the first matching key wins). nullopt when the section or
// the key is missing; an empty text when the key has no value.
std::optional<std::u16string> FindIniValue(std::u16string_view text, std::u16string_view section,
                                           std::u16string_view key);

}  // namespace plat::posix
