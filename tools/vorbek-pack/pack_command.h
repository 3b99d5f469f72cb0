// The pack command of vorbek-pack as the operator runs it: parses its arguments, runs the job
// (on a thread of its own while the main thread draws the progress bar on a terminal), stops it
// cleanly on Ctrl-C, and prints the summary or the JSON summary. Main thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

struct PackConsole {
  std::FILE* out = stdout;      // summary, usage, version
  std::FILE* err = stderr;      // messages and the progress bar
  bool errIsTerminal = false;   // draw the progress bar on err
};

// Exit code: 0 done, 1 refused or failed, 2 usage, 128 + signal when interrupted.
int RunPackCommand(plat::IPlatform& platform, const std::vector<std::string>& args,
                   const PackConsole& console);
