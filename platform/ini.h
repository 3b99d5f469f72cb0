// Initialization files (GetPrivateProfileStringA/W).
//
// Section and key names match case-insensitively; blanks around names and values are trimmed;
// a value in matching quotes loses them; lines starting with ";" are comments; the first
// matching section and key win. The value is cut to 259 characters (a 260-character buffer).
// A missing file, section or key gives the default. The narrow reader returns the file's
// bytes as ANSI text, the wide reader converts them from the ANSI code page; a UTF-16LE BOM
// makes the file UTF-16, a UTF-8 BOM makes it UTF-8, for both readers.
#pragma once

#include <string>
#include <string_view>

namespace plat {

constexpr size_t kIniValueMaxChars = 259;

class IIniFiles {
 public:
  virtual ~IIniFiles() = default;

  virtual std::string GetPrivateProfileStringA(std::string_view section, std::string_view key,
                                               std::string_view defaultValue,
                                               std::string_view iniPath) = 0;
  virtual std::u16string GetPrivateProfileStringW(std::u16string_view section,
                                                  std::u16string_view key,
                                                  std::u16string_view defaultValue,
                                                  std::u16string_view iniPath) = 0;
};

}  // namespace plat
