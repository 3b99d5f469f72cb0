/*
 * Tests the steps that turn a login address into the data the loader is started with: splitting a
 * query on '&', percent-decoding, pulling the user id and the key out of the query, and checking
 * that an address lies on the configured web host. EvaluateLoginUrl combines the host check, the
 * marker and the parse into one verdict. Each test walks a table of cases, many of them malformed,
 * and text is compared as UTF-8 so that failures print readable strings.
 */
#include "launcher/login_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

std::string Utf8(const std::u16string& s) { return plat::WideToUtf8(s); }

// Empty text gives no pieces at all, not one empty piece; otherwise n separators give n + 1
// pieces, empty ones kept, e.g. "a&&b" has two and gives "a", "" and "b". Only the given separator
// splits, so '=' stays inside a piece.
TEST(SplitString, PiecesAreOneMoreThanSeparators) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"&", {u"", u""}},
      {u"a&b", {u"a", u"b"}},
      {u"a&&b", {u"a", u"", u"b"}},
      {u"a&", {u"a", u""}},
      {u"&a", {u"", u"a"}},
      {u"a=b=c", {u"a=b=c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitString(c.text, u'&'), c.pieces) << Utf8(c.text);
}

// An escape is '%' and two hex digits of either case; anything short of that keeps the '%' as text
// and goes on from the next character, so in "%%41" the first '%' stays and "%41" becomes 'A'. '+'
// is a blank everywhere, even after a stray '%', and %00 gives a real zero byte that does not end
// the result.
TEST(UrlDecode, DecodesPlusAndEscapesAndKeepsBrokenEscapes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"a+b", "a b"},
      {"%41%62", "Ab"},
      {"%2B%2b", "++"},
      {"%e4%B8%ad", "\xE4\xB8\xAD"},
      {std::string("%00x", 4), std::string("\0x", 2)},
      {"%", "%"},
      {"%4", "%4"},
      {"a%2", "a%2"},
      {"%g1", "%g1"},
      {"%4g", "%4g"},
      {"%%41", "%A"},
      {"100%", "100%"},
      {"%+", "% "},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

TEST(UrlDecode, StopsAtTheEndOfTheViewEvenWhenDigitsFollowInMemory) {
  // The bytes after the view would complete the escape; they must not be read.
  const char buffer[] = "ab%41";
  EXPECT_EQ(UrlDecode(std::string_view(buffer, 3)), "ab%");
  // Four bytes end after "%4": one digit is not an escape, so both characters are kept as text.
  EXPECT_EQ(UrlDecode(std::string_view(buffer, 4)), "ab%4");
}

// The query starts after the first '?', or is the whole address when there is none, and '#' is
// plain text. Every item must hold an '=', otherwise the call fails with both fields empty. The
// key is the raw query with '=' turned into '-', nothing decoded; the user id is the decoded value
// of the first "userid" item up to any second '=', and must not be empty, though the key is still
// filled then.
TEST(ParseLoginUrl, ExtractsUserIdAndKeyFromTheQuery) {
  const struct {
    const char* name;
    std::u16string url;
    bool ok;
    std::u16string userId;
    std::u16string key;
  } cases[] = {
      {"plain", u"http://w/games/plimo/login?userid=abc&token=xyz", true, u"abc",
       u"userid-abc&token-xyz"},
      {"first userid wins", u"http://w/plimo/login?userid=first&userid=second&t=1", true,
       u"first", u"userid-first&userid-second&t-1"},
      {"plus and escapes decoded in id only", u"http://w/plimo/login?userid=a+b%41%2C&s=%7E+", true,
       u"a bA,", u"userid-a+b%41%2C&s-%7E+"},
      {"second equals ignored in value", u"http://w/plimo/login?userid=a=b&x=1", true, u"a",
       u"userid-a-b&x-1"},
      {"only userid", u"http://w/plimo/login?userid=u", true, u"u", u"userid-u"},
      {"first question mark starts the query", u"http://w/plimo/login?userid=a?b&c=d?e", true,
       u"a?b", u"userid-a?b&c-d?e"},
      {"fragment stays in the last value", u"http://w/plimo/login?x=1&userid=z#top", true,
       u"z#top", u"x-1&userid-z#top"},
      {"broken escape kept", u"http://w/plimo/login?userid=100%&k=%zz", true, u"100%",
       u"userid-100%&k-%zz"},
      {"no question mark, no equals", u"http://w/plimo/login", false, u"", u""},
      {"no question mark, whole url is the query", u"userid=a&k=b", true, u"a", u"userid-a&k-b"},
      {"trailing ampersand", u"http://w/plimo/login?userid=a&k=b&", false, u"", u""},
      {"double ampersand", u"http://w/plimo/login?userid=a&&k=b", false, u"", u""},
      {"item without equals", u"http://w/plimo/login?userid=a&flag", false, u"", u""},
      {"empty query", u"http://w/plimo/login?", false, u"", u""},
      {"empty userid", u"http://w/plimo/login?userid=&k=b", false, u"", u"userid-&k-b"},
      {"no userid", u"http://w/plimo/login?uid=a&k=b", false, u"", u"uid-a&k-b"},
      {"name is case-sensitive", u"http://w/plimo/login?UserId=a&k=b", false, u"", u"UserId-a&k-b"},
  };
  for (const auto& c : cases) {
    // Seeded with stale text so the table shows that every call, failing ones too, writes both
    // fields.
    LoginResult result{u"stale", u"stale"};
    EXPECT_EQ(ParseLoginUrl(c.url, &result), c.ok) << c.name;
    EXPECT_EQ(Utf8(result.strUserId), Utf8(c.userId)) << c.name;
    EXPECT_EQ(Utf8(result.strKey), Utf8(c.key)) << c.name;
  }
}

// The user id's decoded bytes are read through the ANSI code page, not as UTF-8, while the key
// keeps its escapes; with another code page these expectations would not hold, hence the skip.
TEST(ParseLoginUrl, DecodedUserIdIsReadInTheAnsiCodePage) {
  if (plat::AnsiCodePage() != plat::kCodePageGbk) GTEST_SKIP() << "needs the GBK code page";
  LoginResult result;
  // "%C4%E3" is 你 in GBK; the same escapes read as UTF-8 would be invalid.
  ASSERT_TRUE(ParseLoginUrl(u"http://w/plimo/login?userid=%C4%E3%BA%C3&k=1", &result));
  EXPECT_EQ(Utf8(result.strUserId), "你好");
  EXPECT_EQ(Utf8(result.strKey), "userid-%C4%E3%BA%C3&k-1");
  // A UTF-8 escaped id is taken as if it were GBK text: not the original characters.
  ASSERT_TRUE(ParseLoginUrl(u"http://w/plimo/login?userid=%E4%BD%A0&k=1", &result));
  // Only inequality is checked; what these bytes become in GBK is not pinned down.
  EXPECT_NE(Utf8(result.strUserId), "你");
  // Characters of the address itself pass through the code page unchanged when it has them.
  ASSERT_TRUE(ParseLoginUrl(u"http://w/plimo/login?userid=张三&k=值", &result));
  EXPECT_EQ(Utf8(result.strUserId), "张三");
  EXPECT_EQ(Utf8(result.strKey), "userid-张三&k-值");
}

// Only http and https followed by "//" count, and the host and port right after that are compared
// with webHost without letter case. An empty port or the scheme's default (80, 443) is the same as
// none, a leading zero is ignored, and a port webHost names must be present. User info ending in
// '@' is skipped, but a host later in the path or query, a backslash before '@', a longer or
// shorter name or another name for the same machine never match; an empty webHost matches nothing.
TEST(UrlOrigin, OnlyThePortalsOwnWebHostCounts) {
  const struct {
    std::u16string url;
    std::u16string webHost;
    bool onPortal;
  } cases[] = {
      {u"http://www.zorvane.com/games/plimo/login?userid=a", u"www.zorvane.com", true},
      {u"https://www.zorvane.com/plimo/login", u"www.zorvane.com", true},
      {u"HTTP://WWW.Zorvane.COM/plimo/login", u"www.zorvane.com", true},
      {u"http://www.zorvane.com:80/plimo/login", u"www.zorvane.com", true},
      {u"https://www.zorvane.com:443/plimo/login", u"www.zorvane.com", true},
      {u"http://www.zorvane.com:/plimo/login", u"www.zorvane.com", true},
      {u"http://www.zorvane.com:443/plimo/login", u"www.zorvane.com", false},
      {u"http://www.zorvane.com:8080/plimo/login", u"www.zorvane.com", false},
      {u"http://evil.example/plimo/login?userid=a", u"www.zorvane.com", false},
      {u"http://www.zorvane.com.evil.example/plimo/login", u"www.zorvane.com", false},
      {u"http://zorvane.com/plimo/login", u"www.zorvane.com", false},
      {u"http://www.zorvane.com@evil.example/plimo/login", u"www.zorvane.com", false},
      {u"http://evil.example\\@www.zorvane.com/plimo/login", u"www.zorvane.com", false},
      {u"http://evil.example/?next=http://www.zorvane.com/plimo/login", u"www.zorvane.com", false},
      {u"ftp://www.zorvane.com/plimo/login", u"www.zorvane.com", false},
      {u"file:///www.zorvane.com/plimo/login", u"www.zorvane.com", false},
      {u"javascript:'//www.zorvane.com/plimo/login'", u"www.zorvane.com", false},
      {u"about:blank#plimo/login", u"www.zorvane.com", false},
      {u"http:www.zorvane.com/plimo/login", u"www.zorvane.com", false},
      {u"http://user:pw@www.zorvane.com/plimo/login", u"www.zorvane.com", true},
      {u"http://127.0.0.1:8123/plimo/login", u"127.0.0.1:8123", true},
      {u"http://127.0.0.1/plimo/login", u"127.0.0.1:8123", false},
      {u"http://127.0.0.1:8124/plimo/login", u"127.0.0.1:8123", false},
      {u"http://localhost:8123/plimo/login", u"127.0.0.1:8123", false},
      {u"http://127.0.0.1:08123/plimo/login", u"127.0.0.1:8123", true},
      {u"http://127.0.0.1:99999/plimo/login", u"127.0.0.1:8123", false},
      {u"http://[::1]:8123/plimo/login", u"[::1]:8123", true},
      {u"http://[::1]/plimo/login", u"[::1]:8123", false},
      {u"http://www.zorvane.com/plimo/login", u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOnPortalWebHost(c.url, c.webHost), c.onPortal) << Utf8(c.url) << " on " << Utf8(c.webHost);
  }
}

// An address off the web host, or without the marker "plimo/login" anywhere in it (letter case
// counts), is kNone; with the marker and a query ParseLoginUrl accepts it is kStartLoader with the
// user id; with the marker and a failing query it is kCloseOnly with no user id. The marker may
// sit in the query, as in "from=plimo/login".
TEST(EvaluateLoginUrl, MarkerOnThePortalDecidesWhatHappens) {
  const PortalPages pages = MakePortalPages(u"127.0.0.1:8123", u"", u"");
  const struct {
    std::u16string url;
    LoginUrlVerdict verdict;
    std::u16string userId;
  } cases[] = {
      {u"http://127.0.0.1:8123/games/plimo/dlq/", LoginUrlVerdict::kNone, u""},
      {u"http://127.0.0.1:8123/games/plimo/login?userid=7&k=x", LoginUrlVerdict::kStartLoader, u"7"},
      {u"http://127.0.0.1:8123/games/PLIMO/LOGIN?userid=7&k=x", LoginUrlVerdict::kNone, u""},
      {u"http://127.0.0.1:8123/other?from=plimo/login&userid=8", LoginUrlVerdict::kStartLoader, u"8"},
      {u"http://127.0.0.1:8123/games/plimo/login", LoginUrlVerdict::kCloseOnly, u""},
      {u"http://127.0.0.1:8123/games/plimo/login?userid=&k=x", LoginUrlVerdict::kCloseOnly, u""},
      {u"http://127.0.0.1:8123/games/plimo/login?userid=7&", LoginUrlVerdict::kCloseOnly, u""},
      {u"http://127.0.0.2:8123/games/plimo/login?userid=7&k=x", LoginUrlVerdict::kNone, u""},
      {u"http://127.0.0.1:8124/games/plimo/login?userid=7&k=x", LoginUrlVerdict::kNone, u""},
  };
  for (const auto& c : cases) {
    LoginResult result;
    EXPECT_EQ(EvaluateLoginUrl(c.url, pages, &result), c.verdict) << Utf8(c.url);
    EXPECT_EQ(Utf8(result.strUserId), Utf8(c.userId)) << Utf8(c.url);
  }
}

}  // namespace
