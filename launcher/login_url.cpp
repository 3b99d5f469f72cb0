#include "launcher/login_url.h"

#include <map>

#include "launcher/host_port.h"
#include "platform/text.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace

std::vector<std::u16string> SplitString(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(separator, start);
    if (pos == std::u16string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string UrlDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool ParseLoginUrl(std::u16string_view url, LoginResult* result) {
  result->strUserId.clear();
  result->strKey.clear();

  const size_t question = url.find(u'?');
  const std::u16string_view query = question == std::u16string_view::npos ? url : url.substr(question + 1);

  // Name and value bytes in the ANSI code page, compared byte-wise; the first item of a name wins.
  std::map<std::string, std::string> items;
  for (const std::u16string& item : SplitString(query, u'&')) {
    const std::vector<std::u16string> pieces = SplitString(item, u'=');
    if (pieces.size() < 2) return false;
    items.emplace(plat::WideToAnsi(pieces[0]), UrlDecode(plat::WideToAnsi(pieces[1])));
  }

  auto userId = items.find("userid");
  if (userId != items.end()) result->strUserId = plat::AnsiToWide(userId->second);

  std::string key = plat::WideToAnsi(query);
  for (char& c : key) {
    if (c == '=') c = '-';
  }
  result->strKey = plat::AnsiToWide(key);

  return !result->strUserId.empty() && !result->strKey.empty();
}

bool ParseUrlOrigin(std::u16string_view url, UrlOrigin* origin) {
  const size_t colon = url.find(u':');
  if (colon == std::u16string_view::npos) return false;
  const std::u16string scheme = AsciiLower(url.substr(0, colon));
  if (scheme != u"http" && scheme != u"https") return false;
  std::u16string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != u"//") return false;
  rest.remove_prefix(2);

  // The browser ends the authority at "/", "?", "#" and also "\" for these schemes.
  const size_t end = rest.find_first_of(u"/?#\\");
  std::u16string_view authority = rest.substr(0, end);
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) authority.remove_prefix(at + 1);

  HostPort parts;
  if (!SplitHostPort(authority, &parts) || parts.host.empty()) return false;

  const int defaultPort = scheme == u"http" ? 80 : 443;
  int portNumber = defaultPort;
  // "host:" with nothing after the colon means the default port, as in the browser.
  const bool explicitPort = parts.hasPort && !parts.port.empty();
  if (explicitPort) {
    portNumber = ParsePort(parts.port);
    if (portNumber < 0) return false;
  }
  origin->scheme = scheme;
  origin->host = AsciiLower(parts.host);
  origin->port = portNumber;
  origin->explicitPort = explicitPort;
  return true;
}

bool IsOnPortalWebHost(std::u16string_view url, std::u16string_view hostPort) {
  UrlOrigin origin;
  if (!ParseUrlOrigin(url, &origin)) return false;
  HostPort parts;
  if (!SplitHostPort(hostPort, &parts) || parts.host.empty()) return false;
  if (origin.host != AsciiLower(parts.host)) return false;
  if (parts.hasPort) return origin.port == ParsePort(parts.port);
  return origin.port == (origin.scheme == u"http" ? 80 : 443);
}

bool IsLoginAddress(std::u16string_view url, const PortalPages& pages) {
  if (pages.m_strLoginMarker.empty() || url.find(pages.m_strLoginMarker) == std::u16string_view::npos) {
    return false;
  }
  // Only the portal itself may hand over a login: a link, redirect or frame elsewhere must not
  // make us start the loader with credentials of its choosing.
  return IsOnPortalWebHost(url, pages.m_strWebHost);
}

LoginUrlVerdict EvaluateLoginUrl(std::u16string_view url, const PortalPages& pages,
                                 LoginResult* result) {
  if (!IsLoginAddress(url, pages)) return LoginUrlVerdict::kNone;
  return ParseLoginUrl(url, result) ? LoginUrlVerdict::kStartLoader : LoginUrlVerdict::kCloseOnly;
}
