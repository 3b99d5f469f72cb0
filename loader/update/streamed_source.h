// Unpacking a package while it downloads: the transfer appends to the partial file and says how
// far it got (ArrivalGate); the archive reader takes the package's head and end header from
// memory (fetched with range requests first) and everything else from the partial file, waiting
// for bytes that have not arrived yet.
//
// Threads: the transfer thread calls Arrived / Restarted / Finished; the unpacking thread (the
// update worker) reads through StreamedSource and calls Stop when it gives up. A wait ends when
// the bytes arrive or the transfer ends; the transfer's own time limits (the stall limit, the
// number of resumes) bound it, so no wait of the reader has a limit of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "loader/update/archive_source.h"

class ArrivalGate {
 public:
  // Transfer thread. Bytes [0, end) of the partial file are written and can be read.
  void Arrived(uint64_t end);
  // The partial file starts over from its first byte (the server sent the whole package anew):
  // every byte announced before is void.
  void Restarted();
  // No more bytes will come; complete: the whole package is in the file.
  void Finished(bool complete);

  // Either side: the reader gave up (the transfer should stop as soon as it can).
  void Stop();
  bool Stopped() const;
  bool WasRestarted() const;

  enum class Wait {
    kReady,      // bytes past offset are there: *end says how far
    kEnded,      // the transfer ended without reaching past offset
    kRestarted,  // the file started over: what was read before is void
    kStopped,
  };
  // Reader: waits until bytes past offset have arrived, the transfer ended or started over.
  Wait WaitFor(uint64_t offset, uint64_t* end);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t end_ = 0;
  bool finished_ = false;
  bool complete_ = false;
  bool restarted_ = false;
  bool stopped_ = false;
};

// Bytes of the package held in memory, fetched before the body (its first 32 bytes, the end
// header and what the end header points to).
struct HeldRange {
  uint64_t offset = 0;
  std::string bytes;
};

class StreamedSource : public ArchiveSource {
 public:
  // partial: the partial file opened for reading (its own handle); total: the package's length.
  StreamedSource(ArrivalGate& gate, plat::File partial, uint64_t total, std::vector<HeldRange> held);

  int64_t Size() override { return static_cast<int64_t>(total_); }
  int64_t ReadAt(int64_t offset, void* buffer, size_t size) override;
  std::string ErrorText() const override { return error_; }

 private:
  ArrivalGate& gate_;
  FileArchiveSource file_;
  uint64_t total_;
  std::vector<HeldRange> held_;
  std::string error_;
};
