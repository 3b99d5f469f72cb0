// PosixPlatform's file operations: map the Windows path, then apply the host rules.
#include "platform/posix/host_files.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"

namespace plat {
namespace {

// Directory listing names in the caller's text form.
void ConvertEntries(const std::vector<std::pair<std::string, bool>>& host, std::vector<FindDataA>* out) {
  out->clear();
  for (const auto& [name, isDir] : host) out->push_back(FindDataA{Utf8ToAnsi(name), isDir});
}
void ConvertEntries(const std::vector<std::pair<std::string, bool>>& host, std::vector<FindDataW>* out) {
  out->clear();
  for (const auto& [name, isDir] : host) out->push_back(FindDataW{Utf8ToWide(name), isDir});
}

// "dir\*.*" or "dir\*" names the directory itself.
template <class Ch>
std::basic_string_view<Ch> StripWildcard(std::basic_string_view<Ch> dir) {
  auto endsWith = [&](const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (dir.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (dir[dir.size() - n + i] != static_cast<Ch>(suffix[i])) return false;
    }
    return true;
  };
  for (const char* suffix : {"\\*.*", "/*.*", "\\*", "/*"}) {
    if (endsWith(suffix)) return dir.substr(0, dir.size() - std::char_traits<char>::length(suffix) + 1);
  }
  return dir;
}

template <class Entry, class Ch>
bool ListWindowsDirectory(const PosixPlatform& machine, std::basic_string_view<Ch> dir,
                          std::vector<Entry>* entries) {
  std::vector<std::pair<std::string, bool>> host;
  if (!posix::ListHostDirectory(machine.ToHostPath(StripWildcard(dir)), &host)) return false;
  if (entries != nullptr) ConvertEntries(host, entries);
  return true;
}

}  // namespace

File PosixPlatform::OpenFile(std::string_view path, OpenMode mode) {
  return posix::OpenHostFile(ToHostPath(path), mode);
}
File PosixPlatform::OpenFile(std::u16string_view path, OpenMode mode) {
  return posix::OpenHostFile(ToHostPath(path), mode);
}

bool PosixPlatform::GetFileSize(std::string_view path, uint64_t* size) {
  return posix::HostFileSize(ToHostPath(path), size);
}
bool PosixPlatform::GetFileSize(std::u16string_view path, uint64_t* size) {
  return posix::HostFileSize(ToHostPath(path), size);
}

bool PosixPlatform::DeleteFile(std::string_view path) { return posix::DeleteHostFile(ToHostPath(path)); }
bool PosixPlatform::DeleteFile(std::u16string_view path) { return posix::DeleteHostFile(ToHostPath(path)); }

bool PosixPlatform::CreateDirectory(std::string_view path) {
  return posix::CreateHostDirectory(ToHostPath(path));
}
bool PosixPlatform::CreateDirectory(std::u16string_view path) {
  return posix::CreateHostDirectory(ToHostPath(path));
}

bool PosixPlatform::PathFileExists(std::string_view path) { return posix::HostPathExists(ToHostPath(path)); }
bool PosixPlatform::PathFileExists(std::u16string_view path) {
  return posix::HostPathExists(ToHostPath(path));
}

bool PosixPlatform::MoveFileReplace(std::string_view from, std::string_view to) {
  return posix::MoveHostFileReplace(ToHostPath(from), ToHostPath(to));
}
bool PosixPlatform::MoveFileReplace(std::u16string_view from, std::u16string_view to) {
  return posix::MoveHostFileReplace(ToHostPath(from), ToHostPath(to));
}

uint32_t PosixPlatform::GetFileAttributes(std::string_view path) {
  return posix::HostFileAttributes(ToHostPath(path));
}
uint32_t PosixPlatform::GetFileAttributes(std::u16string_view path) {
  return posix::HostFileAttributes(ToHostPath(path));
}

bool PosixPlatform::SetFileAttributes(std::string_view path, uint32_t attributes) {
  return posix::SetHostFileAttributes(ToHostPath(path), attributes);
}
bool PosixPlatform::SetFileAttributes(std::u16string_view path, uint32_t attributes) {
  return posix::SetHostFileAttributes(ToHostPath(path), attributes);
}

bool PosixPlatform::ListDirectory(std::string_view dir, std::vector<FindDataA>* entries) {
  return ListWindowsDirectory(*this, dir, entries);
}
bool PosixPlatform::ListDirectory(std::u16string_view dir, std::vector<FindDataW>* entries) {
  return ListWindowsDirectory(*this, dir, entries);
}

}  // namespace plat
