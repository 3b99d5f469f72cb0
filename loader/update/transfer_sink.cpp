#include "loader/update/transfer_sink.h"

#include <cstring>

TransferSink::TransferSink(plat::File* file, BackgroundSha256* hasher, uint64_t maxBytes, uint64_t alreadyInFile)
    : file_(file), hasher_(hasher), maxBytes_(maxBytes), bodyBytes_(alreadyInFile) {
  if (!hasher_) own_.reset(new char[kBufferBytes]);
}

void TransferSink::Failed() {
  writeFailed_ = true;
  writeError_ = plat::LastFileError();
}

bool TransferSink::Flush() {
  if (writeFailed_) return false;
  if (used_ == 0) return true;
  if (!file_->Write(Buffer(), used_)) {
    Failed();
    return false;
  }
  // Only bytes that reached the file are hashed: the digest describes the file.
  if (hasher_) hasher_->Submit(used_);
  used_ = 0;
  return true;
}

bool TransferSink::Append(const char* data, size_t size) {
  if (writeFailed_ || overLimit_) return false;
  if (maxBytes_ != 0 && (bodyBytes_ > maxBytes_ || size > maxBytes_ - bodyBytes_)) {
    // A body past the size the caller expects is wrong whatever follows; stopping here also
    // ends a server that would send for ever.
    overLimit_ = true;
    return false;
  }
  bodyBytes_ += size;
  while (size > 0) {
    if (used_ == Capacity() && !Flush()) return false;
    // Without a hasher a piece as large as the buffer gains nothing from a copy.
    if (!hasher_ && used_ == 0 && size >= kBufferBytes) {
      if (!file_->Write(data, size)) {
        Failed();
        return false;
      }
      return true;
    }
    const size_t n = size < Capacity() - used_ ? size : Capacity() - used_;
    std::memcpy(Buffer() + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
  return true;
}
