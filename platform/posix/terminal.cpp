#include "platform/terminal.h"

#include <unistd.h>

namespace plat {

bool IsTerminal(StdStream stream) {
  int fd = STDIN_FILENO;
  if (stream == StdStream::Output) fd = STDOUT_FILENO;
  if (stream == StdStream::Error) fd = STDERR_FILENO;
  return isatty(fd) == 1;
}

}  // namespace plat
