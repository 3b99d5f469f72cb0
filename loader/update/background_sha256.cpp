#include "loader/update/background_sha256.h"

#include <algorithm>
#include <cstring>
#include <system_error>

BackgroundSha256::BackgroundSha256(size_t bufferBytes, size_t bufferCount)
    : bufferBytes_(std::max<size_t>(bufferBytes, 1)) {
  bufferCount = std::max<size_t>(bufferCount, 2);
  for (size_t i = 0; i < bufferCount; ++i) {
    buffers_.emplace_back(new char[bufferBytes_]);
    if (i != current_) free_.push_back(i);
  }
  try {
    thread_ = std::thread([this] { HashLoop(); });
  } catch (const std::system_error&) {
    // No thread: Submit digests in place.
  }
}

BackgroundSha256::~BackgroundSha256() { StopThread(); }

void BackgroundSha256::StopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundSha256::HashLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
    if (queued_.empty()) return;  // closing, and everything submitted is digested
    const auto [index, used] = queued_.front();
    queued_.pop_front();
    lock.unlock();
    sha_.Update(buffers_[index].get(), used);
    lock.lock();
    free_.push_back(index);
    changed_.notify_all();
  }
}

void BackgroundSha256::Submit(size_t used) {
  if (finished_) return;
  used = std::min(used, bufferBytes_);
  submitted_ += used;
  if (!thread_.joinable()) {
    sha_.Update(buffers_[current_].get(), used);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  queued_.emplace_back(current_, used);
  changed_.notify_all();
  changed_.wait(lock, [this] { return !free_.empty(); });
  current_ = free_.back();
  free_.pop_back();
}

void BackgroundSha256::Feed(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const size_t n = std::min(size, bufferBytes_);
    std::memcpy(Buffer(), bytes, n);
    Submit(n);
    bytes += n;
    size -= n;
  }
}

bool BackgroundSha256::FeedFile(plat::File& file) {
  for (;;) {
    const int64_t n = file.Read(Buffer(), bufferBytes_);
    if (n < 0) return false;
    if (n == 0) return true;
    Submit(static_cast<size_t>(n));
  }
}

std::string BackgroundSha256::FinishHex() {
  if (finished_) return {};
  finished_ = true;
  StopThread();  // the thread digests everything queued before it ends
  return sha_.HexDigest();
}
