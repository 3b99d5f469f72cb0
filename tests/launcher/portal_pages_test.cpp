/*
 * Tests how the portal's page addresses are built from a web host, a game host and a group link:
 * directly through MakePortalPages, and from setting.ini beside the launcher through
 * LoadPortalPages. Each of the three values falls back to its own default when it is empty or
 * would change the meaning of the address, without affecting the other two. The login marker and
 * the PID stay the same whatever the input.
 */
#include "launcher/portal_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_platform.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Utf8(const std::u16string& s) { return plat::WideToUtf8(s); }

// Built from kDefaultGroupUrl itself, so the tables follow that default instead of spelling it
// out.
const std::string kDefaultGroup = Utf8(std::u16string(kDefaultGroupUrl));

// Login and service pages hang off the web host, home and guide off the game host, the guide being
// home plus "raid/"; an accepted host is kept as given, letter case, brackets and port included. A
// host with a path, '?', a blank or '@', an empty name, or port 0 or 99999 is refused, and so is a
// group link unless it is https without blanks.
TEST(PortalPages, ConfiguredValuesOrProductionDefaults) {
  const struct {
    std::u16string web, game, group;
    std::string login, home, guide, service, groupUrl, webHost;
  } cases[] = {
      {u"", u"", u"", "http://www.zorvane.com/games/plimo/dlq/", "http://game.zorvane.com/games/plimo/",
       "http://game.zorvane.com/games/plimo/raid/", "http://www.zorvane.com/kf/", kDefaultGroup,
       "www.zorvane.com"},
      {u"127.0.0.1:8123", u"localhost:9", u"https://chat.example/join?g=1&x=2",
       "http://127.0.0.1:8123/games/plimo/dlq/", "http://localhost:9/games/plimo/",
       "http://localhost:9/games/plimo/raid/", "http://127.0.0.1:8123/kf/",
       "https://chat.example/join?g=1&x=2", "127.0.0.1:8123"},
      {u"[::1]:80", u"Portal-2.example", u"", "http://[::1]:80/games/plimo/dlq/",
       "http://Portal-2.example/games/plimo/", "http://Portal-2.example/games/plimo/raid/",
       "http://[::1]:80/kf/", kDefaultGroup, "[::1]:80"},
      // Values that would change the meaning of the address fall back to the defaults.
      {u"evil.example/x?", u"a b", u"http://chat.example/join", "http://www.zorvane.com/games/plimo/dlq/",
       "http://game.zorvane.com/games/plimo/", "http://game.zorvane.com/games/plimo/raid/",
       "http://www.zorvane.com/kf/", kDefaultGroup, "www.zorvane.com"},
      {u"user@evil.example", u"host:0", u"javascript:alert(1)", "http://www.zorvane.com/games/plimo/dlq/",
       "http://game.zorvane.com/games/plimo/", "http://game.zorvane.com/games/plimo/raid/",
       "http://www.zorvane.com/kf/", kDefaultGroup, "www.zorvane.com"},
      {u"host:99999", u":80", u"https://chat.example/a b", "http://www.zorvane.com/games/plimo/dlq/",
       "http://game.zorvane.com/games/plimo/", "http://game.zorvane.com/games/plimo/raid/",
       "http://www.zorvane.com/kf/", kDefaultGroup, "www.zorvane.com"},
  };
  for (const auto& c : cases) {
    const PortalPages p = MakePortalPages(c.web, c.game, c.group);
    const std::string what = Utf8(c.web) + " / " + Utf8(c.game) + " / " + Utf8(c.group);
    EXPECT_EQ(Utf8(p.m_strLoginUrl), c.login) << what;
    EXPECT_EQ(Utf8(p.m_strHomeUrl), c.home) << what;
    EXPECT_EQ(Utf8(p.m_strGuideUrl), c.guide) << what;
    EXPECT_EQ(Utf8(p.m_strServiceUrl), c.service) << what;
    EXPECT_EQ(Utf8(p.m_strGroupUrl), c.groupUrl) << what;
    EXPECT_EQ(Utf8(p.m_strWebHost), c.webHost) << what;
    EXPECT_EQ(Utf8(p.m_strLoginMarker), "plimo/login");
    EXPECT_EQ(Utf8(p.m_strPid), "ZEXA_");
  }
}

// The launcher reads [portal] of setting.ini in its own directory, wherever it was started from.
TEST(PortalPages, ReadFromSettingIniBesideTheLauncher) {
  // The section name matches without letter case, blanks around keys and values are trimmed,
  // double quotes around a value are dropped, and CRLF and LF line ends both work. Keys of other
  // sections never count, and a refused web host falls back while the game host beside it is still
  // used.
  const struct {
    const char* name;
    const char* ini;  // nullptr: no file
    std::string login, service, home, group;
  } cases[] = {
      {"no file", nullptr, "http://www.zorvane.com/games/plimo/dlq/", "http://www.zorvane.com/kf/",
       "http://game.zorvane.com/games/plimo/", kDefaultGroup},
      {"other section only", "[vorbek]\r\nweb_host=127.0.0.1:1\r\n", "http://www.zorvane.com/games/plimo/dlq/",
       "http://www.zorvane.com/kf/", "http://game.zorvane.com/games/plimo/", kDefaultGroup},
      {"all keys", "[vorbek]\r\nversion_url=x\r\n[Portal]\r\n web_host = 127.0.0.1:8123 \r\ngame_host=games.test\r\n"
                   "group_url=\"https://chat.example/i?k=1\"\r\n",
       "http://127.0.0.1:8123/games/plimo/dlq/", "http://127.0.0.1:8123/kf/", "http://games.test/games/plimo/",
       "https://chat.example/i?k=1"},
      {"bad host ignored", "[portal]\nweb_host=a.test/../b\ngame_host=g.test\n",
       "http://www.zorvane.com/games/plimo/dlq/", "http://www.zorvane.com/kf/", "http://g.test/games/plimo/",
       kDefaultGroup},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.ini) {
      ASSERT_TRUE(WriteHostFile(dir.Sub("setting.ini"), c.ini));
    }
    // Only the launcher's own path points into the temporary folder; LoadPortalPages looks for
    // setting.ini in that path's folder, and the launcher file itself is never created.
    plat::MachineConfig config = plat::MachineConfig::FromEnvironment();
    config.moduleHostPath = dir.Sub("vesk_pc_lancher");
    plat::PosixPlatform machine(config);
    const PortalPages p = LoadPortalPages(machine);
    EXPECT_EQ(Utf8(p.m_strLoginUrl), c.login) << c.name;
    EXPECT_EQ(Utf8(p.m_strServiceUrl), c.service) << c.name;
    EXPECT_EQ(Utf8(p.m_strHomeUrl), c.home) << c.name;
    EXPECT_EQ(Utf8(p.m_strGroupUrl), c.group) << c.name;
  }
}

}  // namespace
