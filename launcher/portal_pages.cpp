#include "launcher/portal_pages.h"

#include <cstddef>

#include "launcher/host_port.h"
#include "launcher/login_url.h"

namespace {

bool IsHostChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'.' || c == u'_';
}

std::u16string_view OrDefault(std::u16string_view value, std::u16string_view fallback,
                              bool valid) {
  return valid ? value : fallback;
}

}  // namespace

bool IsValidHostPort(std::u16string_view hostPort) {
  HostPort parts;
  if (!SplitHostPort(hostPort, &parts)) return false;
  if (parts.hasPort && ParsePort(parts.port) < 0) return false;
  if (parts.host.size() >= 2 && parts.host.front() == u'[') {
    // An IPv6 literal: hex digits, colons and dots between the brackets, at least one.
    const std::u16string_view literal = parts.host.substr(1, parts.host.size() - 2);
    if (literal.empty()) return false;
    for (char16_t c : literal) {
      bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
      if (!hex && c != u':' && c != u'.') return false;
    }
    return true;
  }
  if (parts.host.empty()) return false;
  for (char16_t c : parts.host) {
    if (!IsHostChar(c)) return false;
  }
  return true;
}

bool IsValidGroupUrl(std::u16string_view url) {
  for (char16_t c : url) {
    if (c <= u' ' || c == 0x7F) return false;
  }
  UrlOrigin origin;
  return ParseUrlOrigin(url, &origin) && origin.scheme == u"https";
}

PortalPages MakePortalPages(std::u16string_view webHost, std::u16string_view gameHost,
                            std::u16string_view groupUrl) {
  const std::u16string web(OrDefault(webHost, kDefaultWebHost, IsValidHostPort(webHost)));
  const std::u16string game(OrDefault(gameHost, kDefaultGameHost, IsValidHostPort(gameHost)));
  PortalPages pages;
  pages.m_strWebHost = web;
  pages.m_strLoginUrl = u"http://" + web + u"/games/plimo/dlq/";
  pages.m_strLoginMarker = u"plimo/login";
  pages.m_strHomeUrl = u"http://" + game + u"/games/plimo/";
  pages.m_strGuideUrl = u"http://" + game + u"/games/plimo/raid/";
  pages.m_strServiceUrl = u"http://" + web + u"/kf/";
  pages.m_strGroupUrl = std::u16string(OrDefault(groupUrl, kDefaultGroupUrl, IsValidGroupUrl(groupUrl)));
  pages.m_strPid = u"ZEXA_";
  return pages;
}

PortalPages LoadPortalPages(plat::IPlatform& platform) {
  const std::u16string dir = plat::ModuleDirectoryW(platform);
  if (dir.empty()) return MakePortalPages(u"", u"", u"");
  const std::u16string ini = dir + u"\\setting.ini";
  auto read = [&](std::u16string_view key) {
    return platform.GetPrivateProfileStringW(u"portal", key, u"", ini);
  };
  return MakePortalPages(read(u"web_host"), read(u"game_host"), read(u"group_url"));
}
