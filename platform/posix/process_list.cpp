// PosixPlatform::ListProcessNames: the Process32 view of /proc.
#include <dirent.h>
#include <unistd.h>

#include <cctype>

#include "platform/posix/host_files.h"
#include "platform/posix/posix_platform.h"

namespace plat {
namespace {

std::string ReadSmallFile(const std::string& path, size_t limit) {
  File file = posix::OpenHostFile(path, OpenMode::Read);
  std::string bytes;
  char buffer[4096];
  while (file.IsOpen() && bytes.size() < limit) {
    int64_t n = file.Read(buffer, sizeof(buffer));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes.substr(0, limit);
}

// The name after the last "/" or "\" (a Wine process may show a Windows path in argv[0]).
std::string BaseName(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool EndsWithExe(std::string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  for (size_t k = 1; k < 4; ++k) {
    if (std::tolower(static_cast<unsigned char>(name[name.size() - 4 + k])) != ".exe"[k]) return false;
  }
  return true;
}

// The executable's name for one process: the file /proc/PID/exe links to, except that a
// process whose argv[0] names an ".exe" (a game run by Wine, whose exe link is the Wine
// preloader) shows that name. Processes whose link we may not read fall back to argv[0],
// then to comm (kernel threads).
std::string ProcessName(const std::string& procDir) {
  std::string exe;
  char buffer[4096];
  ssize_t n = readlink((procDir + "/exe").c_str(), buffer, sizeof(buffer));
  if (n > 0 && static_cast<size_t>(n) < sizeof(buffer)) {
    std::string_view target(buffer, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.substr(target.size() - kDeleted.size()) == kDeleted) {
      target.remove_suffix(kDeleted.size());
    }
    exe = BaseName(target);
  }
  std::string cmdline = ReadSmallFile(procDir + "/cmdline", 4096);
  std::string argv0 = BaseName(cmdline.substr(0, cmdline.find('\0')));
  if (!EndsWithExe(exe) && EndsWithExe(argv0)) return argv0;
  if (!exe.empty()) return exe;
  if (!argv0.empty()) return argv0;
  std::string comm = ReadSmallFile(procDir + "/comm", 64);
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// A process that has ended but was not yet collected by its parent (state Z or X) is no longer
// running; a Windows snapshot does not list it either.
bool HasEnded(const std::string& procDir) {
  std::string stat = ReadSmallFile(procDir + "/stat", 1024);
  // "pid (comm) S ...": comm may hold blanks and parentheses, the state follows the last ")".
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

bool PosixPlatform::ListProcessNames(std::vector<std::string>* exeNames) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(proc)) {
    bool numeric = e->d_name[0] != '\0';
    for (const char* p = e->d_name; *p != '\0' && numeric; ++p) numeric = std::isdigit(static_cast<unsigned char>(*p));
    if (!numeric) continue;
    const std::string procDir = std::string("/proc/") + e->d_name;
    if (HasEnded(procDir)) continue;
    std::string name = ProcessName(procDir);
    // A process that ended while we looked has no name left.
    if (!name.empty()) names.push_back(std::move(name));
  }
  closedir(proc);
  if (exeNames != nullptr) *exeNames = std::move(names);
  return true;
}

}  // namespace plat
