#ifndef KOVISK_PLATFORM_SYSTEM_ENVIRONMENT_H_
#define KOVISK_PLATFORM_SYSTEM_ENVIRONMENT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovisk::platform {

// The process environment: variables, looked up by their exact name.
class Environment {
 public:
  virtual ~Environment() = default;
  // Returns the variable's value, or nothing when it is not set.
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
};

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) const override;
};

// The program's arguments after its name, as the user typed them: on Windows read from the
// system's own UTF-16 command line and given as UTF-8, like the environment's values.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Returns the id of this process.
long ProcessId();

// Returns the process's working directory as a host path, or "/" when it cannot be told.
std::string WorkingDirectory();

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_SYSTEM_ENVIRONMENT_H_
