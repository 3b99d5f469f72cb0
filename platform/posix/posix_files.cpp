// PosixPlatform's file operations: map the Windows path, resolve the case of its names against
// the disk, then apply the host rules.
#include <errno.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>

#include "platform/posix/host_files.h"
#include "platform/posix/name_case.h"
#include "platform/posix/path_rules.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"

namespace plat {
namespace {

// The folder-name cache of the calling thread, while a NameCacheScope of its machine lives.
struct ThreadNameCache {
  // Only the machine that started the cache may use it: CacheFor hands another PosixPlatform on
  // the same thread nullptr, so two machines never share folder names.
  const PosixPlatform* owner = nullptr;
  std::unique_ptr<posix::FolderNameCache> cache;
};
// One per thread, so the cache needs no locking; a thread without a live scope has a null cache.
thread_local ThreadNameCache t_nameCache;

// Callers treat nullptr as "no caching": name-case resolution then reads the disk, and the Note
// functions do nothing.
posix::FolderNameCache* CacheFor(const PosixPlatform* machine) {
  return t_nameCache.owner == machine ? t_nameCache.cache.get() : nullptr;
}

// The ending function given to NameCacheScope; its argument is ignored. Clearing owner too lets a
// later CacheFolderNames on this thread start a fresh cache.
void EndNameCache(void*) {
  t_nameCache.cache.reset();
  t_nameCache.owner = nullptr;
}

std::string Utf8Of(std::string_view ansi) { return AnsiToUtf8(ansi); }
std::string Utf8Of(std::u16string_view wide) { return WideToUtf8(wide); }

// The current directory matters only for relative paths, and asking for it is a system call on
// every file operation otherwise (thousands per package).
std::string CurrentDirectoryFor(std::string_view utf8Path) {
  // "C:x" or "\a" need no current directory and get an empty string; only a relative path such as
  // "a\b" costs the system call.
  const bool drive = utf8Path.size() >= 2 && utf8Path[1] == ':' && std::isalpha(static_cast<unsigned char>(utf8Path[0]));
  const bool rooted = !utf8Path.empty() && (utf8Path[0] == '\\' || utf8Path[0] == '/');
  return drive || rooted ? std::string() : posix::CurrentHostDirectory();
}

// Directory listing names in the caller's text form.
void ConvertEntries(const std::vector<posix::HostEntry>& host, std::vector<FindDataA>* out) {
  out->clear();
  for (const posix::HostEntry& e : host) out->push_back(FindDataA{Utf8ToAnsi(e.name), e.isDirectory, e.isLink});
}
void ConvertEntries(const std::vector<posix::HostEntry>& host, std::vector<FindDataW>* out) {
  out->clear();
  for (const posix::HostEntry& e : host) out->push_back(FindDataW{Utf8ToWide(e.name), e.isDirectory, e.isLink});
}

// "dir\*.*" or "dir\*" names the directory itself.
template <class Ch>
std::basic_string_view<Ch> StripWildcard(std::basic_string_view<Ch> dir) {
  // Suffixes are ASCII, so casting each char to Ch compares correctly for both char and char16_t
  // text.
  auto endsWith = [&](const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (dir.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (dir[dir.size() - n + i] != static_cast<Ch>(suffix[i])) return false;
    }
    return true;
  };
  for (const char* suffix : {"\\*.*", "/*.*", "\\*", "/*"}) {
    // The "+ 1" keeps the separator: "dir\*.*" (7 chars, suffix 4) becomes "dir\" (7 - 4 + 1 = 4),
    // which maps as the directory with its trailing separator.
    if (endsWith(suffix)) return dir.substr(0, dir.size() - std::char_traits<char>::length(suffix) + 1);
  }
  return dir;
}

// Tells the thread's cache (if any) that host appeared or went.
void NoteAdded(posix::FolderNameCache* cache, const std::string& host) {
  // A path SplitLastName cannot split is not noted at all.
  std::string_view folder, name;
  if (cache != nullptr && posix::SplitLastName(host, &folder, &name)) cache->Added(folder, name);
}
void NoteRemoved(posix::FolderNameCache* cache, const std::string& host) {
  std::string_view folder, name;
  if (cache != nullptr && posix::SplitLastName(host, &folder, &name)) cache->Removed(folder, name);
}

}  // namespace

void PosixPlatform::EnsureDriveFolder(const DriveConfig& drive) const {
  // The letter indexes the 26-entry flag array, so anything outside 'A'..'Z' is skipped rather
  // than indexed.
  if (!drive.createOnFirstUse || drive.letter < 'A' || drive.letter > 'Z') return;
  std::atomic<bool>& made = driveFolderMade_[static_cast<size_t>(drive.letter - 'A')];
  // Acquire pairs with the release below; once a thread sees the flag set, it makes no more system
  // calls. Two threads may both run the loop; mkdir on an existing level fails and the result is
  // ignored.
  if (made.load(std::memory_order_acquire)) return;
  // Parents first; each level may exist already. Private to its user, like a home folder.
  for (size_t i = 1; i <= drive.hostDir.size(); ++i) {
    // For "/home/u/x" this makes "/home" (i = 5), "/home/u" (i = 7), then the whole path; starting
    // at 1 skips the empty prefix before the leading "/".
    if (i == drive.hostDir.size() || drive.hostDir[i] == '/') mkdir(drive.hostDir.substr(0, i).c_str(), 0700);
  }
  struct stat st;
  // Set only when stat confirms a directory, so a failed creation is tried again on the next use.
  if (stat(drive.hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) made.store(true, std::memory_order_release);
}

template <typename Text>
PosixPlatform::HostTarget PosixPlatform::Target(Text path) const {
  const std::string utf8 = Utf8Of(path);
  const posix::MappedPath mapped = posix::MapWindowsPath(config_.drives, utf8, CurrentDirectoryFor(utf8));
  HostTarget target;
  // An unmapped path yields an empty host, exists false and no drive; every operation then fails
  // on the empty host.
  if (mapped.host.empty()) return target;
  // The drive folder is made before case resolution so resolving walks a folder that exists.
  if (mapped.drive != nullptr) EnsureDriveFolder(*mapped.drive);
  target.drive = mapped.drive;
  target.rootLength = mapped.rootLength;
  // CacheFor may be null here; exists reports whether the resolved name is on disk.
  target.host = posix::ResolveNameCase(mapped.host, mapped.rootLength, CacheFor(this), &target.exists);
  return target;
}

bool PosixPlatform::MayCreate(const HostTarget& target) {
  if (target.host.empty()) return false;
  // Replacing an existing entry adds no new name, and paths on no drive or on drives without
  // readOnlyRoot are unrestricted.
  if (target.exists || target.drive == nullptr || !target.drive->readOnlyRoot) return true;
  std::string_view folder, name;
  if (!posix::SplitLastName(target.host, &folder, &name)) return false;
  // Mapped paths are normalised: the drive's folder is the first rootLength bytes of each.
  return folder.size() > target.rootLength;
}

namespace {

// The error a refused creation leaves for LastFileError: no such path, or not allowed there.
int CreationRefusal(const std::string& host) { return host.empty() ? ENOENT : EACCES; }

}  // namespace

template <typename Text>
File PosixPlatform::Open(Text path, OpenMode mode) {
  const HostTarget target = Target(path);
  // Every mode but Read counts as a possible creation; an existing target still passes, because
  // MayCreate accepts it.
  if (mode != OpenMode::Read && !MayCreate(target)) {
    errno = CreationRefusal(target.host);
    return File();
  }
  File file = posix::OpenHostFile(target.host, mode);
  // Only a file that did not exist before is a new name for the cache.
  if (file.IsOpen() && !target.exists) NoteAdded(CacheFor(this), target.host);
  return file;
}

template <typename Text>
bool PosixPlatform::MakeDirectory(Text path) {
  const HostTarget target = Target(path);
  // An existing name in another case is the same folder: it exists already.
  if (target.exists) {
    errno = EEXIST;
    return false;
  }
  if (!MayCreate(target)) {
    errno = CreationRefusal(target.host);
    return false;
  }
  if (!posix::CreateHostDirectory(target.host)) return false;
  if (posix::FolderNameCache* cache = CacheFor(this)) {
    NoteAdded(cache, target.host);
    std::string_view made = target.host;
    while (made.size() > 1 && made.back() == '/') made.remove_suffix(1);
    cache->CreatedEmptyFolder(made);
  }
  return true;
}

template <typename Text>
bool PosixPlatform::Delete(Text path) {
  const HostTarget target = Target(path);
  if (!posix::DeleteHostFile(target.host)) return false;
  NoteRemoved(CacheFor(this), target.host);
  return true;
}

template <typename Text>
bool PosixPlatform::Move(Text from, Text to) {
  const HostTarget source = Target(from);
  const HostTarget destination = Target(to);
  // exists comes from case resolution, so a source found under another case still moves; a missing
  // one fails with ENOENT.
  if (!source.exists) {
    errno = ENOENT;
    return false;
  }
  if (!MayCreate(destination)) {
    errno = CreationRefusal(destination.host);
    return false;
  }
  if (!posix::MoveHostFileReplace(source.host, destination.host)) return false;
  posix::FolderNameCache* cache = CacheFor(this);
  // The cache changes only after the rename succeeded: the old name goes, then the new one
  // arrives.
  NoteRemoved(cache, source.host);
  NoteAdded(cache, destination.host);
  return true;
}

File PosixPlatform::OpenFile(std::string_view path, OpenMode mode) { return Open(path, mode); }
File PosixPlatform::OpenFile(std::u16string_view path, OpenMode mode) { return Open(path, mode); }

bool PosixPlatform::GetFileSize(std::string_view path, uint64_t* size) {
  return posix::HostFileSize(Target(path).host, size);
}
bool PosixPlatform::GetFileSize(std::u16string_view path, uint64_t* size) {
  return posix::HostFileSize(Target(path).host, size);
}

bool PosixPlatform::DeleteFile(std::string_view path) { return Delete(path); }
bool PosixPlatform::DeleteFile(std::u16string_view path) { return Delete(path); }

bool PosixPlatform::CreateDirectory(std::string_view path) { return MakeDirectory(path); }
bool PosixPlatform::CreateDirectory(std::u16string_view path) { return MakeDirectory(path); }

bool PosixPlatform::PathFileExists(std::string_view path) { return posix::HostPathExists(Target(path).host); }
bool PosixPlatform::PathFileExists(std::u16string_view path) { return posix::HostPathExists(Target(path).host); }

bool PosixPlatform::MoveFileReplace(std::string_view from, std::string_view to) { return Move(from, to); }
bool PosixPlatform::MoveFileReplace(std::u16string_view from, std::u16string_view to) { return Move(from, to); }

uint32_t PosixPlatform::GetFileAttributes(std::string_view path) {
  return posix::HostFileAttributes(Target(path).host);
}
uint32_t PosixPlatform::GetFileAttributes(std::u16string_view path) {
  return posix::HostFileAttributes(Target(path).host);
}

bool PosixPlatform::SetFileAttributes(std::string_view path, uint32_t attributes) {
  return posix::SetHostFileAttributes(Target(path).host, attributes);
}
bool PosixPlatform::SetFileAttributes(std::u16string_view path, uint32_t attributes) {
  return posix::SetHostFileAttributes(Target(path).host, attributes);
}

bool PosixPlatform::ListDirectory(std::string_view dir, std::vector<FindDataA>* entries) {
  std::vector<posix::HostEntry> host;
  // Stripping the wildcard first means "C:\dir\*" lists "C:\dir\".
  if (!posix::ListHostDirectory(Target(StripWildcard(dir)).host, &host)) return false;
  // A null entries only checks that the directory can be listed.
  if (entries != nullptr) ConvertEntries(host, entries);
  return true;
}
bool PosixPlatform::ListDirectory(std::u16string_view dir, std::vector<FindDataW>* entries) {
  std::vector<posix::HostEntry> host;
  if (!posix::ListHostDirectory(Target(StripWildcard(dir)).host, &host)) return false;
  if (entries != nullptr) ConvertEntries(host, entries);
  return true;
}

bool PosixPlatform::FlushFileSystem(std::string_view path) {
  return posix::FlushHostFileSystem(Target(path).host);
}
bool PosixPlatform::FlushFileSystem(std::u16string_view path) {
  return posix::FlushHostFileSystem(Target(path).host);
}

NameCacheScope PosixPlatform::CacheFolderNames() {
  // Any cache already on this thread, even one owned by another machine, leaves it in place and
  // returns an empty scope, so only the outermost scope ends it.
  if (t_nameCache.cache != nullptr) return NameCacheScope();
  t_nameCache.owner = this;
  t_nameCache.cache = std::make_unique<posix::FolderNameCache>();
  // EndNameCache ignores the null argument it is given and clears this thread's cache.
  return NameCacheScope(&EndNameCache, nullptr);
}

// The other parts of the machine (settings files, program starts) resolve their paths alike.
template PosixPlatform::HostTarget PosixPlatform::Target(std::string_view) const;
// Both text types are instantiated here, so other files can call Target without seeing its
// definition.
template PosixPlatform::HostTarget PosixPlatform::Target(std::u16string_view) const;

}  // namespace plat
