// File operations on host paths with Windows rules (read-only = no write bit at all, checked
// here because root ignores permissions). The POSIX backend maps Windows paths first and
// calls these. An empty host path (an unmappable Windows path) makes every operation fail.
// Thread-safe; no state.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace plat::posix {

File OpenHostFile(const std::string& host, OpenMode mode);
bool HostFileSize(const std::string& host, uint64_t* size);
bool DeleteHostFile(const std::string& host);
bool CreateHostDirectory(const std::string& host);
bool HostPathExists(const std::string& host);
bool MoveHostFileReplace(const std::string& from, const std::string& to);
uint32_t HostFileAttributes(const std::string& host);
bool SetHostFileAttributes(const std::string& host, uint32_t attributes);
// Entries (UTF-8 name, is-directory) in the order readdir delivers them, "." and ".." included.
bool ListHostDirectory(const std::string& host, std::vector<std::pair<std::string, bool>>* entries);

}  // namespace plat::posix
