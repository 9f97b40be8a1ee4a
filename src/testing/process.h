#ifndef KOVISK_TESTING_PROCESS_H_
#define KOVISK_TESTING_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Starting programs from the tests, in the form the system under test offers.
namespace kovisk::test_support {

enum class Output {
  kPipe,      // standard output is a pipe; standard input is empty
  kFile,      // standard output goes into ProcessSpec::output_file; standard input is empty
  kTerminal,  // all three are a new terminal (see TerminalsAvailable)
};

enum class Errors {
  kWithOutput,  // standard error goes where standard output goes
  kApart,       // standard error is kept apart (ProcessResult::errors)
};

// Environment variables by name.
using EnvironmentVariables = std::map<std::string, std::string>;

// The program while it runs, for a watch.
struct RunningProcess {
  int64_t id = 0;     // its process id
  int terminal = -1;  // on a POSIX terminal: the terminal's descriptor
};

struct ProcessSpec {
  std::string program;
  std::vector<std::string> arguments;
  // The whole environment of the program; nothing else is passed on.
  EnvironmentVariables environment;
  // Empty: the tests' own working directory.
  std::string working_directory;
  Output output = Output::kPipe;
  Errors errors = Errors::kWithOutput;
  // Called with the output so far each time more of it arrives (not with Output::kFile); may
  // be empty.
  std::function<void(const RunningProcess&, const std::string& output)> watch = {};
  // With Output::kFile: the file that the output goes into, made anew. Nothing has to read it
  // while the program runs, so several programs can run at once; WaitProcess reads it back.
  std::string output_file = {};
  // POSIX: when not -1, a descriptor of the tests' process (the reading end of a pipe) that
  // the new process reads to its end before it starts the program, so that several programs
  // can be let go at once by closing the writing end. No other descriptor of the tests'
  // process stays open in the program, so a sibling never holds the writing end.
  int start_gate = -1;
};

struct ProcessResult {
  // Everything the program wrote, as it wrote it.
  std::string output;
  // Standard error, when it was kept apart.
  std::string errors;
  // Its exit status; -1 when it could not be started or did not exit by itself.
  int status = -1;
  // The signal that ended it, if one did (POSIX).
  int signal = 0;
  // On a POSIX terminal: the terminal's local modes once the program has ended.
  uint64_t terminal_modes = 0;
};

// A program started by StartProcess, until WaitProcess has seen its end. One that goes
// without a wait is killed and waited for then.
class StartedProcess {
 public:
  struct State;  // what the system gave for it

  StartedProcess();
  explicit StartedProcess(std::unique_ptr<State> state);
  ~StartedProcess();
  StartedProcess(StartedProcess&& other) noexcept;
  StartedProcess& operator=(StartedProcess&& other) noexcept;

  // False when the program could not be started.
  bool started() const { return state_ != nullptr; }

 private:
  friend ProcessResult WaitProcess(StartedProcess process);
  std::unique_ptr<State> state_;
};

// Starts the program and returns at once. Output that goes into a pipe or a terminal is read
// by WaitProcess only, so a program that writes much of it waits until then.
StartedProcess StartProcess(const ProcessSpec& spec);

// Reads the program's output (calling the watch) until it ends, and returns how it ended. A
// program that was not started ends with status -1 and no output.
ProcessResult WaitProcess(StartedProcess process);

// Runs the program to its end: StartProcess and WaitProcess in one.
ProcessResult RunProcess(const ProcessSpec& spec);

// Asks the running program to end: SIGTERM (POSIX), or ends it at once (Windows).
void StopProcess(const RunningProcess& running);

// "exit status N", "killed by signal N" or "not started", for failure messages.
std::string DescribeEnd(const ProcessResult& result);

// The full path of a program found on PATH, or empty when there is none.
std::string FindOnPath(const std::string& name);

// True when RunProcess can give a program a terminal of its own.
bool TerminalsAvailable();

// Sets the time zone of the tests' own process (nothing: the system's zone) as TZ would, and
// makes the C library take it up.
void SetTimeZone(const std::optional<std::string>& zone);

// A small file system of its own mounted on an empty directory for as long as the object lives
// (a tmpfs, where the tests run as root on Linux), to fill up; with `inodes` it holds no more
// than that many files and directories. mounted() is false where the system cannot do that.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& directory, size_t bytes, size_t inodes = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path directory_;
  bool mounted_ = false;
};

// True where the system has drive letters of its own (Windows): a DOS drive that no
// KOVISK_DRIVE_X maps is that drive, host paths begin with one, and names ignore case.
extern const bool kSystemHasDriveLetters;

// The console line end that programs write on this system.
extern const char* const kConsoleLineEnd;

// The text with every console line end turned into "\n".
std::string WithNewlines(std::string text);

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_PROCESS_H_
