// The write side of one download: the body goes through a buffer in front of the target file
// (few, large writes), optionally on to a background SHA-256 of the very same buffers, and may
// be held to a byte limit.
//
// Without a hasher the sink owns one buffer; with one it fills the hasher's buffers and hands
// each to it right after writing it, so hashing runs beside the transfer. A transfer resumed
// behind bytes already in the file gives their count as alreadyInFile (they count toward the
// limit); the caller feeds those bytes to the hasher first (BackgroundSha256::FeedFile).
// Worker thread only; the file and the hasher outlive the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>

#include "loader/update/background_sha256.h"
#include "platform/files.h"

class TransferSink {
 public:
  static constexpr size_t kBufferBytes = 1024 * 1024;

  // maxBytes 0: no limit.
  TransferSink(plat::File* file, BackgroundSha256* hasher, uint64_t maxBytes, uint64_t alreadyInFile = 0);

  // Takes the next piece of the body. False when a write failed or the piece would take the
  // body past the limit (nothing of it is taken then): the transfer must stop.
  bool Append(const char* data, size_t size);
  // Writes out what is buffered (and hands it to the hasher). False when a write failed, now
  // or before.
  bool Flush();

  // Body bytes taken so far, alreadyInFile included.
  uint64_t BodyBytes() const { return bodyBytes_; }
  bool OverLimit() const { return overLimit_; }
  bool WriteFailed() const { return writeFailed_; }
  // The OS error of the failed write.
  std::error_code WriteError() const { return writeError_; }

 private:
  // Records a failed write and its OS error.
  void Failed();
  char* Buffer() { return hasher_ ? hasher_->Buffer() : own_.get(); }
  size_t Capacity() const { return hasher_ ? hasher_->BufferBytes() : kBufferBytes; }

  plat::File* file_;
  BackgroundSha256* hasher_;
  std::unique_ptr<char[]> own_;
  size_t used_ = 0;
  uint64_t maxBytes_;
  uint64_t bodyBytes_;
  bool writeFailed_ = false;
  std::error_code writeError_;
  bool overLimit_ = false;
};
