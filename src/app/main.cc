#include <string>
#include <vector>

#include "app/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/real_file_system.h"

int main(int argc, char** argv) {
  using namespace kovisk;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  platform::ProcessEnvironment environment;
  platform::StandardTerminal terminal;
  std::optional<std::string> no_colour = environment.Get("NO_COLOR");
  const bool colours = terminal.OutputIsTerminal() && (!no_colour || no_colour->empty());
  platform::Console console(terminal, colours ? platform::Colours::kOn : platform::Colours::kOff);
  platform::SystemClock clock(environment);
  platform::RealFileSystem fs(platform::RealFileSystem::DrivesFromEnvironment(environment),
                              platform::WorkingDirectory());
  app::RunServices services{fs, console, clock, environment, {}};
  return app::Run(arguments, services);
}
