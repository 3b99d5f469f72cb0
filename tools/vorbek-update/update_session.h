// One update run of vorbek-update on the calling (main) thread: creates the engine (which
// selects the install directory), starts its worker, polls it every 100 ms like the loader's
// window does, answers a test offer, shows progress (the last phase is "done" or "failed"), prints
// what was done, or the failure message and the line "reason: ...", and the final "status N"
// line, and starts the game when asked to after a successful run. With --verbose the run's
// update.log lines go to console.err as they come.
#pragma once

#include <cstdio>

#include "platform/platform.h"
#include "tools/vorbek-update/options.h"

struct SessionConsole {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::FILE* in = stdin;
  bool outIsTerminal = false;  // progress bar instead of plain lines
  bool inIsTerminal = false;   // with outIsTerminal: a test offer may be asked about
};

// Returns the exit code: 0 for UPDATE_OK, 1 for any other result, kExitGameNotStarted when the
// update succeeded but the game asked for could not be started (the reason and a hint go to
// console.err). A successful run writes what it did ("installed version 2 in DIR", "already at
// version 2 in DIR") before the last line; after a failure the line before the last is
// "reason: ..." (UTF-8); the last line written to console.out is always "status N".
int RunUpdateSession(plat::IPlatform& platform, const UpdateOptions& options,
                     const SessionConsole& console);

// Where update.log is on this machine, as a host path ("" when there is no application-data
// folder).
std::string UpdateLogHostPath(plat::IPlatform& platform);
