// The login watcher's pure core: recognising the portal's login address and taking the user id
// and key out of its query.
//
// Everything here is a pure function of its arguments (plus the process's ANSI code page, read
// through platform/text.h); nothing touches a window, a file or a process. The fore dialog
// (login_fore_dialog.h) calls it from the browser's events on the user-interface thread; the
// functions themselves are thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/login_result.h"
#include "launcher/portal_pages.h"

// Splits text at every occurrence of separator. Pieces may be empty; n separators give n + 1
// pieces. An empty text gives an empty list (not one empty piece).
std::vector<std::u16string> SplitString(std::u16string_view text, char16_t separator);

// Decodes one query value byte by byte: "+" becomes a blank, "%" with two hexadecimal digits
// becomes that byte, every other byte is copied. A "%" that is not followed by two hexadecimal
// digits (also at the end of the text) is copied as it stands and the bytes after it are decoded
// normally. Never reads past the end of s.
std::string UrlDecode(std::string_view s);

// Fills result from the query of url (everything after the first "?", or the whole url when it
// has none). strUserId: the first "userid" item's value, URL-decoded, in the ANSI code page,
// converted to UTF-16. strKey: the whole query with every "=" replaced by "-", not decoded
// (taken through the ANSI code page and back). An empty item or an item without "=" makes the
// extraction fail with both fields empty. Returns true when both fields are non-empty.
bool ParseLoginUrl(std::u16string_view url, LoginResult* result);

// The parts of an absolute http or https address that decide where it was served from.
struct UrlOrigin {
  std::u16string scheme;  // "http" or "https", lower case
  std::u16string host;    // lower case, brackets of an IPv6 literal kept
  int port = 0;           // the explicit port, or the scheme's default (80, 443)
  bool explicitPort = false;
};

// Splits an absolute http/https address into its origin. False for any other scheme, for a
// missing or empty host, and for a port that is not a number in 1..65535. User information
// before an "@" in the authority is skipped, so "http://portal@other/" names the host "other".
bool ParseUrlOrigin(std::u16string_view url, UrlOrigin* origin);

// True when url is an http or https address served by the portal's web host hostPort
// ("host" or "host:port", the form of PortalPages::strWebHost). Host names compare without
// regard to case. With a port in hostPort the address must use exactly that port; without one
// it must use the default port of its own scheme (80 for http, 443 for https).
bool IsOnPortalWebHost(std::u16string_view url, std::u16string_view hostPort);

// True when url contains the login marker (case-sensitive, anywhere in the text) and is an
// address of the portal's web host: the address that ends the launcher's login page.
bool IsLoginAddress(std::u16string_view url, const PortalPages& pages);

// What CheckLoginUrl has to do for one address the browser reports.
enum class LoginUrlVerdict {
  kNone,         // no marker, or the marker on another host: nothing happens
  kCloseOnly,    // the login address, but no usable result: close the windows, start nothing
  kStartLoader,  // the login address with a user id and key: close the windows, start the loader
};

// The decision of CheckLoginUrl for url: the marker (case-sensitive, anywhere in the text) on
// an address of the portal's web host. For a login address, result is filled by ParseLoginUrl.
LoginUrlVerdict EvaluateLoginUrl(std::u16string_view url, const PortalPages& pages,
                                 LoginResult* result);
