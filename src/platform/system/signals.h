#ifndef KOVISK_PLATFORM_SYSTEM_SIGNALS_H_
#define KOVISK_PLATFORM_SYSTEM_SIGNALS_H_

namespace kovisk::platform {

// Tells a run whether it has been asked to stop. The run asks only where nothing it writes is
// half done: between two requests.
class StopRequest {
 public:
  virtual ~StopRequest() = default;
  virtual bool Requested() const = 0;
};

// Catches SIGINT (Ctrl-C), SIGTERM and SIGHUP while it lives (on Windows Ctrl-C, Ctrl-Break and
// the closing of the console, through SetConsoleCtrlHandler): a caught signal only marks the
// run to stop, so the request in hand is finished first. A SIGINT or SIGHUP that the process
// was started with set to be ignored (nohup) stays ignored. SIGXFSZ is ignored meanwhile, so
// that a write past the file-size limit fails as a write. Only one may exist at a time.
class StopSignals : public StopRequest {
 public:
  StopSignals();
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool Requested() const override;

  // When one of the signals was caught, ends the process by it with its default action, so
  // that the caller sees the run ended by that signal (on Windows with the status of a process
  // that Ctrl-C ended); returns otherwise. Output still buffered must be pushed out first.
  void EndIfCaught();
};

// True once one of the stop signals has been caught; for waits inside the platform layer
// (the key prompt, the wait for the message base) that end early on one.
bool StopSignalCaught();

// The number of the stop signal caught (POSIX), for passing it on to a child process; 0 when
// none was caught, and always on Windows, where a child on the same console gets the event
// itself.
int CaughtStopSignal();

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_SYSTEM_SIGNALS_H_
