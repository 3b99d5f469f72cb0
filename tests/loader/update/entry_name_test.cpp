// Entry names: which ones stay below the output directory, and how they split.
#include "loader/update/entry_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SplitEntryNameTest, Table) {
  struct Case {
    std::u16string name;
    bool ok;
    std::vector<std::u16string> parts;
  };
  const Case cases[] = {
      {u"version.xml", true, {u"version.xml"}},
      {u"vorbek_Data/Managed/a.dll", true, {u"vorbek_Data", u"Managed", u"a.dll"}},
      {u"vorbek_Data\\Managed\\a.dll", true, {u"vorbek_Data", u"Managed", u"a.dll"}},
      {u"dir/", true, {u"dir"}},
      {u"a//b/./c", true, {u"a", u"b", u"c"}},
      {u"...", true, {u"..."}},
      {u"a/..b/c..", true, {u"a", u"..b", u"c.."}},
      {u"ab:c", true, {u"ab:c"}},  // a colon after the second character is no drive
      {u"\u4e2d\u6587/\u6587\u4ef6.txt", true, {u"\u4e2d\u6587", u"\u6587\u4ef6.txt"}},
      {u"", true, {}},
      {u"..", false, {}},
      {u"../x", false, {}},
      {u"..\\x", false, {}},
      {u"a/../b", false, {}},
      {u"a\\b\\..", false, {}},
      {u"/etc/passwd", false, {}},
      {u"\\windows\\x", false, {}},
      {u"C:x.txt", false, {}},
      {u"c:\\x.txt", false, {}},
      {u"Z:/x", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> parts = {u"stale"};
    EXPECT_EQ(SplitEntryName(c.name, &parts), c.ok) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(parts, c.parts) << std::string(c.name.begin(), c.name.end());
  }
}

TEST(SplitEntryNameTest, JoinPrefixes) {
  const std::vector<std::u16string> parts = {u"a", u"b", u"c"};
  EXPECT_EQ(JoinComponents(parts, 0), u"");
  EXPECT_EQ(JoinComponents(parts, 2), u"a\\b");
  EXPECT_EQ(JoinComponents(parts, 9), u"a\\b\\c");
}

}  // namespace
