#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

std::string Utf16LeWithBom(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

struct IniCase {
  const char* name;
  std::string file;      // file bytes
  const char* section;
  const char* key;
  std::string narrow;    // expected narrow result (ANSI = GBK bytes)
  std::u16string wide;   // expected wide result
};

// Both readers look the key up with the default "dflt".
TEST(IniFiles, LookUpLikeGetPrivateProfileString) {
  const std::string gbkValue = plat::Utf8ToAnsi("D:\\游戏\\");
  const std::string long300(300, 'v');
  const std::u16string wide259(259, u'v');
  std::u16string chinese300;
  for (int i = 0; i < 300; ++i) chinese300 += u'游';
  const std::string chineseFile = "[vorbek]\napp_path=" + plat::WideToAnsi(chinese300) + "\n";

  const IniCase cases[] = {
      {"plain", "[vorbek]\nversion_url=http://h/v.xml\n", "vorbek", "version_url", "http://h/v.xml",
       u"http://h/v.xml"},
      {"section missing", "[other]\nversion_url=x\n", "vorbek", "version_url", "dflt", u"dflt"},
      {"key in another section", "[other]\nk=1\n[vorbek]\nj=2\n", "vorbek", "k", "dflt", u"dflt"},
      {"empty value is not the default", "[vorbek]\nk=\n", "vorbek", "k", "", u""},
      {"300 characters cut to 259", "[vorbek]\nk=" + long300 + "\n", "vorbek", "k", std::string(259, 'v'),
       wide259},
      {"double quotes", "[vorbek]\nk=\"  a b  \"\n", "vorbek", "k", "  a b  ", u"  a b  "},
      {"single quotes", "[vorbek]\nk='x'\n", "vorbek", "k", "x", u"x"},
      {"unmatched quotes stay", "[vorbek]\nk=\"x'\n", "vorbek", "k", "\"x'", u"\"x'"},
      {"lone quote stays", "[vorbek]\nk=\"\n", "vorbek", "k", "\"", u"\""},
      {"names ignore case", "[VorBek]\nKEY=v\n", "vorbek", "key", "v", u"v"},
      {"blanks trimmed", "  [ vorbek ]  \n\t k \t=  v w \t\n", "vorbek", "k", "v w", u"v w"},
      {"comment lines", "[vorbek]\n;k=commented\nk=v ; kept\n", "vorbek", "k", "v ; kept", u"v ; kept"},
      {"first key wins", "[vorbek]\nk=1\nk=2\n", "vorbek", "k", "1", u"1"},
      {"first section wins", "[vorbek]\na=1\n[vorbek]\nk=2\n", "vorbek", "k", "dflt", u"dflt"},
      {"CRLF lines", "[vorbek]\r\nk=v\r\nj=w\r\n", "vorbek", "k", "v", u"v"},
      {"line without equals ignored", "[vorbek]\nk\nk=v\n", "vorbek", "k", "v", u"v"},
      {"ANSI file", "[vorbek]\napp_path=" + gbkValue + "\n", "vorbek", "app_path", gbkValue, u"D:\\游戏\\"},
      {"UTF-16LE BOM", Utf16LeWithBom(u"[vorbek]\r\napp_path=D:\\游戏\\\r\n"), "vorbek", "app_path", gbkValue,
       u"D:\\游戏\\"},
      {"UTF-8 BOM", "\xEF\xBB\xBF[vorbek]\napp_path=D:\\游戏\\\n", "vorbek", "app_path", gbkValue,
       u"D:\\游戏\\"},
      // 259 wide characters; the narrow form holds 129 double-byte characters in 259 bytes.
      {"long Chinese value", chineseFile, "vorbek", "app_path", plat::WideToAnsi(chinese300.substr(0, 129)),
       chinese300.substr(0, 259)},
  };
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(machine.WriteFile("C:\\cfg\\test.ini", c.file));
    EXPECT_EQ(p.GetPrivateProfileStringA(c.section, c.key, "dflt", "C:\\cfg\\test.ini"), c.narrow);
    EXPECT_EQ(p.GetPrivateProfileStringW(plat::AnsiToWide(c.section), plat::AnsiToWide(c.key), u"dflt",
                                         u"C:\\cfg\\test.ini"),
              c.wide);
  }
}

TEST(IniFiles, MissingOrUnreadableFileGivesTheDefault) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  EXPECT_EQ(p.GetPrivateProfileStringA("vorbek", "k", "dflt", "C:\\none.ini"), "dflt");
  EXPECT_EQ(p.GetPrivateProfileStringW(u"vorbek", u"k", u"", u"Q:\\none.ini"), u"");
  ASSERT_TRUE(p.CreateDirectory("C:\\dir.ini"));
  EXPECT_EQ(p.GetPrivateProfileStringA("vorbek", "k", "dflt", "C:\\dir.ini"), "dflt");
}

}  // namespace
