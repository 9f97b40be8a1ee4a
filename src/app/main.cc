#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/real_file_system.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  using namespace kovisk;
  // First of all, so that a signal at any later point lets the run end in order.
  platform::StopSignals stop_signals;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  platform::ProcessEnvironment environment;
  platform::StandardTerminal terminal;
  platform::StandardError errors;
  platform::SystemClock clock(environment);
  std::optional<platform::RealFileSystem> host_files;
  const int status = app::Main(
      arguments, terminal, errors, environment, clock,
      [&host_files](const std::map<char, std::string>& drives,
                    std::optional<char> home_drive) -> platform::FileSystem& {
        host_files.emplace(drives, platform::WorkingDirectory(), home_drive);
        return *host_files;
      },
      &stop_signals);
  // The console has been restored and flushed by now.
  stop_signals.EndIfCaught();
  return status;
}
