#include <signal.h>

#include "platform/system/signals.h"

namespace kovisk::platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caught_signal = 0;
struct sigaction previous[3];
struct sigaction previous_file_size;

extern "C" void CatchStopSignal(int signal_number) { caught_signal = signal_number; }

}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  struct sigaction action = {};
  action.sa_handler = CatchStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on where they were; only the waits look at the mark.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    ::sigaction(kStopSignals[i], nullptr, &previous[i]);
    // A hang-up or an interrupt that the caller set to be ignored (nohup, a job started in the
    // background) stays ignored: the run goes on through it, as the caller asked.
    if (kStopSignals[i] != SIGTERM && previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kStopSignals[i], &action, nullptr);
  }
  // A write past the file-size limit (ulimit -f) then fails as a write that the disk refuses,
  // and is reported, instead of ending the process unsaid.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &previous_file_size);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &previous[i], nullptr);
  ::sigaction(SIGXFSZ, &previous_file_size, nullptr);
}

bool StopSignals::Requested() const { return caught_signal != 0; }

void StopSignals::EndIfCaught() {
  const int signal_number = caught_signal;
  if (signal_number == 0) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
}

bool StopSignalCaught() { return caught_signal != 0; }

int CaughtStopSignal() { return caught_signal; }

}  // namespace kovisk::platform
