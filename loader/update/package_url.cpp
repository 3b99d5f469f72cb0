// Package address formats from the settings, expanded by hand: the settings text is never
// used as a printf format, so a stray "%s" or "%n" in it cannot read or write memory.

#include <cstddef>
#include <cstdint>
#include <string>

#include "loader/update/download_client.h"

namespace {

// Longest address the loader accepts (its buffer holds 128 bytes with the terminator).
constexpr size_t kMaxUrlLength = 127;
constexpr int kMaxConversions = 2;

// Width of the value a length modifier asks for. The version code is one 32-bit number; a
// conversion with a narrower type shows it cut to that type, a 64-bit one shows it widened (sign
// extended), as converting the value to the conversion's type would. "l", "z", "t" and "I" are
// 32 bits, as on the loader's Windows.
enum class Length { Char, Short, Int, LongLong };

struct Conversion {
  bool leftAlign = false;  // '-'
  bool plus = false;       // '+'
  bool space = false;      // ' '
  bool zeroPad = false;    // '0'
  bool alternate = false;  // '#'
  size_t width = 0;
  bool hasPrecision = false;
  size_t precision = 0;
  Length length = Length::Int;
  char type = 'd';  // d i u o x X
};

// Reads a run of decimal digits; false when the number exceeds the longest address (such a
// field could only produce an address that is refused anyway).
bool ReadNumber(const std::string& format, size_t* i, size_t* value) {
  *value = 0;
  while (*i < format.size() && format[*i] >= '0' && format[*i] <= '9') {
    *value = *value * 10 + static_cast<size_t>(format[*i] - '0');
    if (*value > kMaxUrlLength) return false;
    ++*i;
  }
  return true;
}

bool StartsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The length modifier at *i, if any; *i moves past it.
Length ReadLength(const std::string& format, size_t* i) {
  static const struct {
    const char* text;
    Length length;
  } kModifiers[] = {
      // Longer spellings first, so "ll" is not read as "l" and "I64" not as "I".
      {"hh", Length::Char}, {"ll", Length::LongLong}, {"I64", Length::LongLong}, {"I32", Length::Int},
      {"h", Length::Short}, {"l", Length::Int},       {"j", Length::LongLong},   {"z", Length::Int},
      {"t", Length::Int},   {"I", Length::Int},
  };
  for (const auto& m : kModifiers) {
    if (StartsWith(format, *i, m.text)) {
      *i += std::char_traits<char>::length(m.text);
      return m.length;
    }
  }
  return Length::Int;
}

// Parses one conversion after its '%'; *i ends after the conversion letter. False for anything
// but flags, width, precision, a length modifier and an integer conversion (no '*', no
// positional forms, no other conversion letter).
bool ParseConversion(const std::string& format, size_t* i, Conversion* c) {
  for (; *i < format.size(); ++*i) {
    char f = format[*i];
    if (f == '-') c->leftAlign = true;
    else if (f == '+') c->plus = true;
    else if (f == ' ') c->space = true;
    else if (f == '0') c->zeroPad = true;
    else if (f == '#') c->alternate = true;
    else break;
  }
  if (!ReadNumber(format, i, &c->width)) return false;
  if (*i < format.size() && format[*i] == '.') {
    ++*i;
    c->hasPrecision = true;
    if (!ReadNumber(format, i, &c->precision)) return false;
  }
  c->length = ReadLength(format, i);
  if (*i >= format.size()) return false;
  const char type = format[*i];
  if (std::char_traits<char>::find("diuoxX", 6, type) == nullptr) return false;
  c->type = type;
  ++*i;
  return true;
}

// The value as the conversion's own type: cut to its width, then read as signed or unsigned;
// negative tells the sign of a signed conversion, the magnitude is returned.
uint64_t Magnitude(const Conversion& c, int32_t value, bool* negative) {
  const bool isSigned = c.type == 'd' || c.type == 'i';
  int64_t wide = value;
  switch (c.length) {
    case Length::Char:
      wide = isSigned ? int64_t{static_cast<signed char>(value)} : int64_t{static_cast<unsigned char>(value)};
      break;
    case Length::Short:
      wide = isSigned ? int64_t{static_cast<int16_t>(value)} : int64_t{static_cast<uint16_t>(value)};
      break;
    case Length::Int:
      wide = isSigned ? int64_t{value} : int64_t{static_cast<uint32_t>(value)};
      break;
    case Length::LongLong:
      if (!isSigned) {
        *negative = false;
        return static_cast<uint64_t>(int64_t{value});  // -1 reads as 2^64 - 1
      }
      break;
  }
  *negative = wide < 0;
  // In 64 bits, so that the magnitude of INT32_MIN is representable.
  return static_cast<uint64_t>(*negative ? -wide : wide);
}

// The text printf would produce for this conversion of the version code.
std::string Render(const Conversion& c, int32_t value) {
  const bool isSigned = c.type == 'd' || c.type == 'i';
  bool negative = false;
  uint64_t magnitude = Magnitude(c, value, &negative);
  const bool zero = magnitude == 0;
  const unsigned base = c.type == 'o' ? 8 : (c.type == 'x' || c.type == 'X') ? 16 : 10;
  const char* digitsOf = c.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  // Precision 0 with the value 0 prints no digit at all.
  if (!zero || !c.hasPrecision || c.precision != 0) {
    do {
      digits.insert(digits.begin(), digitsOf[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
  }
  if (c.hasPrecision && digits.size() < c.precision) digits.insert(0, c.precision - digits.size(), '0');
  // '#': octal always starts with a 0; hexadecimal other than zero gets its 0x or 0X.
  if (c.alternate && c.type == 'o' && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");

  // The sign of a signed conversion, or the 0x / 0X of '#' for a hexadecimal one other than 0.
  const char* prefix = "";
  if (negative) prefix = "-";
  else if (isSigned && c.plus) prefix = "+";
  else if (isSigned && c.space) prefix = " ";
  else if (c.alternate && !zero && c.type == 'x') prefix = "0x";
  else if (c.alternate && !zero && c.type == 'X') prefix = "0X";

  std::string out;
  const size_t length = std::char_traits<char>::length(prefix) + digits.size();
  const size_t pad = length < c.width ? c.width - length : 0;
  // '0' pads between sign (or 0x) and digits, but not when a precision is given or '-' is set.
  const bool zeros = c.zeroPad && !c.hasPrecision && !c.leftAlign;
  if (!c.leftAlign && !zeros) out.append(pad, ' ');
  out.append(prefix);
  if (zeros) out.append(pad, '0');
  out.append(digits);
  if (c.leftAlign) out.append(pad, ' ');
  return out;
}

}  // namespace

bool FormatPackageUrl(const std::string& format, int32_t versionCode, std::string* url) {
  std::string out;
  int conversions = 0;
  for (size_t i = 0; i < format.size();) {
    char ch = format[i];
    if (ch != '%') {
      out.push_back(ch);
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i += 2;
    } else {
      ++i;
      Conversion c;
      if (!ParseConversion(format, &i, &c)) return false;
      if (++conversions > kMaxConversions) return false;
      out += Render(c, versionCode);
    }
    if (out.size() > kMaxUrlLength) return false;
  }
  *url = std::move(out);
  return true;
}
