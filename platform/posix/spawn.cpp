#include "platform/posix/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace plat::posix {
namespace {

void WriteErrno(int fd, int error) {
  ssize_t ignored = write(fd, &error, sizeof(error));
  (void)ignored;
}

// In the grandchild, before exec: a clean signal state and no inherited descriptors, as a
// Windows child that inherits no handles.
void PrepareChild(int errorPipe, int maxFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaction(sig, &dfl, nullptr);
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < maxFd; ++fd) {
      if (fd != errorPipe) close(fd);
    }
  }
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  struct rlimit limit;
  int maxFd = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                      limit.rlim_cur < 65536
                  ? static_cast<int>(limit.rlim_cur)
                  : 65536;

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  pid_t middle = fork();
  if (middle < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (middle == 0) {
    close(pipeFds[0]);
    setsid();
    pid_t child = fork();
    if (child < 0) {
      WriteErrno(pipeFds[1], errno);
      _exit(1);
    }
    if (child > 0) _exit(0);
    PrepareChild(pipeFds[1], maxFd);
    execv(argv[0], argv.data());
    WriteErrno(pipeFds[1], errno);
    _exit(127);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The write end closes on a successful exec (close-on-exec), so EOF means started.
  int childError = 0;
  ssize_t n;
  do {
    n = read(pipeFds[0], &childError, sizeof(childError));
  } while (n < 0 && errno == EINTR);
  close(pipeFds[0]);
  return n == 0;
}

bool IsExecutableFile(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(host.c_str(), X_OK) == 0;
}

std::vector<std::string> PathDirectories() {
  const char* path = std::getenv("PATH");
  std::string text = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> dirs;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(':', pos);
    if (end == std::string::npos) end = text.size();
    std::string dir = text.substr(pos, end - pos);
    dirs.push_back(dir.empty() ? "." : dir);
    pos = end + 1;
  }
  return dirs;
}

std::string FindProgramInPath(std::string_view name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    std::string host(name);
    return IsExecutableFile(host) ? host : std::string();
  }
  for (const std::string& dir : PathDirectories()) {
    std::string candidate = dir + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace plat::posix
