// Package address formats from the settings, expanded by hand: the settings text is never
// used as a printf format, so a stray "%s" or "%n" in it cannot read or write memory.

#include <cstddef>
#include <string>

#include "loader/update/download_client.h"

namespace {

// Longest address the loader accepts (its buffer holds 128 bytes with the terminator).
constexpr size_t kMaxUrlLength = 127;
constexpr int kMaxConversions = 2;

struct Conversion {
  bool leftAlign = false;  // '-'
  bool plus = false;       // '+'
  bool space = false;      // ' '
  bool zeroPad = false;    // '0'
  size_t width = 0;
  bool hasPrecision = false;
  size_t precision = 0;
  char type = 'd';  // 'd', 'i' or 'u'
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

// Parses one conversion after its '%'; *i ends after the conversion letter. False for anything
// but flags, width, precision and d/i/u (no '*', no length modifiers, no positional forms).
bool ParseConversion(const std::string& format, size_t* i, Conversion* c) {
  for (; *i < format.size(); ++*i) {
    char f = format[*i];
    if (f == '-') c->leftAlign = true;
    else if (f == '+') c->plus = true;
    else if (f == ' ') c->space = true;
    else if (f == '0') c->zeroPad = true;
    else if (f == '#') continue;  // no alternate form for decimal conversions
    else break;
  }
  if (!ReadNumber(format, i, &c->width)) return false;
  if (*i < format.size() && format[*i] == '.') {
    ++*i;
    c->hasPrecision = true;
    if (!ReadNumber(format, i, &c->precision)) return false;
  }
  if (*i >= format.size()) return false;
  char type = format[*i];
  if (type != 'd' && type != 'i' && type != 'u') return false;
  c->type = type;
  ++*i;
  return true;
}

// The text printf would produce for this conversion of a 32-bit int.
std::string Render(const Conversion& c, int32_t value) {
  bool isSigned = c.type != 'u';
  bool negative = isSigned && value < 0;
  // In 64 bits, so that the magnitude of INT32_MIN is representable.
  int64_t wide = isSigned ? int64_t{value} : int64_t{static_cast<uint32_t>(value)};
  uint64_t magnitude = static_cast<uint64_t>(negative ? -wide : wide);
  std::string digits;
  // Precision 0 with the value 0 prints no digit at all.
  if (magnitude != 0 || !c.hasPrecision || c.precision != 0) {
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
      magnitude /= 10;
    } while (magnitude != 0);
  }
  if (c.hasPrecision && digits.size() < c.precision) digits.insert(0, c.precision - digits.size(), '0');

  std::string sign;
  if (negative) sign = "-";
  else if (isSigned && c.plus) sign = "+";
  else if (isSigned && c.space) sign = " ";

  size_t length = sign.size() + digits.size();
  if (length >= c.width) return sign + digits;
  size_t pad = c.width - length;
  if (c.leftAlign) return sign + digits + std::string(pad, ' ');
  // '0' pads between sign and digits, but not when a precision is given or '-' is set.
  if (c.zeroPad && !c.hasPrecision) return sign + std::string(pad, '0') + digits;
  return std::string(pad, ' ') + sign + digits;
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
