// Starting host programs detached: no shell, own session, never waited for, no zombie.
// Thread-safe; everything is prepared before fork, so only async-signal-safe calls run in the
// child.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::posix {

// Runs args[0] (a host path) with the argument vector args, in a new session, through a
// double fork: the grandchild is re-parented away from us and the middle process is reaped
// here. Inherited descriptors above stderr are closed. True when the exec succeeded.
bool SpawnDetached(const std::vector<std::string>& args);

// An executable regular file at this host path.
bool IsExecutableFile(const std::string& host);

// The host path of `name` in the directories of $PATH (or `name` itself when it holds a
// "/"); empty when none is an executable file.
std::string FindProgramInPath(std::string_view name);

// The directories of $PATH in order (an empty entry means the current directory).
std::vector<std::string> PathDirectories();

}  // namespace plat::posix
