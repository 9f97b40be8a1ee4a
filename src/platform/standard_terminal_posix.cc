#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/system_error.h"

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

void StandardTerminal::WaitForKey() {
  std::fflush(stdout);
  termios saved;
  bool raw = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  ::usleep(500 * 1000);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  // A stop signal ends the wait as a key does. The signals are held back between the look at
  // the mark and the wait, so that none slips in between.
  sigset_t stops, previous;
  sigemptyset(&stops);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal_number);
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (!StopSignalCaught()) {
    int ready = ::ppoll(&input, 1, nullptr, &previous);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      char key;
      // The key itself does not matter, nor whether it could be read.
      [[maybe_unused]] ssize_t got = ::read(STDIN_FILENO, &key, 1);
    }
    break;
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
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
