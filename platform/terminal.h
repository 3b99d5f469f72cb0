// Whether the standard streams of the running program are an interactive terminal (isatty /
// GetConsoleMode). Console programs use it to choose between a redrawn progress bar and plain
// lines, and to decide whether they may ask the user a question. Thread-safe, never fails:
// anything that is not a terminal (pipe, file, closed stream) gives false.
#pragma once

namespace plat {

enum class StdStream { Input, Output, Error };

bool IsTerminal(StdStream stream);

}  // namespace plat
