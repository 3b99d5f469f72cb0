#include "launcher/portal_pages.h"

#include <cstddef>

#include "launcher/login_url.h"

namespace {

bool IsHostChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'.' || c == u'_';
}

bool IsValidPort(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  int port = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    port = port * 10 + (c - u'0');
  }
  return port >= 1 && port <= 65535;
}

std::u16string_view OrDefault(std::u16string_view value, std::u16string_view fallback,
                              bool valid) {
  return valid ? value : fallback;
}

}  // namespace

bool IsValidHostPort(std::u16string_view hostPort) {
  std::u16string_view host = hostPort;
  std::u16string_view port;
  if (!hostPort.empty() && hostPort.front() == u'[') {
    size_t close = hostPort.find(u']');
    if (close == std::u16string_view::npos || close < 2) return false;
    for (char16_t c : hostPort.substr(1, close - 1)) {
      bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
      if (!hex && c != u':' && c != u'.') return false;
    }
    std::u16string_view rest = hostPort.substr(close + 1);
    if (rest.empty()) return true;
    return rest.front() == u':' && IsValidPort(rest.substr(1));
  }
  size_t colon = hostPort.find(u':');
  if (colon != std::u16string_view::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
    if (!IsValidPort(port)) return false;
  }
  if (host.empty()) return false;
  for (char16_t c : host) {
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

std::u16string LauncherDirectory(plat::ISystemInfo& system) {
  std::u16string module = system.GetModuleFileNameW();
  size_t slash = module.rfind(u'\\');
  if (slash == std::u16string::npos) return std::u16string();
  return module.substr(0, slash);
}

PortalPages LoadPortalPages(plat::IPlatform& platform) {
  const std::u16string dir = LauncherDirectory(platform);
  if (dir.empty()) return MakePortalPages(u"", u"", u"");
  const std::u16string ini = dir + u"\\setting.ini";
  auto read = [&](std::u16string_view key) {
    return platform.GetPrivateProfileStringW(u"portal", key, u"", ini);
  };
  return MakePortalPages(read(u"web_host"), read(u"game_host"), read(u"group_url"));
}
