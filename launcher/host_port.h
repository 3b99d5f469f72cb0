// "host" and "host:port" texts: the one reading of them that the portal settings and the login
// watcher share. Pure functions, thread-safe.
#pragma once

#include <string_view>

// A "host", "host:port" or "[v6 literal]:port" text split in its parts.
struct HostPort {
  std::u16string_view host;  // an IPv6 literal keeps its brackets
  std::u16string_view port;  // the text after the colon (may be empty)
  bool hasPort = false;      // a colon follows the host
};

// Splits at the first colon (after the closing bracket of an IPv6 literal). False when a
// bracket is not closed or something other than ":port" follows it.
bool SplitHostPort(std::u16string_view text, HostPort* parts);

// Port digits as a number: 1..65535, or -1 for anything else (empty, signs, too long, 0).
int ParsePort(std::u16string_view digits);
