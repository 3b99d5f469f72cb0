#include "loader/update/archive_source.h"

int64_t FileArchiveSource::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (!file_.IsOpen()) {
    error_ = "the archive file is not open";
    return -1;
  }
  if (offset != position_) {
    if (file_.Seek(offset) != offset) {
      error_ = "cannot position in the archive file";
      position_ = -1;  // unknown: the next read seeks again
      return -1;
    }
    position_ = offset;
  }
  const int64_t n = file_.Read(buffer, size);
  if (n < 0) {
    error_ = "read error";
    position_ = -1;
    return -1;
  }
  position_ += n;
  return n;
}
