// Package address formats from setting.ini: integer conversions (with flags, width, precision
// and a length modifier) and "%%" only, at most two, results of at most 127 characters.
// Anything else is refused and leaves the output alone.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "loader/update/download_client.h"

namespace {

struct FormatCase {
  std::string format;
  int32_t version;
  bool ok;
  std::string url;  // expected when ok
};

TEST(PackageUrlTest, FormatTable) {
  const std::string x126(126, 'x');
  const std::vector<FormatCase> cases = {
      {"http://h/pkg/%d/vesk_%d.7z", 37, true, "http://h/pkg/37/vesk_37.7z"},
      {"http://h/full.7z", 37, true, "http://h/full.7z"},
      {"http://h/%i-%u.7z", -1, true, "http://h/-1-4294967295.7z"},
      {"http://h/100%%/%d", 3, true, "http://h/100%/3"},
      {"%%%%", 3, true, "%%"},
      {"%05d", 42, true, "00042"},
      {"%-5d|", 42, true, "42   |"},
      {"%+d", 42, true, "+42"},
      {"% d", 42, true, " 42"},
      {"% +d", 42, true, "+42"},
      {"%+u", 42, true, "42"},
      {"%.3d", 7, true, "007"},
      {"%8.3d", 7, true, "     007"},
      {"%08.3d", 7, true, "     007"},
      {"%-08d|", 42, true, "42      |"},
      {"% 05d", -42, true, "-0042"},
      {"%-+6d|", -42, true, "-42   |"},
      {"%.0d|", 0, true, "|"},
      {"%.d", 5, true, "5"},
      {"%#d", 5, true, "5"},
      {"%010u", -1, true, "4294967295"},
      {"%d", INT_MIN, true, "-2147483648"},
      {x126 + "%d", 1, true, x126 + "1"},  // 127 characters: the longest allowed
      {x126 + "%d", 10, false, ""},        // 128 characters
      {"%128d", 1, false, ""},
      {"%d", 0, true, "0"},
      {"", 5, true, ""},
      {"%s", 5, false, ""},
      {"http://h/%d/%s", 5, false, ""},
      // Every integer conversion, with its length modifier: the version code as that type.
      {"http://h/v%ld/%lu.7z", 37, true, "http://h/v37/37.7z"},
      {"%x|%X", 255, true, "ff|FF"},
      {"%o|%#o", 255, true, "377|0377"},
      {"%#x|%#X", 255, true, "0xff|0XFF"},
      {"%#x|%#o", 0, true, "0|0"},
      {"%#.0o", 0, true, "0"},
      {"%08x", 48879, true, "0000beef"},
      {"%#010x", 48879, true, "0x0000beef"},
      {"%-#8x|", 48879, true, "0xbeef  |"},
      {"%.6X", 48879, true, "00BEEF"},
      {"%+x % o", 8, true, "8 10"},           // signs belong to signed conversions only
      {"%x", -1, true, "ffffffff"},
      {"%lx", -1, true, "ffffffff"},          // long is 32 bits on the loader's Windows
      {"%llx", -1, true, "ffffffffffffffff"},
      {"%llu", -1, true, "18446744073709551615"},
      {"%lld|%jd", -1, true, "-1|-1"},
      {"%I64u|%I32u", -2, true, "18446744073709551614|4294967294"},
      {"%Iu", -2, true, "4294967294"},
      {"%zu|%td", 7, true, "7|7"},
      {"%hd|%hu", 65537, true, "1|1"},
      {"%hd|%hu", 40000, true, "-25536|40000"},
      {"%hhd|%hhx", 300, true, "44|2c"},
      {"%hhd|%hhu", 255, true, "-1|255"},
      {"%5ld|%-5hu|", 42, true, "   42|42   |"},
      {"%05lld", 42, true, "00042"},
      {"%n", 5, false, ""},
      {"%p", 5, false, ""},
      {"%c", 5, false, ""},
      {"%Ld", 5, false, ""},                  // not an integer length
      {"%qd", 5, false, ""},
      {"%lf", 5, false, ""},
      {"%hs", 5, false, ""},
      {"%lld%lx%hd", 5, false, ""},           // a third conversion
      {"%*d", 5, false, ""},
      {"%.*d", 5, false, ""},
      {"%1$d", 5, false, ""},
      {"%d%d%d", 5, false, ""},            // a third conversion
      {"%d/%%/%d/%i", 5, false, ""},
      {"http://h/%", 5, false, ""},        // a lone '%' at the end
      {"%5", 5, false, ""},
      {"%-", 5, false, ""},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    std::string url = "untouched";
    EXPECT_EQ(FormatPackageUrl(c.format, c.version, &url), c.ok);
    EXPECT_EQ(url, c.ok ? c.url : "untouched");
  }
}

// Every combination of flags, width, precision, length and conversion against the C library's
// printf of the version code converted to the conversion's type (the 64-bit forms widened).
TEST(PackageUrlTest, AgreesWithPrintfForEveryIntegerConversion) {
  const char* const flags[] = {"", "-", "+", " ", "0", "#", "-#", "+0", "#0", " -"};
  const char* const widths[] = {"", "1", "12"};
  const char* const precisions[] = {"", ".", ".0", ".5"};
  const int32_t values[] = {0, 7, -7, 255, 40000, 65537, INT_MAX, INT_MIN};
  const char conversions[] = {'d', 'i', 'u', 'o', 'x', 'X'};
  struct Length {
    const char* ours;
    const char* printf;  // the C library's spelling of the same type
  };
  const Length lengths[] = {{"", ""}, {"hh", "hh"}, {"h", "h"}, {"l", ""}, {"ll", "ll"}, {"I64", "ll"}};
  for (const char* flag : flags) {
    for (const char* width : widths) {
      for (const char* precision : precisions) {
        for (const Length& length : lengths) {
          for (char conversion : conversions) {
            const std::string form = std::string(flag) + width + precision;
            const std::string ours = "%" + form + length.ours + conversion;
            const std::string theirs = "%" + form + length.printf + conversion;
            for (int32_t value : values) {
              char expected[256];
              const bool wide = std::string(length.printf) == "ll";
              const bool isSigned = conversion == 'd' || conversion == 'i';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
              if (wide && isSigned) {
                std::snprintf(expected, sizeof expected, theirs.c_str(), static_cast<long long>(value));
              } else if (wide) {
                std::snprintf(expected, sizeof expected, theirs.c_str(), static_cast<unsigned long long>(value));
              } else {
                std::snprintf(expected, sizeof expected, theirs.c_str(), value);
              }
#pragma GCC diagnostic pop
              std::string url;
              ASSERT_TRUE(FormatPackageUrl(ours, value, &url)) << ours;
              EXPECT_EQ(url, expected) << ours << " of " << value;
            }
          }
        }
      }
    }
  }
}

}  // namespace
