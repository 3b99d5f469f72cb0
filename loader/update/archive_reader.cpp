#include "loader/update/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdio.h>

#include <algorithm>

namespace {

// Large reads keep the number of calls low for packages of hundreds of MiB.
constexpr size_t kReadBlock = 1 << 20;
// libarchive's own code for errors that have no errno (not in its public header).
constexpr int kMiscError = -1;

}  // namespace

SevenZipReader::SevenZipReader(ArchiveSource& source) : source_(source) {}

SevenZipReader::~SevenZipReader() {
  if (archive_ != nullptr) archive_read_free(archive_);
}

bool SevenZipReader::Open() {
  if (archive_ != nullptr) return false;
  size_ = source_.Size();
  if (size_ < 0) return false;
  buffer_.reset(new unsigned char[kReadBlock]);
  archive_ = archive_read_new();
  if (archive_ == nullptr) return false;
  // 7z only, and no outer compression: a package is a plain 7z file.
  if (archive_read_support_format_7zip(archive_) != ARCHIVE_OK) return false;
  archive_read_set_callback_data(archive_, this);
  archive_read_set_read_callback(archive_, &SevenZipReader::ReadCallback);
  archive_read_set_seek_callback(archive_, &SevenZipReader::SeekCallback);
  return archive_read_open1(archive_) == ARCHIVE_OK;
}

int SevenZipReader::Next(archive_entry** entry) {
  if (archive_ == nullptr) return -1;
  int r = archive_read_next_header(archive_, entry);
  if (r == ARCHIVE_EOF) return 0;
  // ARCHIVE_WARN here means a name that could not be converted: never guess a name.
  return r == ARCHIVE_OK ? 1 : -1;
}

std::string SevenZipReader::ErrorText() const {
  const char* text = archive_ != nullptr ? archive_error_string(archive_) : nullptr;
  return text != nullptr ? text : "";
}

int64_t SevenZipReader::ReadCallback(archive* a, void* self, const void** buffer) {
  auto* reader = static_cast<SevenZipReader*>(self);
  *buffer = nullptr;
  // libarchive seeks back into the block it was just given whenever a new folder starts (once
  // per file in a non-solid archive); the block is still here, so hand out its tail instead of
  // reading it again.
  const int64_t bufferStart = reader->filePos_ - reader->bufferFill_;
  if (reader->logicalPos_ >= bufferStart && reader->logicalPos_ < reader->filePos_) {
    const int64_t skip = reader->logicalPos_ - bufferStart;
    *buffer = reader->buffer_.get() + skip;
    reader->logicalPos_ = reader->filePos_;
    return reader->bufferFill_ - skip;
  }
  // Whatever happens next replaces the buffered block.
  reader->bufferFill_ = 0;
  reader->filePos_ = reader->logicalPos_;
  int64_t n = reader->source_.ReadAt(reader->logicalPos_, reader->buffer_.get(), kReadBlock);
  if (n < 0) {
    const std::string why = reader->source_.ErrorText();
    archive_set_error(a, kMiscError, "%s", why.empty() ? "read error" : why.c_str());
    return -1;
  }
  reader->filePos_ += n;
  reader->bufferFill_ = n;
  reader->logicalPos_ = reader->filePos_;
  *buffer = reader->buffer_.get();
  return n;
}

int64_t SevenZipReader::SeekCallback(archive* a, void* self, int64_t offset, int whence) {
  auto* reader = static_cast<SevenZipReader*>(self);
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = reader->logicalPos_; break;
    case SEEK_END: base = reader->size_; break;
    default: return ARCHIVE_FATAL;
  }
  // Positions past the end are refused rather than read towards.
  if (offset > reader->size_ - base || offset < -base) {
    archive_set_error(a, kMiscError, "seek outside the archive file");
    return ARCHIVE_FATAL;
  }
  reader->logicalPos_ = base + offset;
  return reader->logicalPos_;
}
