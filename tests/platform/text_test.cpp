#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace {

struct RoundTrip {
  unsigned codePage;
  std::u16string wide;
  std::string bytes;  // the same text in the code page
};

TEST(CodePages, RoundTripsBetweenWideAndCodePage) {
  const RoundTrip cases[] = {
      {936, u"中文", "\xD6\xD0\xCE\xC4"},
      {936, u"更新失败, code 7", "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC, code 7"},
      {936, u"€é", "\x80\xA8\xA6"},
      {65001, u"中文é", "\xE4\xB8\xAD\xE6\x96\x87\xC3\xA9"},
      {65001, u"\U0001F600", "\xF0\x9F\x98\x80"},
      {1252, u"caf\u00E9", "caf\xE9"},
      {936, u"", ""},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(plat::WideToCodePage(c.codePage, c.wide), c.bytes);
    EXPECT_EQ(plat::CodePageToWide(c.codePage, c.bytes), c.wide);
  }
}

TEST(CodePages, UnrepresentableCharactersBecomeQuestionMarks) {
  struct Case {
    unsigned codePage;
    std::u16string wide;
    std::string expected;
  };
  const Case cases[] = {
      {936, u"a\U0001F600b", "a?b"},            // a surrogate pair is one character
      {936, u"\u0E01\u0E02x", "??x"},           // Thai is not in GBK
      {936, std::u16string(1, u'\xD800') + u"z", "?z"},  // lone surrogate
      {1252, u"\u4E2D\u6587", "??"},
      {65001, std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"},  // UTF-8 gets U+FFFD instead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(plat::WideToCodePage(c.codePage, c.wide), c.expected);
  }
}

TEST(CodePages, UndecodableBytesBecomeReplacementCharacters) {
  struct Case {
    unsigned codePage;
    std::string bytes;
    std::u16string expected;
  };
  const Case cases[] = {
      {936, "a\xFF" "b", u"a\uFFFDb"},
      {936, "x\xD6", u"x\uFFFD"},                     // lead byte cut off at the end
      {65001, "\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong "/"
      {65001, "\xE4\xB8", u"\uFFFD"},                 // truncated sequence
      {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {65001, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(plat::CodePageToWide(c.codePage, c.bytes), c.expected);
  }
}

TEST(CodePages, AnsiIsGbkByDefaultAndLongTextsSurvive) {
  // The test runs without VORBEK_ACP.
  ASSERT_EQ(plat::AnsiCodePage(), plat::kCodePageGbk);
  EXPECT_EQ(plat::AnsiToUtf8("\xD6\xD0\xCE\xC4"), "中文");
  EXPECT_EQ(plat::Utf8ToAnsi("游戏 \U0001F600"), plat::WideToCodePage(936, u"游戏 ") + "?");
  // Longer than iconv's working buffer, with a character cut off at the very end.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "\xD6\xD0";
  std::u16string wide = plat::AnsiToWide(bytes + "\xD6");
  ASSERT_EQ(wide.size(), 3001u);
  EXPECT_EQ(wide.back(), u'\uFFFD');
  EXPECT_EQ(plat::WideToAnsi(wide.substr(0, 3000)), bytes);
}


// The code page is read once per process, so each setting runs in a fresh copy of this test
// program; the copy runs only the test below, which is skipped in ordinary runs.
TEST(CodePages, VorbekAcpChoosesTheAnsiCodePage) {
  struct Case {
    const char* value;
    unsigned expected;
  };
  const Case cases[] = {{"65001", 65001}, {"1252", 1252}, {"936", 936}, {"bogus", 936}, {"99999", 936}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("VORBEK_ACP", c.value, 1);
      setenv("VORBEK_TEST_EXPECTED_ACP", std::to_string(c.expected).c_str(), 1);
      execl("/proc/self/exe", "platform_tests", "--gtest_filter=AnsiCodePageChild.*",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(AnsiCodePageChild, MatchesTheEnvironment) {
  const char* expected = std::getenv("VORBEK_TEST_EXPECTED_ACP");
  if (expected == nullptr) GTEST_SKIP() << "run by CodePages.VorbekAcpChoosesTheAnsiCodePage";
  const unsigned codePage = static_cast<unsigned>(std::stoul(expected));
  EXPECT_EQ(plat::AnsiCodePage(), codePage);
  EXPECT_EQ(plat::AnsiToWide(plat::WideToCodePage(codePage, u"caf\u00E9")), u"caf\u00E9");
  EXPECT_EQ(plat::WideToAnsi(u"\u4E2D"), plat::WideToCodePage(codePage, u"\u4E2D"));
}

}  // namespace
