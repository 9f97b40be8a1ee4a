#ifndef KOVISK_TESTING_PROCESS_H_
#define KOVISK_TESTING_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Starting programs from the tests, in the form the system under test offers.
namespace kovisk::test_support {

enum class Output {
  kPipe,      // standard output is a pipe; standard input is empty
  kTerminal,  // all three are a new terminal (see TerminalsAvailable)
};

enum class Errors {
  kWithOutput,  // standard error goes where standard output goes
  kApart,       // standard error is kept apart (ProcessResult::errors)
};

// The program while it runs, for a watch.
struct RunningProcess {
  int64_t id = 0;     // its process id
  int terminal = -1;  // on a POSIX terminal: the terminal's descriptor
};

struct ProcessSpec {
  std::string program;
  std::vector<std::string> arguments;
  // The whole environment of the program, "NAME=value" each; nothing else is passed on.
  std::vector<std::string> environment;
  // Empty: the tests' own working directory.
  std::string working_directory;
  Output output = Output::kPipe;
  Errors errors = Errors::kWithOutput;
  // Called with the output so far each time more of it arrives; may be empty.
  std::function<void(const RunningProcess&, const std::string& output)> watch = {};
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

// Runs the program to its end.
ProcessResult RunProcess(const ProcessSpec& spec);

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
