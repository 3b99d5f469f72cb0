// A libarchive 7z reader fed from an ArchiveSource (a file of the platform layer, or a package
// still arriving). Worker thread; one object per pass over an archive.
//
// The 7z format keeps its header at the end of the file, so libarchive seeks: to the header,
// back to the data, and back into the block it was just given whenever a new folder starts.
// Seeks are taken lazily (when data is next wanted); one that lands inside the block still held
// is served from it, any other reads from the new position. A pass therefore reads the header
// and the data once each, whatever the number of entries.
//
// Entry names come out of libarchive in the thread's locale; construct the reader inside a
// plat::ThreadLocaleScope of kind kUtf8Text so archive_entry_pathname_utf8() is exact for every
// name (under the "C" locale libarchive cannot give non-ASCII names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "loader/update/archive_source.h"
#include "platform/thread_locale.h"

struct archive;
struct archive_entry;

class SevenZipReader {
 public:
  // source: the archive's bytes; it must outlive the reader. Its size must be known.
  explicit SevenZipReader(ArchiveSource& source);
  ~SevenZipReader();
  SevenZipReader(const SevenZipReader&) = delete;
  SevenZipReader& operator=(const SevenZipReader&) = delete;

  // Reads the signature; false when the source is not a 7z archive or cannot be read.
  bool Open();
  // The next entry: 1 with *entry set (owned by the reader, valid until the next call),
  // 0 at the end, -1 on any failure or warning (a damaged header, a name that does not
  // convert exactly).
  int Next(archive_entry** entry);
  // The libarchive handle for reading the current entry's data; null before Open().
  archive* handle() { return archive_; }
  // libarchive's message for the last failure ("" when it has none), for a person to read.
  std::string ErrorText() const;

 private:
  static int64_t ReadCallback(archive* a, void* self, const void** buffer);
  static int64_t SeekCallback(archive* a, void* self, int64_t offset, int whence);
  ArchiveSource& source_;
  int64_t filePos_ = 0;     // end of the block last read from the source
  int64_t logicalPos_ = 0;  // where libarchive believes it is
  int64_t size_ = -1;
  std::unique_ptr<unsigned char[]> buffer_;  // kReadBlock bytes, left uninitialised
  int64_t bufferFill_ = 0;  // buffer_ holds the bytes [filePos_ - bufferFill_, filePos_)
  archive* archive_ = nullptr;
};
