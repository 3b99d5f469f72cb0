// What the real machine's description reads from the process environment.
#pragma once

#include <optional>
#include <string>

namespace plat::posix {

// $XDG_DATA_HOME when absolute, else $HOME (or the password database's home) + "/.local/share";
// nullopt when there is no home directory.
std::optional<std::string> DefaultAppDataHostDir();

}  // namespace plat::posix
