#include "loader/update/streamed_source.h"

#include <algorithm>
#include <cstring>

void ArrivalGate::Arrived(uint64_t end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end_ = std::max(end_, end);
  }
  changed_.notify_all();
}

void ArrivalGate::Restarted() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end_ = 0;
    restarted_ = true;
  }
  changed_.notify_all();
}

void ArrivalGate::Finished(bool complete) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    complete_ = complete;
  }
  changed_.notify_all();
}

void ArrivalGate::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool ArrivalGate::Stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

bool ArrivalGate::WasRestarted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return restarted_;
}

ArrivalGate::Wait ArrivalGate::WaitFor(uint64_t offset, uint64_t* end) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return restarted_ || stopped_ || finished_ || end_ > offset; });
  // A restart voids the bytes read so far, even when new ones have arrived since.
  if (restarted_) return Wait::kRestarted;
  if (stopped_) return Wait::kStopped;
  *end = end_;
  return end_ > offset ? Wait::kReady : Wait::kEnded;
}

StreamedSource::StreamedSource(ArrivalGate& gate, plat::File partial, uint64_t total, std::vector<HeldRange> held)
    : gate_(gate), file_(std::move(partial)), total_(total), held_(std::move(held)) {}

int64_t StreamedSource::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (offset < 0) {
    error_ = "a read before the start of the package";
    return -1;
  }
  const auto at = static_cast<uint64_t>(offset);
  if (at >= total_ || size == 0) return 0;
  for (const HeldRange& range : held_) {
    if (at >= range.offset && at < range.offset + range.bytes.size()) {
      const size_t n = std::min<uint64_t>(size, range.offset + range.bytes.size() - at);
      std::memcpy(buffer, range.bytes.data() + (at - range.offset), n);
      return static_cast<int64_t>(n);
    }
  }
  uint64_t end = 0;
  switch (gate_.WaitFor(at, &end)) {
    case ArrivalGate::Wait::kReady:
      break;
    case ArrivalGate::Wait::kEnded:
      error_ = "the transfer ended before this part of the package arrived";
      return -1;
    case ArrivalGate::Wait::kRestarted:
      error_ = "the package started over on the server while it was unpacked";
      return -1;
    case ArrivalGate::Wait::kStopped:
      error_ = "the unpacking was stopped";
      return -1;
  }
  const size_t n = std::min<uint64_t>(size, end - at);
  const int64_t got = file_.ReadAt(offset, buffer, n);
  if (got <= 0) {
    error_ = got < 0 ? "cannot read the partial file: " + file_.ErrorText() : "the partial file is shorter than written";
    return -1;
  }
  return got;
}
