// Where the archive reader takes its bytes from: a file on disk, or a package that is still
// arriving (loader/update/streamed_source.h). Reads are positional, so one source serves the
// counting pass and the unpacking pass one after the other.
//
// Thread: the reader's (the update worker); a source that waits for a transfer is fed by the
// transfer's thread through its own synchronisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;

  // The archive's size in bytes; -1 when it cannot be known.
  virtual int64_t Size() = 0;
  // Copies bytes from offset on into buffer: at least 1 and at most size; 0 at the end of the
  // archive; -1 on a failure (ErrorText() says why). May wait for the bytes to arrive.
  virtual int64_t ReadAt(int64_t offset, void* buffer, size_t size) = 0;
  // Why the last ReadAt failed; "" when nothing failed.
  virtual std::string ErrorText() const = 0;
};

// A complete archive file, read through the platform layer's File (SetFilePointerEx and
// ReadFile): one open file for every pass, seeking only when a read does not continue the
// previous one.
class FileArchiveSource : public ArchiveSource {
 public:
  explicit FileArchiveSource(plat::File file) : file_(std::move(file)) {}

  int64_t Size() override { return file_.IsOpen() ? file_.Size() : -1; }
  int64_t ReadAt(int64_t offset, void* buffer, size_t size) override;
  std::string ErrorText() const override { return error_; }

 private:
  plat::File file_;
  int64_t position_ = 0;
  std::string error_;
};
