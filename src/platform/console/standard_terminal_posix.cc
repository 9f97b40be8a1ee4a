#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/errors/system_error.h"
#include "platform/system/signals.h"

namespace kovisk::platform {

struct StandardTerminal::SystemState {};

StandardTerminal::StandardTerminal()
    : output_is_terminal_(::isatty(STDOUT_FILENO) == 1),
      interactive_(output_is_terminal_ && ::isatty(STDIN_FILENO) == 1) {
  // A reader of the console that goes away must not stop a run between storing a reply and
  // writing its header back; the run goes on and its console lines are lost.
  std::signal(SIGPIPE, SIG_IGN);
}

StandardTerminal::~StandardTerminal() = default;

void StandardTerminal::Emit(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) NoteWriteFailure();
}

void StandardTerminal::Flush() {
  if (std::fflush(stdout) != 0) NoteWriteFailure();
}

void StandardTerminal::NoteWriteFailure() {
  const int error = errno;
  // The stream takes what comes next as if nothing had happened.
  std::clearerr(stdout);
  if (error == EPIPE || write_problem_) return;
  write_problem_ = SystemErrorMessage(static_cast<unsigned long>(error));
}

namespace {

volatile sig_atomic_t stop_typed = 0;
volatile sig_atomic_t continued = 0;

extern "C" void NoteStopTyped(int) { stop_typed = 1; }
extern "C" void NoteContinued(int) { continued = 1; }

// While it lives, Ctrl-Z (SIGTSTP) and a continue (SIGCONT) only mark the key wait, which
// then gives the terminal back before it stops and takes its own modes again once it runs on:
// a shell that continues the program (fg) may have set the terminal to its own liking while
// the program was stopped. A stop signal that the program was started to ignore stays ignored.
class StopAndContinueMarks {
 public:
  StopAndContinueMarks() {
    stop_typed = 0;
    continued = 0;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = NoteContinued;
    ::sigaction(SIGCONT, &action, &previous_continue_);
    ::sigaction(SIGTSTP, nullptr, &previous_stop_);
    if (previous_stop_.sa_handler != SIG_IGN) {
      action.sa_handler = NoteStopTyped;
      ::sigaction(SIGTSTP, &action, nullptr);
    }
  }
  ~StopAndContinueMarks() {
    ::sigaction(SIGTSTP, &previous_stop_, nullptr);
    ::sigaction(SIGCONT, &previous_continue_, nullptr);
  }
  StopAndContinueMarks(const StopAndContinueMarks&) = delete;
  StopAndContinueMarks& operator=(const StopAndContinueMarks&) = delete;

  // Stops the program as Ctrl-Z does when nothing catches it, and returns once it is
  // continued. The stop signal is held back when this is called. Where the system discards
  // the stop (a program whose process group no shell controls), returns at once.
  void StopHere() {
    struct sigaction ours;
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &ours);
    sigset_t just_stop;
    sigemptyset(&just_stop);
    sigaddset(&just_stop, SIGTSTP);
    ::raise(SIGTSTP);
    // The pending stop takes effect as soon as it is let through.
    ::sigprocmask(SIG_UNBLOCK, &just_stop, nullptr);
    ::sigprocmask(SIG_BLOCK, &just_stop, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
  }

 private:
  struct sigaction previous_stop_ = {};
  struct sigaction previous_continue_ = {};
};

}  // namespace

void StandardTerminal::WaitForKey() {
  std::fflush(stdout);
  sigset_t previous;
  {
    StopAndContinueMarks marks;
    termios saved;
    bool raw = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    ::usleep(500 * 1000);
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    // A stop signal ends the wait as a key does. The signals are held back between the look at
    // the marks and the wait, so that none slips in between.
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) {
      sigaddset(&held, signal_number);
    }
    ::sigprocmask(SIG_BLOCK, &held, &previous);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (!StopSignalCaught()) {
      if (stop_typed) {
        stop_typed = 0;
        if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        marks.StopHere();
        continued = 1;
      }
      if (continued) {
        continued = 0;
        // Continued in the background (bg), the program is stopped by the terminal here until
        // it is back in the foreground.
        if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
      }
      int ready = ::ppoll(&input, 1, nullptr, &previous);
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        char key;
        // The key itself does not matter, nor whether it could be read.
        [[maybe_unused]] ssize_t got = ::read(STDIN_FILENO, &key, 1);
      }
      break;
    }
    if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  // A Ctrl-Z typed after the key stops the program now, with the terminal given back.
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void StandardError::Emit(std::string_view text) {
  // Standard output goes first, so that a hint follows the console line it explains.
  std::fflush(stdout);
  while (!text.empty()) {
    ssize_t done = ::write(STDERR_FILENO, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text.remove_prefix(static_cast<size_t>(done));
  }
}

}  // namespace kovisk::platform
