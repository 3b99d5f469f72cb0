// A game build directory on the operator's machine, read as the list of what a package
// carries: every regular file and every directory below it, with its path relative to the
// build directory ("/" separators, UTF-8), its size, its Unix mode and its MD5 digest.
// Single-threaded; no state beyond the returned values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BuildEntry {
  std::string relPath;  // "vorbek_Data/Managed/UnityEngine.dll"; no leading or trailing "/"
  std::string hostPath;
  bool isDirectory = false;
  uint64_t size = 0;
  uint32_t mode = 0;      // permission bits only (07777)
  int64_t mtime = 0;      // seconds since the epoch
  std::string digest;     // MD5 of the content (files only)
};

struct BuildTree {
  std::string root;                // host path of the build directory
  std::vector<BuildEntry> entries; // sorted by relPath (byte order), directories included
};

// Reads the build directory. Symbolic links, devices, sockets, and names that are not UTF-8 or
// not valid Windows file names (containing \ : * ? " < > | or control characters, or ending
// with a dot or a blank) are refused, and so are two names that differ only in letter case in
// one folder (they would collide on the player's file system). Returns false with a message naming the
// offending path; nothing is written.
bool ReadBuildTree(const std::string& hostDir, BuildTree* tree, std::string* error);

// True when name (one path component) is UTF-8 and can be a Windows file name.
bool IsValidWindowsName(const std::string& name);

// Looks up an entry by relative path; null when absent.
const BuildEntry* FindEntry(const BuildTree& tree, const std::string& relPath);
