#ifndef KOVISK_PLATFORM_CHILD_PROCESS_H_
#define KOVISK_PLATFORM_CHILD_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/system/signals.h"

namespace kovisk::platform {

// A program to run as a child process, with its standard input empty and its standard output
// and standard error kept apart.
struct ChildRun {
  std::string program;  // its host path
  std::vector<std::string> arguments;
  std::string working_directory;  // a host path
};

// How a child process ended, and what it wrote.
struct ChildEnd {
  bool started = false;
  std::string problem;  // why it could not be started, in the system's words
  int status = 0;       // its exit status when it exited
  int signal = 0;       // the signal that ended it, if one did (POSIX)
  std::string output;
  std::string errors;
};

class ChildProcesses {
 public:
  virtual ~ChildProcesses() = default;
  // Runs the program to its end. `each_second` (may be empty) is called about once a second
  // while it runs. When `stop` (may be null) asks to stop, the child gets the same stop signal
  // once, so that it ends as a run ends on it; its end is still waited for.
  virtual ChildEnd Run(const ChildRun& run, const std::function<void()>& each_second,
                       const StopRequest* stop) = 0;
};

// The system's own processes.
class SystemChildProcesses : public ChildProcesses {
 public:
  ChildEnd Run(const ChildRun& run, const std::function<void()>& each_second,
               const StopRequest* stop) override;
};

// The host path of this program's own executable; empty when the system cannot tell.
std::string OwnProgramPath();

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_CHILD_PROCESS_H_
