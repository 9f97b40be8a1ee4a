#include <string>
#include <vector>

#include "app/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/real_file_system.h"

int main(int argc, char** argv) {
  using namespace kovisk;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  platform::ProcessEnvironment environment;
  platform::StandardTerminal terminal;
  platform::StandardError errors;
  platform::SystemClock clock(environment);
  platform::RealFileSystem host_files(
      platform::RealFileSystem::DrivesFromEnvironment(environment), platform::WorkingDirectory(),
      platform::RealFileSystem::DriveOf(environment.Get("GTPATH").value_or("")));
  return app::Main(arguments, terminal, errors, environment, clock, host_files);
}
