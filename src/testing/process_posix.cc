/*
 * Runs programs for the tests on a POSIX system and collects what they write and how they end.
 * StartProcess prepares arguments, environment and descriptors, forks, and hands back a State that
 * owns the child and the reading descriptors. WaitProcess takes that State over, drains the
 * output, reaps the child and closes the descriptors; if it is never called, the StartedProcess
 * destructor kills and reaps the child instead. The remaining functions cover the time zone, the
 * search on PATH and a small tmpfs.
 */
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "testing/process.h"

namespace kovisk::test_support {

const bool kSystemHasDriveLetters = false;

const char* const kConsoleLineEnd = "\n";

bool TerminalsAvailable() { return true; }

SmallDisk::SmallDisk(const std::filesystem::path& directory, size_t bytes, size_t inodes)
    : directory_(directory) {
  std::string options = "size=" + std::to_string(bytes);
  // Zero inodes leaves the option out, so that tmpfs applies its own default limit.
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  // A refused mount, for instance without the needed rights, is no error here: mounted_ stays
  // false and the destructor leaves the directory alone.
  mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount out of the tree even while a file on it is still open, where a
  // plain unmount would fail as busy.
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
}

void SetTimeZone(const std::optional<std::string>& zone) {
  if (zone) {
    ::setenv("TZ", zone->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // With "/a::/b" the pieces are "/a", an empty one and "/b"; then start is 7, past the size of 6,
  // and the loop ends. Empty pieces are skipped, not taken as the current directory.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// Holds bare descriptors and has no destructor of its own, so whoever owns the State last must
// close them and reap the pid.
struct StartedProcess::State {
  pid_t pid = -1;
  Output output = Output::kPipe;
  // The reading end of the output's pipe, or the terminal; -1 for output into a file.
  int reader = -1;
  // The file that standard error kept apart goes to, already unlinked; -1 when it is not kept
  // apart.
  int error_file = -1;
  std::string output_file;
  std::function<void(const RunningProcess&, const std::string&)> watch;
};

StartedProcess::StartedProcess() = default;
StartedProcess::StartedProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
StartedProcess::StartedProcess(StartedProcess&& other) noexcept = default;
StartedProcess& StartedProcess::operator=(StartedProcess&& other) noexcept = default;

StartedProcess::~StartedProcess() {
  // The state is null after a failed start, after a move, and once WaitProcess has taken it.
  if (!state_) return;
  ::kill(state_->pid, SIGKILL);
  ::waitpid(state_->pid, nullptr, 0);
  if (state_->reader >= 0) ::close(state_->reader);
  if (state_->error_file >= 0) ::close(state_->error_file);
}

StartedProcess StartProcess(const ProcessSpec& spec) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> arguments{spec.program};
  arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> environment;
  for (const auto& [name, value] : spec.environment) environment.push_back(name + "=" + value);
  std::vector<char*> argv;
  // These pointers reach into the strings of `arguments`, so that vector must not change from here
  // until execve. The same holds for `envp` and `environment`.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // A gate on descriptors 0 to 2 would be overwritten when the standard streams are set up in the
  // child, so it is refused.
  if (spec.start_gate >= 0 && spec.start_gate <= 2) return {};

  auto state = std::make_unique<StartedProcess::State>();
  state->output = spec.output;
  state->output_file = spec.output_file;
  state->watch = spec.watch;
  // Standard error kept apart goes to a file that is gone once it has been read.
  if (spec.errors == Errors::kApart) {
    char error_pattern[] = "/tmp/kovisk-test-stderr-XXXXXX";
    state->error_file = mkstemp(error_pattern);
    if (state->error_file < 0) return {};
    // The name goes at once; the open descriptor alone keeps the file alive, so nothing is left
    // over however the test ends.
    unlink(error_pattern);
  }
  const auto fail = [&state]() -> StartedProcess {
    if (state->error_file >= 0) close(state->error_file);
    return {};
  };

  pid_t pid;
  if (spec.output == Output::kTerminal) {
    // forkpty already makes the terminal the child's standard input, output and error; both ways
    // of forking meet again at the `pid == 0` branch below.
    pid = forkpty(&state->reader, nullptr, nullptr, nullptr);
    if (pid < 0) return fail();
  } else {
    int writer = -1;
    if (spec.output == Output::kFile) {
      writer = open(spec.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (writer < 0) return fail();
    } else {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return fail();
      state->reader = fds[0];
      writer = fds[1];
    }
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid = fork();
    if (pid == 0) {
      // The copies that dup2 makes do not carry close-on-exec, so they survive execve while the
      // originals do not. _exit keeps the child from running the exit handlers of the tests'
      // process.
      if (null < 0 || dup2(null, 0) < 0 || dup2(writer, 1) < 0 ||
          dup2(state->error_file >= 0 ? state->error_file : writer, 2) < 0) {
        _exit(126);
      }
    }
    if (null >= 0) close(null);
    // The parent must give up its writing end, or reading the pipe would never reach end of file.
    close(writer);
    if (pid < 0) {
      if (state->reader >= 0) close(state->reader);
      return fail();
    }
  }
  if (pid == 0) {
    if (state->error_file >= 0 && spec.output == Output::kTerminal) dup2(state->error_file, 2);
    // No other descriptor of the tests' process stays open: a gate's writing end held by a
    // sibling would never let the gate read end of file.
    const int gate = spec.start_gate;
    // With gate 7 the two calls close 3 to 6 and then 8 upwards. Gate 3 has nothing below it to
    // close, and the range 3 to 2 would be invalid.
    if (gate > 3) close_range(3, static_cast<unsigned>(gate) - 1, 0);
    close_range(gate >= 0 ? static_cast<unsigned>(gate) + 1 : 3, ~0u, 0);
    if (gate >= 0) {
      char byte;
      // Bytes sent through the gate are thrown away; only the closing of the last writing end lets
      // the program go.
      while (read(gate, &byte, 1) > 0) {
      }
      close(gate);
    }
    if (!spec.working_directory.empty() && chdir(spec.working_directory.c_str()) != 0) _exit(127);
    execve(spec.program.c_str(), argv.data(), envp.data());
    // The fork has already succeeded, so a program that cannot be executed counts as started and
    // shows up as exit status 127.
    _exit(127);
  }
  state->pid = pid;
  return StartedProcess(std::move(state));
}

namespace {

// Appends everything that is left to read from `fd` to `text`, calling `each` after each piece.
void ReadToEnd(int fd, std::string& text, const std::function<void()>& each = {}) {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    // An error ends the reading just as end of file does: on Linux a terminal reports EIO once its
    // last user is gone.
    if (got <= 0) return;
    text.append(buffer, static_cast<size_t>(got));
    if (each) each();
  }
}

}  // namespace

void StopProcess(const RunningProcess& running) { kill(static_cast<pid_t>(running.id), SIGTERM); }

ProcessResult WaitProcess(StartedProcess process) {
  ProcessResult result;
  if (!process.state_) return result;
  // Taking the state out leaves `process` empty, so its destructor will not kill the child.
  std::unique_ptr<StartedProcess::State> state = std::move(process.state_);
  const RunningProcess running{state->pid, state->output == Output::kTerminal ? state->reader : -1};
  if (state->reader >= 0) {
    // Reading comes before waitpid, since a program that has filled the pipe blocks until someone
    // reads and would never end.
    ReadToEnd(state->reader, result.output, [&] {
      if (state->watch) state->watch(running, result.output);
    });
  }
  int status = 0;
  waitpid(state->pid, &status, 0);
  termios modes{};
  // The modes can be asked for only while the terminal's descriptor is still open.
  if (state->output == Output::kTerminal && tcgetattr(state->reader, &modes) == 0) {
    result.terminal_modes = modes.c_lflag;
  }
  if (state->reader >= 0) close(state->reader);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (state->error_file >= 0) {
    // The child wrote through a duplicate that shares this file offset, which now stands at the
    // end; without the rewind nothing would be read.
    lseek(state->error_file, 0, SEEK_SET);
    ReadToEnd(state->error_file, result.errors);
    close(state->error_file);
  }
  if (state->output == Output::kFile) {
    int file = open(state->output_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
      ReadToEnd(file, result.output);
      close(file);
    }
  }
  return result;
}

}  // namespace kovisk::test_support
