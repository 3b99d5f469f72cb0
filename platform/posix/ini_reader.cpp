// PosixPlatform's GetPrivateProfileStringA/W: read the file afresh, decode, look up, cut.
#include "platform/posix/host_files.h"
#include "platform/posix/ini_parser.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"

namespace plat {
namespace {

// Settings files are small; a runaway file is read up to this size only.
constexpr size_t kMaxIniBytes = 16u << 20;

std::optional<std::u16string> LookUp(const std::string& host, std::u16string_view section,
                                     std::u16string_view key) {
  File file = posix::OpenHostFile(host, OpenMode::Read);
  if (!file.IsOpen()) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  for (;;) {
    int64_t n = file.Read(buffer, sizeof(buffer));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() >= kMaxIniBytes) break;
  }
  return posix::FindIniValue(posix::DecodeIniText(bytes, AnsiCodePage()), section, key);
}

// At most 259 UTF-16 units, never half of a surrogate pair.
std::u16string CutWide(std::u16string text) {
  if (text.size() <= kIniValueMaxChars) return text;
  text.resize(kIniValueMaxChars);
  if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text;
}

// At most 259 bytes of ANSI text, never half of a double-byte character: the longest prefix of
// the wide text whose conversion fits.
std::string CutToAnsi(const std::u16string& wide) {
  std::string whole = WideToAnsi(wide);
  if (whole.size() <= kIniValueMaxChars) return whole;
  size_t low = 0;
  size_t high = wide.size();
  while (low < high) {
    size_t mid = (low + high + 1) / 2;
    if (WideToAnsi(std::u16string_view(wide).substr(0, mid)).size() <= kIniValueMaxChars) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  if (low > 0 && wide[low - 1] >= 0xD800 && wide[low - 1] <= 0xDBFF) --low;
  return WideToAnsi(std::u16string_view(wide).substr(0, low));
}

}  // namespace

std::string PosixPlatform::GetPrivateProfileStringA(std::string_view section, std::string_view key,
                                                    std::string_view defaultValue,
                                                    std::string_view iniPath) {
  std::optional<std::u16string> value = LookUp(Target(iniPath).host, AnsiToWide(section), AnsiToWide(key));
  if (!value) {
    std::string fallback(defaultValue.substr(0, kIniValueMaxChars));
    return fallback;
  }
  return CutToAnsi(*value);
}

std::u16string PosixPlatform::GetPrivateProfileStringW(std::u16string_view section,
                                                       std::u16string_view key,
                                                       std::u16string_view defaultValue,
                                                       std::u16string_view iniPath) {
  std::optional<std::u16string> value = LookUp(Target(iniPath).host, section, key);
  if (!value) return CutWide(std::u16string(defaultValue));
  return CutWide(std::move(*value));
}

}  // namespace plat
