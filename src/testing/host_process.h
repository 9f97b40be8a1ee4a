#ifndef KOVISK_TESTING_HOST_PROCESS_H_
#define KOVISK_TESTING_HOST_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Helpers for tests that run the built binaries on a host tree on the real disk; built into
// the test binary only.
namespace kovisk::test_support {

// Every file and directory under a directory, by its path relative to it: a file with its
// bytes, a directory with "/" after its path and no bytes. Anything else (a link, a FIFO) has
// "?" after its path.
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const std::filesystem::path& dir);

// Makes `dir` hold exactly `tree`: whatever it held before is removed.
void WriteTree(const std::filesystem::path& dir, const Tree& tree);

// The paths at which the two trees differ, one a line; empty when they are equal.
std::string TreeDifference(const Tree& expected, const Tree& actual);

// Lays out the sample host of the given version (15 or 16) as drive C: in `drive`, with the
// control file's days counted back from the fixed test date.
void BuildSampleHost(const std::filesystem::path& drive, int version);

// The environment of a kovisk run on a host laid out as drive C: in `drive`: GTPATH C:\GT,
// the drive mapped, the fixed test time in UTC.
std::vector<std::string> KoviskEnvironment(const std::filesystem::path& drive);

// Starts `argv` with exactly `environment` in `directory`, with standard input from
// /dev/null and standard output and error into the file `output`. When `gate` is not -1 the
// child waits, before it starts the program, until that descriptor reads end of file, so
// that several children can be let go at once. Returns the child's process id.
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& directory, const std::filesystem::path& output,
                   int gate = -1);

// Waits for the child and returns its wait status.
int WaitProgram(pid_t pid);

// How a program ended and what it wrote on standard output and error together.
struct ProgramEnd {
  int status = 0;  // the wait status
  std::string output;
};

// StartProgram and WaitProgram in one, with the output read back from `output`.
ProgramEnd RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory, const std::filesystem::path& output);

// "exit status N" or "killed by signal N", for failure messages.
std::string DescribeStatus(int status);

// The full path of a program found on PATH, or empty when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_HOST_PROCESS_H_
