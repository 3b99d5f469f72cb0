#include "launcher/login_url.h"

#include <map>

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

// Port digits to a number; -1 unless 1..65535.
int ParsePort(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 5) return -1;
  int port = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    port = port * 10 + (c - u'0');
  }
  return (port >= 1 && port <= 65535) ? port : -1;
}

// Splits "host" / "host:port" / "[v6]:port" into host and port text; false when malformed.
bool SplitHostPort(std::u16string_view hostPort, std::u16string_view* host,
                   std::u16string_view* port, bool* hasPort) {
  *hasPort = false;
  *port = {};
  if (!hostPort.empty() && hostPort.front() == u'[') {
    size_t close = hostPort.find(u']');
    if (close == std::u16string_view::npos) return false;
    *host = hostPort.substr(0, close + 1);
    std::u16string_view rest = hostPort.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != u':') return false;
    *port = rest.substr(1);
    *hasPort = true;
    return true;
  }
  size_t colon = hostPort.find(u':');
  *host = hostPort.substr(0, colon);
  if (colon != std::u16string_view::npos) {
    *port = hostPort.substr(colon + 1);
    *hasPort = true;
  }
  return true;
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

  std::u16string_view host, port;
  bool hasPort = false;
  if (!SplitHostPort(authority, &host, &port, &hasPort) || host.empty()) return false;

  const int defaultPort = scheme == u"http" ? 80 : 443;
  int portNumber = defaultPort;
  // "host:" with nothing after the colon means the default port, as in the browser.
  if (hasPort && !port.empty()) {
    portNumber = ParsePort(port);
    if (portNumber < 0) return false;
  }
  origin->scheme = scheme;
  origin->host = AsciiLower(host);
  origin->port = portNumber;
  origin->explicitPort = hasPort && !port.empty();
  return true;
}

bool IsOnPortalWebHost(std::u16string_view url, std::u16string_view hostPort) {
  UrlOrigin origin;
  if (!ParseUrlOrigin(url, &origin)) return false;
  std::u16string_view host, port;
  bool hasPort = false;
  if (!SplitHostPort(hostPort, &host, &port, &hasPort) || host.empty()) return false;
  if (origin.host != AsciiLower(host)) return false;
  if (hasPort) return origin.port == ParsePort(port);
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
