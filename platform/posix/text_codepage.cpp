// Narrow/wide conversions: UTF-8 by hand, every other code page through iconv.
//
// Windows never fails these conversions: a character the target code page cannot hold becomes
// its default character "?", an undecodable input byte becomes U+FFFD. We do the same, so no
// caller ever has to handle a conversion error.
#include <errno.h>
#include <iconv.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace plat {
namespace {

constexpr char16_t kReplacementChar = 0xFFFD;

// iconv's name for a Windows code page; empty when we know none.
std::string IconvName(unsigned codePage) {
  switch (codePage) {
    case 20127: return "ASCII";
    case 20936: return "GB2312";
    case 28591: case 28592: case 28593: case 28594: case 28595:
    case 28596: case 28597: case 28598: case 28599:
      return "ISO-8859-" + std::to_string(codePage - 28590);
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    default: break;
  }
  if (codePage == 0 || codePage > 65535) return {};
  return "CP" + std::to_string(codePage);
}

const char* WideIconvName() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// One iconv descriptor for the length of one conversion (descriptors are not thread-safe, so
// they are never shared).
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(to.empty() || from.empty() ? reinterpret_cast<iconv_t>(-1)
                                       : iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Runs iconv over the whole input. On an input sequence it cannot convert it appends
// `replacement` (already in the output encoding) and skips `skipBytes(rest, restSize)` bytes.
template <class SkipFn>
std::string RunIconv(const Converter& conv, const char* data, size_t size,
                     const std::string& replacement, SkipFn skipBytes) {
  std::string out;
  out.reserve(size * 2 + 8);
  char buffer[1024];
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    size_t rc = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ (unconvertible) or EINVAL (cut short at the end): replace and move on.
    out += replacement;
    size_t skip = skipBytes(in, inLeft);
    if (skip == 0 || skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state.
  char* outPtr = buffer;
  size_t outLeft = sizeof(buffer);
  iconv(conv.get(), nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  return out;
}

std::u16string BytesToWide(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

unsigned ReadAnsiCodePageFromEnvironment() {
  const char* value = std::getenv("VORBEK_ACP");
  if (value == nullptr || *value == '\0') return kCodePageGbk;
  char* end = nullptr;
  unsigned long cp = std::strtoul(value, &end, 10);
  if (*end != '\0' || cp == 0 || cp > 65535) return kCodePageGbk;
  if (cp == kCodePageUtf8) return kCodePageUtf8;
  Converter probe(WideIconvName(), IconvName(static_cast<unsigned>(cp)));
  return probe.ok() ? static_cast<unsigned>(cp) : kCodePageGbk;
}

}  // namespace

unsigned AnsiCodePage() {
  static const unsigned codePage = ReadAnsiCodePageFromEnvironment();
  return codePage;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // Decode one sequence; an ill-formed prefix becomes one U+FFFD (the maximal-subpart rule).
    size_t len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; minimum = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; minimum = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; minimum = 0x10000; }
    if (len == 0) {
      out += kReplacementChar;
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j < len && i + j < n; ++j) {
      unsigned char t = s[i + j];
      if ((t & 0xC0) != 0x80) break;
      char32_t next = (cp << 6) | (t & 0x3F);
      // Reject overlong forms, surrogates and values past U+10FFFF as early as possible.
      if (j == 1 && ((len == 3 && (next << 6) < minimum) || (len == 4 && (next << 12) < minimum) ||
                     (len == 3 && (next >> 5) == 0x1B) || (len == 4 && (next << 12) > 0x10FFFF))) {
        break;
      }
      cp = next;
    }
    if (j < len) {
      out += kReplacementChar;
      i += j;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementChar;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string CodePageToWide(unsigned codePage, std::string_view text) {
  if (codePage == kCodePageUtf8) return Utf8ToWide(text);
  if (text.empty()) return {};
  Converter conv(WideIconvName(), IconvName(codePage));
  std::u16string replacement(1, kReplacementChar);
  std::string replacementBytes(reinterpret_cast<const char*>(replacement.data()), 2);
  if (!conv.ok()) {
    // An unknown code page: keep ASCII, replace the rest.
    std::u16string out;
    for (unsigned char c : text) out += c < 0x80 ? static_cast<char16_t>(c) : kReplacementChar;
    return out;
  }
  return BytesToWide(RunIconv(conv, text.data(), text.size(), replacementBytes,
                              [](const char*, size_t) { return size_t{1}; }));
}

std::string WideToCodePage(unsigned codePage, std::u16string_view text) {
  if (codePage == kCodePageUtf8) return WideToUtf8(text);
  if (text.empty()) return {};
  Converter conv(IconvName(codePage), WideIconvName());
  if (!conv.ok()) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  // A character the code page lacks gives one "?", whether it is one UTF-16 unit or a
  // surrogate pair; a lone surrogate also gives "?".
  auto skipCharacter = [](const char* rest, size_t restSize) -> size_t {
    if (restSize >= 4) {
      char16_t units[2];
      std::memcpy(units, rest, 4);
      if (units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
        return 4;
      }
    }
    return 2;
  };
  return RunIconv(conv, reinterpret_cast<const char*>(text.data()), text.size() * 2, "?",
                  skipCharacter);
}

std::u16string AnsiToWide(std::string_view ansi) { return CodePageToWide(AnsiCodePage(), ansi); }
std::string WideToAnsi(std::u16string_view wide) { return WideToCodePage(AnsiCodePage(), wide); }

std::string AnsiToUtf8(std::string_view ansi) {
  if (AnsiCodePage() == kCodePageUtf8) return WideToUtf8(Utf8ToWide(ansi));
  return WideToUtf8(AnsiToWide(ansi));
}

std::string Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

}  // namespace plat
