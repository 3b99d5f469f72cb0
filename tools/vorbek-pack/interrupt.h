// Ctrl-C (SIGINT), SIGTERM and SIGHUP turned into a flag that long work polls, so that a run
// can remove its partial files before it ends. A second signal ends the process at once (the
// next run removes what it left). Main thread: install before starting the work.
#pragma once

#include <atomic>

// Installs the handlers; the returned flag becomes true at the first signal.
const std::atomic<bool>& InstallInterruptFlag();

// The signal that set the flag (0 when none): the exit code is 128 + it.
int InterruptSignal();
