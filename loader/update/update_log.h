// update.log: the file in which the loader and vorbek-update keep one block of lines per update
// run, for players to send to support and for operators to read.
//
// Place: the application-data folder the platform gives (CSIDL_APPDATA; on Linux
// $XDG_DATA_HOME or ~/.local/share) + "\vorbekLoader\update.log", written through the wide
// path so any user name works. Text is UTF-8, one line per fact, "\n" line ends.
//
// Size: the file never grows past kUpdateLogMaxBytes. A block holds at most
// kUpdateLogBlockMaxBytes; when the file might not have room for one more block it is renamed to
// "update.log.1" (replacing the older one) before the block starts.
//
// A log that cannot be written (no application-data folder, a read-only or full disk, a file
// where the folder should be) is silently skipped: nothing about it changes a run.
//
// Threads: one object per run, used by one thread at a time. Two runs at once append their
// lines to the same file, each line in one write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

constexpr uint64_t kUpdateLogMaxBytes = 1024 * 1024;
constexpr uint64_t kUpdateLogBlockMaxBytes = 64 * 1024;

// The log file's Windows path in wide form; empty when the application-data folder cannot be
// obtained.
std::u16string UpdateLogPathW(plat::IPlatform& platform);

class UpdateLogFile {
 public:
  explicit UpdateLogFile(plat::IPlatform& platform) : platform_(platform) {}

  // Makes the folder, rotates the file when a whole block might not fit, opens it for
  // appending. False when the log cannot be written this run.
  bool Open();
  // Appends one line (the line end is added). False when it could not be written; the file is
  // then closed and later lines are dropped.
  bool Append(std::string_view line);
  void Close();

 private:
  plat::IPlatform& platform_;
  plat::File file_;
};
