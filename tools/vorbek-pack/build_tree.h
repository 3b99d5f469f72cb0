// A game build directory on the operator's machine, read as the list of what a package
// carries: every regular file and every directory below it, with its path relative to the
// build directory ("/" separators, UTF-8), its size, its Unix mode and its MD5 digest.
// Single-threaded; no state beyond the returned values.
#pragma once

#include <atomic>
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
  int64_t newestMtime = 0;         // the latest mtime of any entry (0 for an empty build)
  uint64_t fileBytes = 0;          // sum of the file sizes
};

// Lets a long read be watched and stopped from another thread. Both members may be null.
struct ReadControl {
  std::atomic<uint64_t>* bytesDone = nullptr;  // increased by every byte digested
  const std::atomic<bool>* cancel = nullptr;   // true: stop at the next block with an error
};

// Lists the build directory (names, kinds, sizes, modes, times; no digests yet). Symbolic
// links, devices, sockets, and names that are not UTF-8 or not valid Windows file names
// (containing \ : * ? " < > | or control characters, ending with a dot or a blank, or naming a
// Windows device such as CON or nul.txt) are refused, and so are two names that differ only in
// letter case in one folder (they would collide on the player's file system). Returns false with a message naming the offending path;
// nothing is written.
bool ListBuildTree(const std::string& hostDir, BuildTree* tree, std::string* error);

// Fills the digest of every file of a listed tree. False with a message when a file cannot be
// read, or "interrupted" when control->cancel became true.
bool DigestBuildTree(BuildTree* tree, const ReadControl& control, std::string* error);

// ListBuildTree and DigestBuildTree in one call.
bool ReadBuildTree(const std::string& hostDir, BuildTree* tree, std::string* error);

// True when name (one path component) is UTF-8 and can be a Windows file name (device names
// such as "AUX" or "lpt1.dll" cannot).
bool IsValidWindowsName(const std::string& name);

// Looks up an entry by relative path; null when absent.
const BuildEntry* FindEntry(const BuildTree& tree, const std::string& relPath);
