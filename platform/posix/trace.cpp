// PosixPlatform's debugger output: stderr in UTF-8 when VORBEK_TRACE=1, otherwise nothing.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/posix/posix_platform.h"
#include "platform/text.h"

namespace plat {

void PosixPlatform::OutputDebugStringA(std::string_view ansiText) {
  const char* flag = std::getenv("VORBEK_TRACE");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  std::string line = AnsiToUtf8(ansiText);
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write per line under a lock, so lines from two threads never interleave.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace plat
