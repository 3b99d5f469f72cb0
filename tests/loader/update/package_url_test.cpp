// Package address formats from setting.ini: integer conversions and "%%" only, at most two,
// results of at most 127 characters. Anything else is refused and leaves the output alone.

#include <gtest/gtest.h>

#include <climits>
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
      {"%x", 5, false, ""},
      {"%n", 5, false, ""},
      {"%p", 5, false, ""},
      {"%c", 5, false, ""},
      {"%ld", 5, false, ""},
      {"%hd", 5, false, ""},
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

}  // namespace
