/*
 * A handler stores the signal's number in one variable, which the run's checks and the platform's
 * waits read and from which EndIfCaught raises the same signal again. The constructor keeps the
 * earlier actions and the destructor puts them back.
 */
#include <signal.h>

#include "platform/signals.h"

namespace kovisk::platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caught_signal = 0;
struct sigaction previous[3];

extern "C" void CatchStopSignal(int signal_number) { caught_signal = signal_number; }

}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  struct sigaction action = {};
  action.sa_handler = CatchStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on where they were; only the waits look at the mark.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &previous[i], nullptr);
}

bool StopSignals::Requested() const { return caught_signal != 0; }

void StopSignals::EndIfCaught() {
  const int signal_number = caught_signal;
  if (signal_number == 0) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  // Raised while blocked, the signal would stay pending and the process would run on, so it is
  // unblocked first.
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
}

bool StopSignalCaught() { return caught_signal != 0; }

}  // namespace kovisk::platform
