#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/system/child_process.h"
#include "platform/errors/system_error.h"

namespace kovisk::platform {

namespace {

// Closes what it holds when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads what the pipe holds now into `into`; false once it has ended.
bool ReadAvailable(int fd, std::string& into) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

ChildEnd SystemChildProcesses::Run(const ChildRun& run, const std::function<void()>& each_second,
                                   const StopRequest* stop) {
  ChildEnd end;
  int output_pipe[2], error_pipe[2];
  if (::pipe2(output_pipe, O_CLOEXEC) != 0) {
    end.problem = SystemErrorMessage(static_cast<unsigned long>(errno));
    return end;
  }
  Descriptor output_read(output_pipe[0]), output_write(output_pipe[1]);
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    end.problem = SystemErrorMessage(static_cast<unsigned long>(errno));
    return end;
  }
  Descriptor error_read(error_pipe[0]), error_write(error_pipe[1]);
  // Everything the child needs is made before it starts: after fork only calls that are safe
  // there are made.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.program.c_str()));
  for (const std::string& argument : run.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The stop signals wait while the child is made: in it, until its program starts, the
  // parent's handlers would catch them and the program would never know. The child takes the
  // default action for each the parent catches (one the parent ignores stays ignored), and
  // then gets what came meanwhile.
  sigset_t stop_signals, before;
  sigemptyset(&stop_signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, signal_number);
  ::sigprocmask(SIG_BLOCK, &stop_signals, &before);
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    end.problem = SystemErrorMessage(static_cast<unsigned long>(error));
    return end;
  }
  if (child == 0) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action;
      if (::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
        action.sa_handler = SIG_DFL;
        ::sigaction(signal_number, &action, nullptr);
      }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    const int empty = ::open("/dev/null", O_RDONLY);
    if (empty < 0 || ::dup2(empty, STDIN_FILENO) < 0 ||
        ::dup2(output_write.get(), STDOUT_FILENO) < 0 ||
        ::dup2(error_write.get(), STDERR_FILENO) < 0 ||
        ::chdir(run.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(run.program.c_str(), argv.data());
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  output_write.Close();
  error_write.Close();
  for (int fd : {output_read.get(), error_read.get()}) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  end.started = true;
  bool output_open = true, error_open = true, stop_passed = false;
  auto next_second = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (output_open || error_open) {
    if (!stop_passed && stop != nullptr && stop->Requested()) {
      // The child finishes the request in hand and ends by the signal, as a run does.
      stop_passed = true;
      if (const int signal_number = CaughtStopSignal(); signal_number != 0) {
        ::kill(child, signal_number);
      }
    }
    struct pollfd pipes[2] = {{output_open ? output_read.get() : -1, POLLIN, 0},
                              {error_open ? error_read.get() : -1, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        next_second - std::chrono::steady_clock::now());
    const int ready = ::poll(
        pipes, 2, static_cast<int>(std::max<long long>(0, std::min<long long>(100, left.count()))));
    if (ready > 0) {
      if (output_open && (pipes[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        output_open = ReadAvailable(output_read.get(), end.output);
      }
      if (error_open && (pipes[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        error_open = ReadAvailable(error_read.get(), end.errors);
      }
    }
    if (std::chrono::steady_clock::now() >= next_second) {
      next_second += std::chrono::seconds(1);
      if (each_second) each_second();
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

std::string OwnProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

}  // namespace kovisk::platform
