// The address of the server folder as the operator gives it (--base-url), turned into the text
// the setting lines are built from. Pure.
#pragma once

#include <string>

// http:// or https://, a host of ASCII letters, digits, "-" and "." (or a bracketed IPv6
// address), an optional port 1..65535, an optional path. In the path (and a user name before
// "@"), a character an address cannot hold as it is (a blank, a non-ASCII byte, one of
// " < > ^ ` { | }) is percent-encoded, and so is a "%" that does not start a %XX escape; an
// existing %XX escape is kept. Refused with a message: another or no scheme, no host, a host
// that is not ASCII (write it in its xn-- form), a bad port, a "?" or "#" (the package names
// are appended to the address), a backslash, or a control character. The result ends with "/".
bool NormalizeBaseUrl(const std::string& given, std::string* url, std::string* error);
