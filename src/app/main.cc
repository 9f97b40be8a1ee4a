#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/console/console.h"
#include "platform/files/real_file_system.h"
#include "platform/files/user_files.h"
#include "platform/system/child_process.h"
#include "platform/system/clock.h"
#include "platform/system/directory_watch.h"
#include "platform/system/environment.h"
#include "platform/system/signals.h"
#include "platform/system/standard_streams.h"

int main(int argc, char** argv) {
  using namespace kovisk;
  // Before anything is opened, so that no host file can take a standard stream's number.
  platform::OpenMissingStandardStreams();
  // Then, so that a signal at any later point lets the run end in order.
  platform::StopSignals stop_signals;
  int status = 0;
  {
    const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
    platform::ProcessEnvironment environment;
    platform::StandardTerminal terminal;
    platform::StandardError errors;
    platform::SystemClock clock(environment);
    platform::SystemUserFiles user_files;
    std::optional<platform::RealFileSystem> host_tree;
    const auto make_host_tree =
        [&host_tree](const std::map<char, std::string>& drives, std::optional<char> home_drive,
                     std::optional<char> current_drive,
                     platform::ErrorOutput& notices) -> platform::FileSystem& {
      host_tree.emplace(drives, platform::WorkingDirectory(), home_drive,
                        platform::RealFileSystemSetup{&notices, {}});
      host_tree->SetCurrentDrive(current_drive);
      return *host_tree;
    };
    platform::SystemChildProcesses children;
    app::ProgramServices services{terminal,   errors,         environment,           clock,
                                  user_files, make_host_tree, platform::ProcessId(), &stop_signals};
    services.program = platform::OwnProgramPath();
    services.children = &children;
    services.watch_directory = [](const std::string& dir) { return platform::WatchDirectory(dir); };
    services.seconds_now = [] { return static_cast<int64_t>(platform::SystemSeconds()); };
    status = app::Main(arguments, services);
  }
  // The console has been restored and flushed by now, and the terminal put back as it was.
  stop_signals.EndIfCaught();
  return status;
}
