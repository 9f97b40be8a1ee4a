#include <fcntl.h>
#include <pty.h>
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
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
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

ProcessResult RunProcess(const ProcessSpec& spec) {
  std::vector<std::string> arguments{spec.program};
  arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> environment = spec.environment;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Standard error kept apart goes to a file that is gone once it has been read.
  int error_file = -1;
  if (spec.errors == Errors::kApart) {
    char error_pattern[] = "/tmp/kovisk-test-stderr-XXXXXX";
    error_file = mkstemp(error_pattern);
    if (error_file < 0) return {};
    unlink(error_pattern);
  }
  int out = -1;
  pid_t pid;
  if (spec.output == Output::kTerminal) {
    pid = forkpty(&out, nullptr, nullptr, nullptr);
  } else {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      dup2(error_file >= 0 ? error_file : fds[1], 2);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      close(fds[0]);
    }
    close(fds[1]);
    out = fds[0];
  }
  if (pid < 0) return {};
  if (pid == 0) {
    if (error_file >= 0 && spec.output == Output::kTerminal) dup2(error_file, 2);
    if (!spec.working_directory.empty() && chdir(spec.working_directory.c_str()) != 0) _exit(127);
    execve(spec.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ProcessResult result;
  const RunningProcess running{pid, spec.output == Output::kTerminal ? out : -1};
  char buffer[4096];
  for (;;) {
    ssize_t got = read(out, buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<size_t>(got));
    if (spec.watch) spec.watch(running, result.output);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  termios modes{};
  if (spec.output == Output::kTerminal && tcgetattr(out, &modes) == 0) {
    result.terminal_modes = modes.c_lflag;
  }
  close(out);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (error_file >= 0) {
    lseek(error_file, 0, SEEK_SET);
    for (;;) {
      ssize_t got = read(error_file, buffer, sizeof buffer);
      if (got <= 0) break;
      result.errors.append(buffer, static_cast<size_t>(got));
    }
    close(error_file);
  }
  return result;
}

}  // namespace kovisk::test_support
