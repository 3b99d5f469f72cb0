// Splitting a Windows command line the way CreateProcessA does when it has no application name.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace plat::posix {

struct SplitCommandLine {
  std::string program;  // the first token without its quotes (ANSI)
  std::string tail;     // everything after the blanks that follow it, byte for byte
};

// Leading blanks are skipped. A token starting with '"' runs to the next '"' (or the end of the
// line); otherwise it runs to the first blank. Blanks are spaces and tabs.
SplitCommandLine Split(std::string_view commandLine);

// The name without a trailing ".exe" (any case); unchanged when it has none.
std::string WithoutExeSuffix(std::string_view name);

}  // namespace plat::posix
