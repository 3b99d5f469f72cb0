// Files and directories, narrow and wide forms (Windows semantics on the host file system).
//
// Read-only attribute: a file with no write bit at all is "read-only". Opening such an existing
// file for writing, deleting it or replacing it fails, also when running as root (the layer
// checks the bits itself, since root bypasses permissions).
//
// Names without case, as on NTFS: every operation takes an existing file or folder whose name
// differs from the given one only in letter case (ASCII and the other letters the C library's
// upper-casing knows) as the one named; a new name keeps the case it was given. A name that
// exists as written is always taken first.
//
// All operations are thread-safe; a File object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace plat {

constexpr uint32_t kFileAttributeReadOnly = 0x1;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;
constexpr uint32_t kFileAttributeUnixExtension = 0x8000;  // high 16 bits carry a POSIX mode
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

enum class OpenMode {
  Read,           // existing file, read only
  WriteTruncate,  // create or truncate, write only (fails on a read-only existing file)
  WriteNew,       // create a new file, fail when the name exists
  Append,         // create or open, write only, every write at the end (fails on read-only)
};

// The OS error of the calling thread's last failed operation of this layer (GetLastError's
// place): a failed open, write, close, delete, move, directory creation, or one the layer
// refused itself (read-only file: permission denied; a folder where a file is meant: is a
// directory). Take it right after the call that failed: a later call may replace it, and a
// success does not clear it.
std::error_code LastFileError();

// An open file. Movable, not copyable; closes on destruction (without reporting errors: call
// Close() to learn whether buffered data reached the disk).
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool IsOpen() const { return fd_ >= 0; }
  // Bytes read (0 at end of file), -1 on error. Retries interrupted reads.
  int64_t Read(void* buffer, size_t size);
  // Writes all bytes; false on any error or short write (e.g. disk full).
  bool Write(const void* data, size_t size);
  // Size in bytes, -1 on error.
  int64_t Size() const;
  // Moves the position to `position` bytes from the start (SetFilePointerEx, FILE_BEGIN); the
  // new position, or -1 on error (a negative position, a file that cannot seek).
  int64_t Seek(int64_t position);
  // Closes the file; false when the close reported an error. Safe to call twice.
  bool Close();

 private:
  int fd_ = -1;
};

// bDirectory is also set for a link to a folder, as Windows reports it; bReparsePoint marks a
// link (to a folder or a file).
struct FindDataA {
  std::string cFileName;  // ANSI
  bool bDirectory = false;
  bool bReparsePoint = false;
};
struct FindDataW {
  std::u16string cFileName;
  bool bDirectory = false;
  bool bReparsePoint = false;
};

// Keeps the listings of the folders that the calling thread's file operations look names up in
// (a name that does not exist as written) for as long as it lives, so that a job creating many
// files (an extraction) reads each folder once. The layer's own creations, renames and deletions
// on that thread keep them true; changes made by others meanwhile are not seen. Movable; ends
// the caching when destroyed. A second scope on a thread that has one does nothing.
class NameCacheScope {
 public:
  NameCacheScope() = default;
  explicit NameCacheScope(void (*end)(void*), void* state) : end_(end), state_(state) {}
  NameCacheScope(NameCacheScope&& other) noexcept : end_(other.end_), state_(other.state_) {
    other.end_ = nullptr;
  }
  NameCacheScope& operator=(NameCacheScope&&) = delete;
  NameCacheScope(const NameCacheScope&) = delete;
  NameCacheScope& operator=(const NameCacheScope&) = delete;
  ~NameCacheScope() {
    if (end_ != nullptr) end_(state_);
  }

 private:
  void (*end_)(void*) = nullptr;
  void* state_ = nullptr;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  virtual File OpenFile(std::string_view path, OpenMode mode) = 0;
  virtual File OpenFile(std::u16string_view path, OpenMode mode) = 0;

  // Size of a regular file that can be opened; false when missing, a directory or unreadable.
  virtual bool GetFileSize(std::string_view path, uint64_t* size) = 0;
  virtual bool GetFileSize(std::u16string_view path, uint64_t* size) = 0;

  // DeleteFile: regular files only; false when missing, a directory or read-only.
  virtual bool DeleteFile(std::string_view path) = 0;
  virtual bool DeleteFile(std::u16string_view path) = 0;

  // One level: false when the parent is missing or the name exists.
  virtual bool CreateDirectory(std::string_view path) = 0;
  virtual bool CreateDirectory(std::u16string_view path) = 0;

  // PathFileExists: true for an existing file or directory.
  virtual bool PathFileExists(std::string_view path) = 0;
  virtual bool PathFileExists(std::u16string_view path) = 0;

  // MoveFileEx with replace-existing: an existing target that is read-only or a directory
  // makes it fail. Both paths on the same drive.
  virtual bool MoveFileReplace(std::string_view from, std::string_view to) = 0;
  virtual bool MoveFileReplace(std::u16string_view from, std::u16string_view to) = 0;

  // GetFileAttributes: kInvalidFileAttributes when missing.
  virtual uint32_t GetFileAttributes(std::string_view path) = 0;
  virtual uint32_t GetFileAttributes(std::u16string_view path) = 0;

  // SetFileAttributes: read-only clears every write bit (clearing it gives the owner write
  // back); the Unix-extension form (0x8000 with a mode in the high 16 bits) sets that mode.
  virtual bool SetFileAttributes(std::string_view path, uint32_t attributes) = 0;
  virtual bool SetFileAttributes(std::u16string_view path, uint32_t attributes) = 0;

  // FindFirstFile/FindNextFile over "dir\*.*" (pass the directory, ending with a backslash or
  // not): every entry in NTFS order: "." and ".." first, then the names sorted without case
  // (by their upper-cased UTF-16 form), whatever order the host file system keeps them in.
  // False when the directory cannot be opened.
  virtual bool ListDirectory(std::string_view dir, std::vector<FindDataA>* entries) = 0;
  virtual bool ListDirectory(std::u16string_view dir, std::vector<FindDataW>* entries) = 0;

  // Writes everything written so far to the file system that holds path (a file or folder) to
  // the disk before it returns: what FlushFileBuffers on each file written would give, in one
  // call. False when it cannot, or when an earlier write could not be completed.
  virtual bool FlushFileSystem(std::string_view path) = 0;
  virtual bool FlushFileSystem(std::u16string_view path) = 0;

  // Starts caching folder listings on the calling thread (see NameCacheScope).
  virtual NameCacheScope CacheFolderNames() = 0;
};

}  // namespace plat
