#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/system/signals.h"

namespace kovisk::platform {

namespace {

// What a process that Ctrl-C ends reports to the one that started it (cmd asks "Terminate batch
// job (Y/N)?" on it).
constexpr UINT kEndedByControlC = 0xC000013AU;
// Windows ends a process whose console is closed a few seconds after asking it to stop; the
// request in hand gets almost all of that time.
constexpr DWORD kCloseWaitMilliseconds = 4500;

std::atomic<bool> caught{false};
// Set when the run has finished the request in hand and is ending.
HANDLE run_ended = nullptr;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI CatchStopEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // Handled: the run goes on to the end of the request in hand and then ends.
      caught = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends as soon as this returns, so it returns only when the run has ended
      // by itself or the time Windows gives is nearly up.
      caught = true;
      if (run_ended != nullptr) ::WaitForSingleObject(run_ended, kCloseWaitMilliseconds);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

StopSignals::StopSignals() {
  caught = false;
  if (run_ended == nullptr) run_ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(run_ended);
  ::SetConsoleCtrlHandler(CatchStopEvent, TRUE);
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(CatchStopEvent, FALSE);
  if (run_ended != nullptr) ::SetEvent(run_ended);
}

bool StopSignals::Requested() const { return caught; }

void StopSignals::EndIfCaught() {
  if (!caught) return;
  std::fflush(nullptr);
  ::SetEvent(run_ended);
  ::ExitProcess(kEndedByControlC);
}

bool StopSignalCaught() { return caught; }

int CaughtStopSignal() { return 0; }

}  // namespace kovisk::platform
