#include "tools/vorbek-pack/interrupt.h"

#include <signal.h>

namespace {

std::atomic<bool> g_interrupted{false};
volatile sig_atomic_t g_signal = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

void OnSignal(int signal) {
  if (g_interrupted.load()) {
    // The second signal: the operator does not want to wait for the cleanup.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  g_signal = signal;
  g_interrupted.store(true);
}

}  // namespace

const std::atomic<bool>& InstallInterruptFlag() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  return g_interrupted;
}

int InterruptSignal() { return g_signal; }
