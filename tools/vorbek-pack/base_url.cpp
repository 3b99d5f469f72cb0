#include "tools/vorbek-pack/base_url.h"

#include <cctype>

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 3986 characters that may stand as they are in a path (besides "%XX" escapes).
bool IsPathChar(char c) {
  if (IsAsciiAlnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':                                    // unreserved
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*':     // sub-delims
    case '+': case ',': case ';': case '=':
    case ':': case '@': case '/':
      return true;
    default:
      return false;
  }
}

// Characters no part of the address may hold, encoded or not: false with the reason.
bool Refused(char c, std::string* error) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7f) {
    *error = "the address holds a control character";
    return true;
  }
  if (c == '\\') {
    *error = "the address holds a backslash: write / between folders";
    return true;
  }
  if (c == '?' || c == '#') {
    *error = std::string("the address holds \"") + c +
             "\": it must name a folder, since the package names are appended to it";
    return true;
  }
  return false;
}

// Percent-encodes what a path cannot hold; false with a message for what cannot be encoded.
bool EncodePath(const std::string& in, std::string* out, std::string* error) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (Refused(c, error)) return false;
    if (c == '%' && i + 2 < in.size() && IsHex(in[i + 1]) && IsHex(in[i + 2])) {
      *out += in.substr(i, 3);  // an escape already
      i += 2;
      continue;
    }
    if (IsPathChar(c)) {
      *out += c;
      continue;
    }
    *out += '%';
    *out += kHex[u >> 4];
    *out += kHex[u & 15];
  }
  return true;
}

bool CheckHost(const std::string& host, std::string* error) {
  if (host.empty()) {
    *error = "the address names no host";
    return false;
  }
  if (host.front() == '[') {  // an IPv6 literal
    if (host.back() != ']' || host.size() < 3) {
      *error = "the address's host " + host + " is not a bracketed IPv6 address";
      return false;
    }
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (!IsHex(c) && c != ':' && c != '.') {
        *error = "the address's host " + host + " is not a bracketed IPv6 address";
        return false;
      }
    }
    return true;
  }
  for (char c : host) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      *error = "the host " + host + " is not ASCII: write it in its ASCII (xn--) form";
      return false;
    }
    if (!IsAsciiAlnum(c) && c != '-' && c != '.') {
      *error = "the host " + host + " holds a character a host name cannot hold";
      return false;
    }
  }
  return true;
}

bool CheckPort(const std::string& port, std::string* error) {
  bool ok = !port.empty() && port.size() <= 5;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') ok = false;
    else value = value * 10 + (c - '0');
  }
  if (!ok || value < 1 || value > 65535) {
    *error = "the address's port \"" + port + "\" is not a number from 1 to 65535";
    return false;
  }
  return true;
}

}  // namespace

bool NormalizeBaseUrl(const std::string& given, std::string* url, std::string* error) {
  std::string scheme;
  for (const char* s : {"http://", "https://"}) {
    const std::string prefix = s;
    if (given.size() >= prefix.size()) {
      std::string head = given.substr(0, prefix.size());
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (head == prefix) scheme = prefix;
    }
  }
  if (scheme.empty()) {
    *error = "the address must begin with http:// or https:// (the loader fetches nothing else)";
    return false;
  }
  const std::string rest = given.substr(scheme.size());
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string("/") : rest.substr(slash);

  std::string out = scheme;
  std::string hostPort = authority;
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    // A user name (and password) before the host: kept, encoded like a path.
    std::string user;
    if (!EncodePath(authority.substr(0, at), &user, error)) return false;
    for (char c : user) {
      if (c == '/' || c == '@') {
        *error = "the address's user part cannot hold / or @";
        return false;
      }
    }
    out += user + "@";
    hostPort = authority.substr(at + 1);
  }
  for (char c : hostPort) {
    if (Refused(c, error)) return false;
  }
  std::string host = hostPort, port;
  const size_t close = hostPort.rfind(']');
  const size_t colon = hostPort.rfind(':');
  if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
    if (!CheckPort(port, error)) return false;
  }
  if (!CheckHost(host, error)) return false;
  out += host;
  if (!port.empty()) out += ":" + port;

  std::string encodedPath;
  if (!EncodePath(path, &encodedPath, error)) return false;
  if (encodedPath.back() != '/') encodedPath += '/';
  out += encodedPath;
  *url = out;
  return true;
}
