// File operations on host paths with Windows rules (read-only = no write bit at all, checked
// here because root ignores permissions). The POSIX backend maps Windows paths first and
// calls these. An empty host path (an unmappable Windows path) makes every operation fail.
// Thread-safe; no state.
#pragma once

#include <cstdint>
#include <string>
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
struct HostEntry {
  std::string name;          // UTF-8
  bool isDirectory = false;  // also for a link to a directory, as Windows reports it
  bool isLink = false;       // a symbolic link (a reparse point on Windows)
};
// Every entry in NTFS order: "." and ".." first, then by name without case (name_case.h),
// whatever order the host file system keeps.
bool ListHostDirectory(const std::string& host, std::vector<HostEntry>* entries);
// Flushes everything written to the file system that holds host (syncfs). False on failure,
// including an earlier write that the file system could not complete.
bool FlushHostFileSystem(const std::string& host);

}  // namespace plat::posix
