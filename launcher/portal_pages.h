// The launcher's table of portal addresses, login marker and platform tag.
//
// The hosts and the invitation link come from section [portal] of "setting.ini" beside the
// launcher:
//   web_host   host[:port] of the portal's web pages (login page, customer service)
//   game_host  host[:port] of the game's pages (home page, guides)
//   group_url  the whole https invitation link into the players' chat group
// A missing or unusable value gives the built-in production value. Schemes and paths are fixed.
// Texts are UTF-16. Built once on the user-interface thread; read-only afterwards.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

struct PortalPages {
  std::u16string m_strWebHost;      // host[:port] the login marker must be served from
  std::u16string m_strLoginUrl;     // http://<web_host>/games/plimo/dlq/
  std::u16string m_strLoginMarker;  // "plimo/login"
  std::u16string m_strHomeUrl;      // http://<game_host>/games/plimo/
  std::u16string m_strGuideUrl;     // http://<game_host>/games/plimo/raid/
  std::u16string m_strServiceUrl;   // http://<web_host>/kf/
  std::u16string m_strGroupUrl;     // group_url
  std::u16string m_strPid;          // "ZEXA_"
};

// Built-in production values.
inline constexpr std::u16string_view kDefaultWebHost = u"www.zorvane.com";
inline constexpr std::u16string_view kDefaultGameHost = u"game.zorvane.com";
inline constexpr std::u16string_view kDefaultGroupUrl = u"https://im.zorvane.com/group/join?g=zorvane-players";

// True for "host" or "host:port": a non-empty host of letters, digits, "-", "." and "_"
// (or a bracketed IPv6 literal), and an optional port 1..65535. Anything that would change the
// meaning of the address built around it ("/", "?", "#", "@", blanks, ...) is refused.
bool IsValidHostPort(std::u16string_view hostPort);

// True for an https address with a valid host and no blanks or control characters.
bool IsValidGroupUrl(std::u16string_view url);

// The table for the given configuration values; an empty or invalid value takes its default.
PortalPages MakePortalPages(std::u16string_view webHost, std::u16string_view gameHost,
                            std::u16string_view groupUrl);

// Reads [portal] of "<launcher directory>\setting.ini" and builds the table. A missing file or
// section gives the production table.
PortalPages LoadPortalPages(plat::IPlatform& platform);
