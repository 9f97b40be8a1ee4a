#ifndef KOVISK_APP_RUN_H_
#define KOVISK_APP_RUN_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/run_log.h"
#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "platform/files/file_system.h"
#include "platform/files/user_files.h"
#include "platform/system/clock.h"
#include "platform/system/environment.h"
#include "platform/system/signals.h"

namespace kovisk::app {

// What a run reaches the outside world through.
struct RunServices {
  platform::FileSystem& fs;
  platform::Console& console;
  platform::Clock& clock;
  const platform::Environment& environment;
  // Standard error, for hints about failures; none in tests that only watch the console.
  platform::ErrorOutput* errors = nullptr;
  // Called whenever the run has something the sysop must see: a request answered or left
  // unanswered, a start-up message, the report or the overview asked for, an unhandled
  // failure, the error trap. May be empty.
  std::function<void()> attention;
  // The run's log; none when no log is kept.
  RunLog* log = nullptr;
  // Asked between requests whether the run must stop; may be null.
  const platform::StopRequest* stop = nullptr;
  // The files the user names by their paths on this system (the overview page); null for the
  // system's own.
  platform::UserFiles* user_files = nullptr;
};

// One whole run: banner, host discovery, day number, control table, echo table, then the
// request scan (or, for Action::kReport, the one report, for Action::kOverview the node and
// conference tables) and "  DONE". For Action::kDryRun each stored reply is shown after its
// request line; the caller hands in a file system that keeps changes in memory for these.
// Returns the exit status: 0 at every end of the run, except an overview page that cannot be
// written (its message goes to `errors`, status 1) and, with options.exit_status, a run that
// ended in a start-up message, an unhandled failure (the wait for another run's hold on the
// message base among them) or the error trap (status 1). With options.quiet an unhandled
// failure never waits for a key.
int Run(const Options& options, RunServices& services);

// The program: reads the options, answers --help and --version, and otherwise makes the
// console and runs. `host_files` is the real file system; dry runs and reports see it
// through an overlay that keeps every change in memory. With --quiet the console and `errors`
// are held until the run calls for attention. `stop` (may be null) ends the request scan
// between two requests, without "  DONE". The DOSBox configuration, the log and the page of
// --overview --html are `user_files` (null: the system's own). A command line it cannot take writes
// the problem and a pointer to --help to `errors` and returns 2 having read nothing, as does a
// KOVISK_CODEPAGE or KOVISK_EXIT_STATUS it cannot read; otherwise it returns what Run returns,
// KOVISK_EXIT_STATUS=1 standing for
// --exit-status. A dry run ends with a line on `errors` that no host file was changed.
//
// The drives are the mounts of a DOSBox configuration (--dosbox-conf or KOVISK_DOSBOX_CONF)
// with KOVISK_DRIVE_X over them; `make_host_files` gives the real file system for them and
// the drive of GTPATH, with standard error (held with --quiet) for its notices.
using HostFilesMaker = std::function<platform::FileSystem&(
    const std::map<char, std::string>& drives, std::optional<char> home_drive,
    platform::ErrorOutput& notices)>;
int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& environment,
         platform::Clock& clock, const HostFilesMaker& make_host_files,
         const platform::StopRequest* stop = nullptr, platform::UserFiles* user_files = nullptr);

// The same with one file system whatever the drives, for tests.
int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& environment,
         platform::Clock& clock, platform::FileSystem& host_files,
         const platform::StopRequest* stop = nullptr, platform::UserFiles* user_files = nullptr);

// Writes the banner: the title line of 80 characters, the rule and an empty line.
void WriteBanner(platform::Console& console);

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_H_
