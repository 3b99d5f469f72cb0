// bench-measure: runs one command and reports its wall time and peak memory.
//
//   bench-measure [--out FILE] -- PROGRAM ARGS...
//
// Prints (or appends to FILE) one line "SECONDS PEAK_RSS_KIB EXIT_STATUS": the wall time from
// just before the start to the end of the child, and the largest resident set of the child or
// any process it waited for (getrusage through wait4). The command's standard output goes to
// /dev/null so that terminal output costs neither side anything; standard error is kept.
// Exit status: the child's (128 + signal when it was killed), 127 when it could not start.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* out = nullptr;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
    out = argv[i + 1];
    i += 2;
  }
  if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc) {
    std::fprintf(stderr, "usage: bench-measure [--out FILE] -- PROGRAM ARGS...\n");
    return 2;
  }
  char** command = argv + i + 1;

  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 127;
  }
  if (child == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 127;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  FILE* f = out != nullptr ? std::fopen(out, "a") : stdout;
  if (f == nullptr) {
    std::perror(out);
    return 127;
  }
  std::fprintf(f, "%.4f %ld %d\n", seconds, usage.ru_maxrss, code);
  if (f != stdout) std::fclose(f);
  return code;
}
