#ifndef KOVISK_APP_RUN_H_
#define KOVISK_APP_RUN_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_services.h"
#include "platform/console/console.h"
#include "platform/files/file_system.h"
#include "platform/files/user_files.h"
#include "platform/system/child_process.h"
#include "platform/system/clock.h"
#include "platform/system/directory_watch.h"
#include "platform/system/environment.h"
#include "platform/system/signals.h"

namespace kovisk::app {

// Gives the file system of the host's tree for the drives: the mounts of a DOSBox configuration
// (--dosbox-conf or KOVISK_DOSBOX_CONF) with KOVISK_DRIVE_X over them, the drive of GTPATH, and
// the current drive when the run knows it (--event). `notices` is standard error (held with
// --quiet), for what the file system tells the sysop.
using HostTreeMaker = std::function<platform::FileSystem&(
    const std::map<char, std::string>& drives, std::optional<char> home_drive,
    std::optional<char> current_drive, platform::ErrorOutput& notices)>;

// What the program reaches the outside world through: main.cc gives the system's own, the
// tests give doubles.
struct ProgramServices {
  platform::Terminal& terminal;
  platform::ErrorOutput& errors;
  const platform::Environment& environment;
  platform::Clock& clock;
  // The files and directories the user names by host paths: the DOSBox configuration and the
  // directories of its mounts, the log, the page of --overview --html.
  platform::UserFiles& user_files;
  // The real file system of the host's tree once the drives are known; dry runs, reports and
  // overviews see it through an overlay that keeps every change in memory.
  HostTreeMaker host_tree;
  // The id the log's lines carry.
  long process_id = 0;
  // Ends the request scan between two requests, without "  DONE"; may be null. Ends --watch
  // once the run in hand has ended.
  const platform::StopRequest* stop = nullptr;
  // For --watch (see Watch): this program's own executable, which each run of a request is.
  std::string program = {};
  // The runs' processes; null where nothing may be run.
  platform::ChildProcesses* children = nullptr;
  // A watch of the directory the hand-off file lies in.
  std::function<std::unique_ptr<platform::DirectoryWatch>(const std::string& dir)> watch_directory =
      {};
  // The system's time as files carry it, in seconds since 1970.
  std::function<int64_t()> seconds_now = {};
};

// The program: reads the options, answers --help and --version, and otherwise makes the
// console and runs (or, with --watch, watches for the host's event; see Watch). With --quiet the
// console and standard error are held until the run calls for attention. A command line it cannot
// take writes the problem and a pointer to --help to standard error and returns 2 having read
// nothing, as does a KOVISK_CODEPAGE or KOVISK_EXIT_STATUS it cannot read, or a DOSBox
// configuration it cannot read; otherwise it returns what Run returns, KOVISK_EXIT_STATUS=1
// standing for --exit-status. A dry run ends with a line on standard error that no host file was
// changed.
int Main(const std::vector<std::string>& arguments, const ProgramServices& services);

// One file system for the host's tree whatever the drives, for tests.
HostTreeMaker OneHostTree(platform::FileSystem& tree);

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

// Writes the banner: the title line of 80 characters, the rule and an empty line.
void WriteBanner(platform::Console& console);

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_H_
