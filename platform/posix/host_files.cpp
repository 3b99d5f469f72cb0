#include "platform/posix/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/name_case.h"

namespace plat::posix {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnly(const struct stat& st) { return (st.st_mode & kWriteBits) == 0; }

// A refusal of the layer's own, with the error the caller will read (LastFileError).
bool Refuse(int error) {
  errno = error;
  return false;
}
File RefuseOpen(int error) {
  errno = error;
  return File();
}

// O_NONBLOCK keeps a FIFO or device from hanging the open; it is dropped once we know the
// object is a regular file.
File FinishRegularOpen(int fd, bool forWrite, bool truncate) {
  if (fd < 0) return File();
  File file(fd);
  struct stat st;
  if (fstat(fd, &st) != 0) return File();
  if (!S_ISREG(st.st_mode)) return RefuseOpen(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  if (forWrite && IsReadOnly(st)) return RefuseOpen(EACCES);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return File();
  if (truncate && ftruncate(fd, 0) != 0) return File();
  return file;
}

}  // namespace

File OpenHostFile(const std::string& host, OpenMode mode) {
  if (host.empty()) return RefuseOpen(ENOENT);
  switch (mode) {
    case OpenMode::Read:
      return FinishRegularOpen(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), false, false);
    case OpenMode::WriteTruncate:
      // Truncation waits until the read-only check has passed, so a refused open changes nothing.
      return FinishRegularOpen(open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666),
                               true, true);
    case OpenMode::WriteNew:
      return FinishRegularOpen(
          open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666), false, false);
    case OpenMode::Append:
      return FinishRegularOpen(open(host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666),
                               true, false);
  }
  return File();
}

bool HostFileSize(const std::string& host, uint64_t* size) {
  File file = OpenHostFile(host, OpenMode::Read);
  if (!file.IsOpen()) return false;
  int64_t n = file.Size();
  if (n < 0) return false;
  if (size != nullptr) *size = static_cast<uint64_t>(n);
  return true;
}

bool DeleteHostFile(const std::string& host) {
  struct stat st;
  if (host.empty()) return Refuse(ENOENT);
  if (lstat(host.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return Refuse(EISDIR);
  if (S_ISREG(st.st_mode) && IsReadOnly(st)) return Refuse(EACCES);
  return unlink(host.c_str()) == 0;
}

bool CreateHostDirectory(const std::string& host) {
  if (host.empty()) return Refuse(ENOENT);
  return mkdir(host.c_str(), 0777) == 0;
}

bool HostPathExists(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0;
}

bool MoveHostFileReplace(const std::string& from, const std::string& to) {
  struct stat st;
  if (from.empty() || to.empty()) return Refuse(ENOENT);
  if (lstat(from.c_str(), &st) != 0) return false;
  if (lstat(to.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st)))) {
    return Refuse(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

uint32_t HostFileAttributes(const std::string& host) {
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) return kInvalidFileAttributes;
  uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
  if (!S_ISDIR(st.st_mode) && IsReadOnly(st)) attributes |= kFileAttributeReadOnly;
  return attributes == 0 ? kFileAttributeNormal : attributes;
}

bool SetHostFileAttributes(const std::string& host, uint32_t attributes) {
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  const mode_t unixMode = static_cast<mode_t>(attributes >> 16);
  if ((attributes & kFileAttributeUnixExtension) != 0 && unixMode != 0) {
    // Permission bits only: set-user-ID, set-group-ID and sticky bits from an archive are
    // dropped, since the files would otherwise run with their owner's rights (root here).
    mode = unixMode & 0777;
  }
  if ((attributes & kFileAttributeReadOnly) != 0) {
    // Windows ignores the read-only attribute on directories for creating files in them.
    if (!S_ISDIR(st.st_mode)) mode &= ~kWriteBits;
  } else if ((attributes & kFileAttributeUnixExtension) == 0 || unixMode == 0) {
    if ((mode & kWriteBits) == 0) mode |= S_IWUSR;  // clearing read-only gives the owner write back
  }
  return chmod(host.c_str(), mode) == 0;
}

bool ListHostDirectory(const std::string& host, std::vector<HostEntry>* entries) {
  if (host.empty()) return false;
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) return false;
  struct Keyed {
    std::u16string key;
    HostEntry entry;
  };
  std::vector<HostEntry> dots;
  std::vector<Keyed> found;
  std::string base = host;
  if (base.back() != '/') base += '/';
  while (dirent* e = readdir(dir)) {
    HostEntry entry{e->d_name, e->d_type == DT_DIR, e->d_type == DT_LNK};
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      const std::string path = base + e->d_name;
      if (e->d_type == DT_UNKNOWN && lstat(path.c_str(), &st) == 0) entry.isLink = S_ISLNK(st.st_mode);
      // Windows reports a link to a directory as a directory.
      entry.isDirectory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (entry.name == "." || entry.name == "..") {
      dots.push_back(std::move(entry));
    } else {
      found.push_back(Keyed{NameKey(entry.name), std::move(entry)});
    }
  }
  closedir(dir);
  std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.entry.name < b.entry.name;
  });
  std::sort(dots.begin(), dots.end(), [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  if (entries != nullptr) {
    entries->clear();
    entries->reserve(dots.size() + found.size());
    for (HostEntry& e : dots) entries->push_back(std::move(e));
    for (Keyed& k : found) entries->push_back(std::move(k.entry));
  }
  return true;
}

bool FlushHostFileSystem(const std::string& host) {
  if (host.empty()) return false;
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = syncfs(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace plat::posix
