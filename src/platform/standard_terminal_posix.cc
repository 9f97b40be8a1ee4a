#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/console.h"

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
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void StandardTerminal::Flush() { std::fflush(stdout); }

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
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, -1) > 0) {
    char key;
    (void)::read(STDIN_FILENO, &key, 1);
  }
  if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void StandardTerminal::Hint(std::string_view line) {
  // The transcript so far goes first, so that both read in order on one screen.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace kovisk::platform
