// PosixPlatform::CreateProcessA: find the program of a Windows command line and start it
// detached, handing it the rest of the line as one argument.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/command_line.h"
#include "platform/posix/host_files.h"
#include "platform/posix/path_rules.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/spawn.h"
#include "platform/text.h"

namespace plat {
namespace {

// A Windows executable starts with "MZ".
bool IsWindowsExecutable(const std::string& host) {
  File file = posix::OpenHostFile(host, OpenMode::Read);
  char magic[2];
  return file.IsOpen() && file.Read(magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// A program we can start: an executable file, or a Windows executable for wine (archives
// seldom carry execute bits for those).
bool IsStartable(const std::string& host) {
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return posix::IsExecutableFile(host) || IsWindowsExecutable(host);
}

std::string DirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string ModuleHostPath(const MachineConfig& config) {
  if (config.moduleHostPath) return *config.moduleHostPath;
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
  return n > 0 && static_cast<size_t>(n) < sizeof(buffer) ? std::string(buffer, static_cast<size_t>(n))
                                                         : std::string();
}

// A Windows program is run by the wine loader, which rebuilds a Windows command line from its
// arguments by joining them with blanks: handing it the tail's blank-separated pieces gives
// the game the tail as it was (as long as no piece needs quoting).
std::vector<std::string> WineArguments(const std::string& wine, const std::string& program,
                                       const std::string& tail) {
  std::vector<std::string> args{wine, program};
  size_t pos = 0;
  while (!tail.empty() && pos <= tail.size()) {
    size_t end = tail.find(' ', pos);
    if (end == std::string::npos) end = tail.size();
    args.push_back(tail.substr(pos, end - pos));
    pos = end + 1;
  }
  return args;
}

}  // namespace

bool PosixPlatform::CreateProcessA(std::string_view commandLine) {
  if (commandLine.find('\0') != std::string_view::npos) return false;
  posix::SplitCommandLine line = posix::Split(commandLine);
  if (line.program.empty()) return false;

  std::string program;
  const std::string asWritten = line.program;
  const std::string withoutExe = posix::WithoutExeSuffix(asWritten);
  const bool bareName = asWritten.find_first_of("\\/:") == std::string::npos;
  if (!bareName) {
    for (const std::string* name : {&asWritten, &withoutExe}) {
      std::string host = Target(std::string_view(*name)).host;
      if (IsStartable(host)) {
        program = host;
        break;
      }
    }
  } else if (asWritten != "." && asWritten != "..") {
    std::vector<std::string> dirs;
    std::string module = ModuleHostPath(config_);
    if (!module.empty()) dirs.push_back(DirectoryOf(module));
    dirs.push_back(posix::CurrentHostDirectory());
    for (std::string& dir : posix::PathDirectories()) dirs.push_back(std::move(dir));
    // Folder by folder, as Windows searches: both names in the program's own folder before
    // anything in the current folder or on PATH, so a "x.exe" planted there never wins over
    // the "x" installed beside us.
    const std::string names[] = {AnsiToUtf8(asWritten), AnsiToUtf8(withoutExe)};
    for (const std::string& dir : dirs) {
      for (const std::string& utf8 : names) {
        std::string host = dir + (dir.back() == '/' ? "" : "/") + utf8;
        if (IsStartable(host)) {
          program = host;
          break;
        }
      }
      if (!program.empty()) break;
    }
  }
  if (program.empty()) return false;

  if (IsWindowsExecutable(program)) {
    const char* configured = std::getenv("VORBEK_WINE");
    std::string wine = posix::FindProgramInPath(configured != nullptr && *configured != '\0' ? configured : "wine");
    if (wine.empty()) return false;
    return posix::SpawnDetached(WineArguments(wine, program, line.tail));
  }
  std::vector<std::string> args{program};
  if (!line.tail.empty()) args.push_back(line.tail);
  return posix::SpawnDetached(args);
}

std::string JoinCommandLineTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    if (argv[i] != nullptr) tail += argv[i];
  }
  return tail;
}

}  // namespace plat
