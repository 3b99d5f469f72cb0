// SHA-256 of a byte stream, computed on a thread of its own while the producer goes on.
//
// The producer fills buffers that this object owns and hands each one over whole; the hashing
// thread digests them in order and gives them back. A download writes a full buffer to its file
// and then submits that same buffer, so the bytes are neither copied again nor read back from
// the disk, and the transfer waits for the hash only when every buffer is still queued.
//
// Threads: one producer thread calls every public member; the hashing thread is internal and
// ends in FinishHex or the destructor. When no thread can be started the digest is computed
// inside Submit instead (same result, no overlap). Never throws.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/sha256.h"
#include "platform/files.h"

class BackgroundSha256 {
 public:
  static constexpr size_t kDefaultBufferBytes = 1024 * 1024;
  static constexpr size_t kDefaultBufferCount = 3;

  explicit BackgroundSha256(size_t bufferBytes = kDefaultBufferBytes,
                            size_t bufferCount = kDefaultBufferCount);
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  // The buffer to fill next (BufferBytes() long); another one after each Submit.
  char* Buffer() { return buffers_[current_].get(); }
  size_t BufferBytes() const { return bufferBytes_; }
  // Hands the first `used` bytes of Buffer() to the hashing thread (used <= BufferBytes());
  // waits while every other buffer is still queued.
  void Submit(size_t used);
  // Copies bytes in through the buffers.
  void Feed(const void* data, size_t size);
  // Feeds an open file from its current position to its end, e.g. the part of a download
  // already on disk before the transfer resumes behind it. False on a read error (what was
  // read before it has been fed).
  bool FeedFile(plat::File& file);
  uint64_t BytesSubmitted() const { return submitted_; }
  // Waits until every submitted byte is digested and returns the digest (64 lowercase hex
  // digits); empty on a library failure or when called twice. Nothing may be submitted after.
  std::string FinishHex();

 private:
  void HashLoop();
  void StopThread();

  const size_t bufferBytes_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  size_t current_ = 0;  // the producer's buffer
  uint64_t submitted_ = 0;
  bool finished_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<size_t, size_t>> queued_;  // (buffer, used), in stream order
  std::vector<size_t> free_;
  bool closing_ = false;

  Sha256 sha_;  // the hashing thread's while it runs; the producer's otherwise
  std::thread thread_;
};
