#include "app/run.h"

#include <memory>
#include <new>
#include <optional>

#include "app/drive_mapping.h"
#include "app/failure_words.h"
#include "app/held_output.h"
#include "app/run_scan_events.h"
#include "app/run_settings.h"
#include "app/show_drives.h"
#include "app/watch.h"
#include "echo/bag_consolidation.h"
#include "echo/control_table.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/discovery.h"
#include "host/nodelist.h"
#include "kovisk_version.h"
#include "overview/overview.h"
#include "overview/overview_page.h"
#include "platform/files/log_file.h"
#include "platform/files/overlay_file_system.h"
#include "platform/files/string_file.h"
#include "platform/system/ascii.h"
#include "platform/system/line_end.h"
#include "report/bag_table.h"
#include "report/composition.h"
#include "report/error_trap.h"
#include "report/request_scan.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::app {

using platform::Colour;

namespace {

constexpr std::string_view kTitle = "Kovisk Echo Report.  Version ";
constexpr std::string_view kDateLine = "March 5, 1991   J. Marek Tull";

// How a run ended, which its exit status follows.
enum class RunEnd {
  kDone,              // "  DONE"
  kStopped,           // by a signal, between two requests
  kStartupMessage,    // one of the five start-up messages
  kErrorTrap,         // a reply failed and its error lines were written into it
  kUnhandledFailure,  // a failure outside the traps, the wait for another run among them
  kPageNotWritten,    // the overview was shown, its page could not be written
};

// Where the run's console and standard error go: straight out, or held with --quiet.
struct RunOutput {
  platform::Terminal& terminal;
  platform::ErrorOutput& errors;
  HeldOutput* held;
  // Where the console goes when nothing holds it: standard output, or standard error when the
  // page goes to standard output.
  const platform::Terminal& console_stream;
};

// The console's lines on standard error, for a run whose standard output is the page's: no
// colours, no key to wait for.
class TranscriptOnErrors : public platform::Terminal {
 public:
  explicit TranscriptOnErrors(platform::ErrorOutput& errors) : errors_(errors) {}
  void Emit(std::string_view bytes) override { errors_.Emit(bytes); }
  bool OutputIsTerminal() const override { return false; }
  bool Interactive() const override { return false; }
  void WaitForKey() override {}

 private:
  platform::ErrorOutput& errors_;
};

// One of the start-up messages that end a run, and what the sysop can do about it.
struct StartupMessage {
  StartupMessage(std::string_view message, std::string hint, std::string failure = {})
      : message(message), hint(std::move(hint)), failure(std::move(failure)) {}

  std::string_view message;
  std::string hint;
  // The failure that made it, as the log keeps it (standard error has said it already).
  std::string failure;
};

// What the run has read of the host by the time it comes to its action.
struct HostTables {
  const host::HostSettings& settings;
  host::Nodelist& nodelist;
  const std::vector<echo::ControlRecord>& control_table;
  const std::vector<echo::EchoEntry>& echo_table;
  host::DayNumber today;
};

std::optional<int> AnswerWithoutARun(const Options& options, platform::Terminal& terminal,
                                     platform::ErrorOutput& errors);
int RunOnTheTree(const Options& options, const RunSettings& settings,
                 const platform::Environment& run_environment, platform::FileSystem& host_tree,
                 const RunOutput& output, const ProgramServices& services);
RunEnd RunPhases(const Options& options, const std::string& command_line, RunServices& services);
std::optional<StartupMessage> DiscoverHost(const std::string& command_line, RunServices& services,
                                           host::HostSettings& settings);
void ShowOwnNode(platform::Console& console, host::Nodelist& nodelist,
                 host::HostSettings& settings);
RunEnd StartupEnd(RunServices& services, const StartupMessage& message);
void SayControlFileMadeEmpty(const Options& options, RunServices& services);
RunEnd RunAction(const Options& options, RunServices& services, const HostTables& tables);
void ShowReport(const Options& options, RunServices& services, const HostTables& tables);
int ShowOverview(const Options& options, RunServices& services, const HostTables& tables);
report::ScanEnd AnswerRequests(const Options& options, RunServices& services,
                               const HostTables& tables);
int ExitStatus(RunEnd end, const Options& options);

}  // namespace

int Main(const std::vector<std::string>& arguments, const ProgramServices& services) {
  Options options = ParseOptions(arguments);
  if (std::optional<int> status = AnswerWithoutARun(options, services.terminal, services.errors)) {
    return *status;
  }
  std::optional<RunSettings> settings =
      ReadRunSettings(options, services.environment, services.errors);
  if (!settings) return 2;
  // With "--html -" standard output is the page's, and the console's lines go to standard
  // error.
  std::optional<TranscriptOnErrors> transcript_on_errors;
  if (options.html_file == "-") transcript_on_errors.emplace(services.errors);
  platform::Terminal& console_terminal =
      transcript_on_errors ? *transcript_on_errors : services.terminal;
  std::optional<HeldOutput> held;
  if (options.quiet) held.emplace(console_terminal, services.errors);
  const RunOutput output{held ? held->terminal() : console_terminal,
                         held ? held->errors() : services.errors, held ? &*held : nullptr,
                         console_terminal};

  std::optional<DriveMapping> mapping =
      MapDrives(options, services.environment, services.user_files, services.errors, output.errors);
  if (!mapping) return 2;
  // The log and the page are this system's files, named as its programs name them.
  const std::optional<std::string> log_from_environment = services.environment.Get("KOVISK_LOG");
  for (const auto& [what, path] :
       {std::pair<std::string_view, std::string>{
            options.log_file.empty() ? "KOVISK_LOG" : "--log",
            options.log_file.empty() ? log_from_environment.value_or("") : options.log_file},
        {"--html", options.html_file}}) {
    if (const std::optional<std::string> problem = DosPathForOwnFile(what, path, mapping->drives)) {
      services.errors.Emit("kovisk: " + *problem + "\n");
      return 2;
    }
  }
  const DefaultedEnvironment run_environment(services.environment, "GTPATH",
                                             mapping->config_gtpath);
  const std::string gtpath = run_environment.Get("GTPATH").value_or("");
  platform::FileSystem& host_tree =
      services.host_tree(mapping->drives, platform::DriveLetterOf(gtpath),
                         platform::DriveLetterOf(options.event_directory), output.errors);
  if (options.action == Action::kWatch) {
    return Watch(options, settings->code_page, run_environment, host_tree, services);
  }
  if (options.show_drives) {
    if (held) held->Release();
    return ShowDrives(*mapping, services.environment, gtpath, settings->code_page, output.terminal,
                      host_tree, output.errors);
  }
  const int status = RunOnTheTree(options, *settings, run_environment, host_tree, output, services);
  // After the console has put its colours back. With --quiet it goes with the run's output,
  // and a run that had nothing to say stays silent.
  if (options.action == Action::kDryRun) {
    output.errors.Emit("kovisk: dry run: no host file was changed\n");
  }
  return status;
}

HostTreeMaker OneHostTree(platform::FileSystem& tree) {
  return [&tree](const std::map<char, std::string>&, std::optional<char>, std::optional<char>,
                 platform::ErrorOutput&) -> platform::FileSystem& { return tree; };
}

int Run(const Options& options, RunServices& services) {
  const std::string command_line = host::CommandLineText(options.arguments);
  const std::string program = "kovisk " KOVISK_VERSION;
  std::string begin = "begin, " + program;
  if (options.action == Action::kDryRun) begin += ", dry run";
  if (options.action == Action::kReport) {
    begin += ", report for " + report::RequesterAddress(options.report_net, options.report_node);
  }
  if (options.action == Action::kOverview) begin += ", overview";
  Log(services, LogMark::kEvent, begin);
  // A run with --quiet is a scheduled one, and one for the host's event shows on a screen
  // that takes no key: nobody is there to press one.
  const KeyWait key_wait = options.quiet || !options.event_directory.empty()
                               ? KeyWait::kNever
                               : KeyWait::kWhenInteractive;
  RunEnd end = RunEnd::kUnhandledFailure;
  try {
    end = RunPhases(options, command_line, services);
  } catch (const platform::Failure& failure) {
    CallForAttention(services);
    Log(services, LogMark::kFailure, FailureLogText(failure, services.console.code_page()));
    EndWithUnhandledFailure(services.console, failure, services.errors, key_wait);
  } catch (const std::bad_alloc&) {
    CallForAttention(services);
    const std::string why =
        "the system gave the run no more memory: kovisk needs a few megabytes (more for a "
        "large nodelist); raise the run's memory limit (ulimit -v, MemoryMax=) and run it again";
    Log(services, LogMark::kFailure, "Out of memory: " + why);
    EndWithUnhandledFailure(services.console,
                            platform::Failure(platform::FailureCode::kOutOfMemory).WithHint(why),
                            services.errors, key_wait);
  }
  // The console's last lines may fail only as they are pushed out at the end.
  if (std::optional<std::string> problem = services.console.WriteProblem()) {
    CallForAttention(services);
    Log(services, LogMark::kFailure,
        "the console could not be written (" + *problem + "); its lines of this run are lost");
    if (services.errors != nullptr) {
      services.errors->Emit("kovisk: standard output could not be written (" + *problem +
                            "); the console lines of this run are lost, the run itself went "
                            "on as they would have said\n");
    }
  }
  Log(services, LogMark::kEvent, "end, " + program);
  // A log that lost lines has lost what the sysop reads of unwatched runs.
  if (options.exit_status && services.log != nullptr && services.log->failed()) return 1;
  return ExitStatus(end, options);
}

void WriteBanner(platform::Console& console) {
  console.Clear();
  console.SetColour(Colour::kBrightWhite);
  console.Write(std::string(kTitle) + KOVISK_VERSION);
  console.Write(std::string(47 - kDateLine.size(), ' '));
  console.WriteLine(kDateLine);
  console.WriteLine(std::string(80, '\xC4'));
  console.EndLine();
}

namespace {

// --help, --version and a command line kovisk cannot take: the status, when one of them ends
// the program before a run.
std::optional<int> AnswerWithoutARun(const Options& options, platform::Terminal& terminal,
                                     platform::ErrorOutput& errors) {
  switch (options.action) {
    case Action::kHelp:
      terminal.Emit(UsageText());
      terminal.Flush();
      return 0;
    case Action::kVersion:
      terminal.Emit(VersionText());
      terminal.Flush();
      return 0;
    case Action::kBadUsage:
      errors.Emit("kovisk: " + options.problem + "\nTry 'kovisk --help' for more information.\n");
      return 2;
    default:
      return std::nullopt;
  }
}

// The run on the host's tree, with its console and log: what Run returns.
int RunOnTheTree(const Options& options, const RunSettings& settings,
                 const platform::Environment& run_environment, platform::FileSystem& host_tree,
                 const RunOutput& output, const ProgramServices& services) {
  // A run for the host's event writes for the host's own screen.
  platform::Console console(output.terminal,
                            options.event_directory.empty()
                                ? ConsoleColours(output.console_stream, services.environment)
                                : platform::Colours::kForDos,
                            settings.code_page);
  // Dry runs, reports and overviews see the host through memory that keeps every change.
  platform::OverlayFileSystem preview_tree(host_tree);
  platform::FileSystem& fs = options.action == Action::kAnswer
                                 ? host_tree
                                 : static_cast<platform::FileSystem&>(preview_tree);
  RunServices run{fs, console, services.clock, run_environment, services.user_files, &output.errors,
                  {}, nullptr, services.stop};
  if (output.held != nullptr) run.attention = [held = output.held] { held->Release(); };
  if (options.html_file == "-") run.page_output = &services.terminal;
  const std::string log_name = !options.log_file.empty()
                                   ? options.log_file
                                   : services.environment.Get("KOVISK_LOG").value_or("");
  std::unique_ptr<platform::LogFile> log_file;
  if (!log_name.empty()) log_file = services.user_files.OpenLog(log_name);
  RunLog log(log_file.get(), PrintableText(log_name), services.clock, services.process_id,
             output.errors, run.attention);
  run.log = &log;
  return Run(options, run);
}

RunEnd RunPhases(const Options& options, const std::string& command_line, RunServices& services) {
  platform::Console& console = services.console;
  host::HostSettings settings;
  settings.routing_file_name = host::RoutingFileName(command_line);

  WriteBanner(console);
  console.SetColour(Colour::kYellow);
  if (std::optional<StartupMessage> missing = DiscoverHost(command_line, services, settings)) {
    return StartupEnd(services, *missing);
  }
  // One nodelist for the run: the own node's lookup and every later one share its pass.
  host::Nodelist nodelist(services.fs, settings.home_directory);
  ShowOwnNode(console, nodelist, settings);

  // The date is read once for the number and once more for the line, as the clock gives it.
  const host::DayNumber today = host::ComputeDayNumber(host::DateText(services.clock.Now()));
  console.WriteLine("  DAY     = " + host::DayAndDateText(today, services.clock.Now()));

  const std::vector<echo::ControlRecord> control_table = echo::LoadControlTable(
      services.fs, console, [&] { SayControlFileMadeEmpty(options, services); });
  std::vector<echo::EchoEntry> echo_table = echo::LoadEchoTable(services.fs, console, settings);
  echo::SortEchoTable(echo_table, console, services.clock);

  const RunEnd end =
      RunAction(options, services, {settings, nodelist, control_table, echo_table, today});
  if (end != RunEnd::kDone) return end;
  console.SetColour(Colour::kYellow);
  console.WriteLine("  DONE");
  return RunEnd::kDone;
}

// Finds the host's home, version, netmail directory and own address, each shown on its line
// (the own address's line waits for the BBS name). Returns the start-up message that ends the
// run when one cannot be found.
std::optional<StartupMessage> DiscoverHost(const std::string& command_line, RunServices& services,
                                           host::HostSettings& settings) {
  platform::Console& console = services.console;
  std::optional<std::string> home = host::FindHomeDirectory(services.environment);
  if (!home) {
    return StartupMessage{"GTPATH not set!",
                          "GTPATH is not set: set it to the host's home directory as the host "
                          "knows it (GTPATH='C:\\GT', with KOVISK_DRIVE_C for its drive), or give "
                          "--dosbox-conf with a configuration whose [autoexec] sets it"};
  }
  settings.home_directory = *home;
  console.WriteLine("  GTPATH  = " + text::ToUpperAscii(settings.home_directory));
  const std::string version_file = settings.home_directory + "MM\\MM.CNF";

  std::optional<std::string> version_text;
  std::optional<std::string> unreadable;
  try {
    platform::OperationScope scope("ReadVersionText");
    version_text = host::ReadVersionText(services.fs, settings.home_directory);
  } catch (const platform::Failure& failure) {
    // The version-file trap: whatever stops the version file from being read means the host
    // cannot be identified.
    if (services.errors != nullptr)
      WriteFailureHint(*services.errors, failure, services.console.code_page());
    unreadable = FailureLogText(failure, services.console.code_page());
  }
  if (!version_text) {
    if (unreadable) return StartupMessage{"Unable to identify version of GT!", "", *unreadable};
    return StartupMessage{"Unable to identify version of GT!",
                          version_file + " holds no gc= line: check GTPATH"};
  }
  // "15" or "16" on the command line stands for the host version; the version file must
  // still name one.
  if (host::CommandLineVersion(command_line)) {
    settings.overridden_version_text = *version_text;
    version_text = command_line;
  }
  std::optional<host::HostVersion> version = host::ParseHostVersion(*version_text);
  if (!version) {
    return StartupMessage{"Unable to identify version of GT!",
                          "the host version is \"" + *version_text + "\" (the gc= line of " +
                              version_file + "), and kovisk serves GT 15 and 16"};
  }
  settings.host_version = *version;
  settings.host_version_text = *version_text;
  console.WriteLine("  GTVER   = " + settings.host_version_text + ".*");

  {
    platform::OperationScope scope("FindNetmailDirectory");
    std::optional<std::string> netmail =
        host::FindNetmailDirectory(services.fs, settings.home_directory);
    if (!netmail) {
      return StartupMessage{
          "No Netmail directory found!",
          settings.home_directory + "GTMDIR.BBS names no netmail directory (an entry \"~DIR\")"};
    }
    settings.netmail_directory = *netmail;
  }
  console.WriteLine("  NETMAIL = " + settings.netmail_directory);

  {
    platform::OperationScope scope("FindOwnAddress");
    const std::string schedule = settings.home_directory + "SCHEDULE.BBS";
    const host::ScheduleAddress address =
        host::FindScheduleAddress(services.fs, settings.home_directory);
    if (!address.net) {
      return StartupMessage{"Local NET ID not found!", schedule + " has no NET= line"};
    }
    if (!address.node) {
      return StartupMessage{"Local NODE ID not found!", schedule + " has no NODE= line"};
    }
    settings.own_net = *address.net;
    settings.own_node = *address.node;
    settings.own_address = settings.own_net + "/" + settings.own_node;
    if (!address.other_line.empty()) {
      Notice(services,
             PrintableText(schedule + " gives another address on its line " +
                           std::to_string(address.other_line_number) + ", " + address.other_line +
                           ": kovisk takes the first, " + settings.own_address +
                           " (NET=" + settings.own_net + ", NODE=" + settings.own_node +
                           "); remove the line that is wrong"));
    }
  }
  return std::nullopt;
}

// Shows the own address and, from the nodelist, the own BBS name on their line.
void ShowOwnNode(platform::Console& console, host::Nodelist& nodelist,
                 host::HostSettings& settings) {
  console.Write("  NODE    = " + settings.own_address + " - ");
  settings.own_bbs_name = host::ConsoleBbsName(nodelist.Lookup(settings.own_address).bbs_name);
  console.WriteLine(settings.own_bbs_name);
}

// Ends the run with one of the start-up messages, on a line of its own in colour 14; its hint
// follows on standard error.
RunEnd StartupEnd(RunServices& services, const StartupMessage& message) {
  CallForAttention(services);
  // The log says why, for a run that no one watches.
  const std::string why = !message.failure.empty() ? message.failure : PrintableText(message.hint);
  Log(services, LogMark::kFailure,
      std::string(message.message) + (why.empty() ? "" : " -- " + why));
  platform::Console& console = services.console;
  console.SetColour(Colour::kYellow);
  console.WriteLine(message.message);
  if (!message.hint.empty()) Notice(services, message.hint);
  return RunEnd::kStartupMessage;
}

// Says, on standard error and in the log, that the control file was missing and made empty;
// the host may keep it on another drive than the current one.
void SayControlFileMadeEmpty(const Options& options, RunServices& services) {
  CallForAttention(services);
  if (!options.event_directory.empty()) {
    // A request of the host's event can come from any program that writes the host's tree: it
    // chooses no drive to make the control file on.
    platform::PathScope scope(echo::kControlFilePath,
                              services.fs.CanonicalName(echo::kControlFilePath));
    throw platform::Failure(platform::FailureCode::kFileNotFound)
        .WithHint("the control file is missing on drive " + options.event_directory.substr(0, 2) +
                  ", the current drive of the host's event, and a run for the event makes none: "
                  "start the event on the drive that holds \\MAILOUT\\GCONSOL.CTL");
  }
  // Only a run that answers makes it; the others keep it in memory.
  const std::string made =
      options.action == Action::kAnswer ? "is made empty" : "a run that answers makes it empty";
  const std::string text = "the control file " + std::string(echo::kControlFilePath) +
                           " was missing on the current drive (host path " +
                           services.fs.CanonicalName(echo::kControlFilePath) + ") and " + made +
                           ": every reply lists no G-Bag conference. If the host keeps it on "
                           "another drive, start kovisk inside that drive (see --show-drives)";
  Log(services, LogMark::kFailure, text);
  Notice(services, text);
}

// The report, the overview or the answers to the requests, as the options ask.
RunEnd RunAction(const Options& options, RunServices& services, const HostTables& tables) {
  switch (options.action) {
    case Action::kReport:
      CallForAttention(services);
      ShowReport(options, services, tables);
      return RunEnd::kDone;
    case Action::kOverview:
      CallForAttention(services);
      return ShowOverview(options, services, tables) == 0 ? RunEnd::kDone : RunEnd::kPageNotWritten;
    default:
      switch (AnswerRequests(options, services, tables)) {
        case report::ScanEnd::kDone:
          return RunEnd::kDone;
        case report::ScanEnd::kErrorTrap:
          return RunEnd::kErrorTrap;
        case report::ScanEnd::kStopped:
          return RunEnd::kStopped;
      }
      return RunEnd::kDone;
  }
}

// Shows the report the node would get now, written into memory.
void ShowReport(const Options& options, RunServices& services, const HostTables& tables) {
  platform::Console& console = services.console;
  const host::HostSettings& settings = tables.settings;
  const std::string address = report::RequesterAddress(options.report_net, options.report_node);
  const host::NodelistEntry requester = tables.nodelist.Lookup(address);
  if (requester.changed) {
    Notice(services, "the nodelist " + settings.home_directory +
                         "NODELIST.BBS changed while it was read: the report shows no name");
  } else if (!requester.found) {
    Notice(services, NotInNodelistText(address, settings, "the report is addressed to Sysop"));
  }
  const echo::BagConsolidation bag =
      echo::BagConsolidationSection(services.fs, settings).Check(address);
  const std::vector<echo::ControlRecord> bag_table =
      report::BuildBagTable(tables.control_table, options.report_net, options.report_node);
  auto report_text = std::make_shared<std::string>();
  text::LineWriter body(std::make_unique<platform::StringOutputFile>(report_text));
  const report::ConferenceList conferences = report::ReadConferences(tables.echo_table);
  const report::ReportInput input{address,   requester.sysop_name, bag,
                                  bag_table, conferences,          tables.today};
  report::WriteReport(body, tables.nodelist, settings, input, services.clock);
  body.Close();
  console.SetColour(Colour::kBrightWhite);
  console.WriteLine("  REPORT FOR " + address + " -> " + requester.sysop_name);
  console.EndLine();
  text::LineReader lines(std::make_unique<platform::StringInputFile>(report_text));
  while (!lines.AtEnd()) console.WriteLine(lines.ReadLine());
}

// Shows the overview and writes its page when one is asked for. Returns the exit status: 1
// when the page cannot be written, after saying so on standard error.
int ShowOverview(const Options& options, RunServices& services, const HostTables& tables) {
  echo::BagConsolidationSection bag_section(services.fs, tables.settings);
  const overview::Overview overview = overview::BuildOverview(
      tables.nodelist, bag_section, tables.control_table, tables.echo_table, tables.today);
  overview::WriteOverview(services.console, overview);
  if (options.html_file.empty()) return 0;
  const std::string date = host::DateText(services.clock.Now());
  const std::string page =
      overview::OverviewPage(overview, {tables.settings.own_bbs_name, tables.settings.own_address,
                                        date, services.console.code_page()});
  if (services.page_output != nullptr) {
    // Standard output ends its lines as the system's text does.
    services.page_output->Emit(page);
    services.page_output->Flush();
    if (std::optional<std::string> problem = services.page_output->WriteProblem()) {
      const std::string text = "cannot write the page to standard output: " + *problem;
      CallForAttention(services);
      Log(services, LogMark::kFailure, text);
      Notice(services, text);
      return 1;
    }
    return 0;
  }
  try {
    // The page is a text file of this system, with its line ends.
    services.user_files.Replace(options.html_file, platform::WithSystemLineEnds(page));
  } catch (const platform::Failure& failure) {
    const std::string text =
        "cannot write the page " + PrintableText(options.html_file) + ": " + FailureWords(failure);
    CallForAttention(services);
    Log(services, LogMark::kFailure, text);
    Notice(services, text);
    return 1;
  }
  return 0;
}

std::string MaintainerAddress(const platform::Environment& environment) {
  std::optional<std::string> address = environment.Get("KOVISK_MAINTAINER");
  if (address && !address->empty()) return *address;
  return std::string(report::kDefaultMaintainerAddress);
}

// Answers the requests of the message base, each on its line. Returns how the scan ended.
report::ScanEnd AnswerRequests(const Options& options, RunServices& services,
                               const HostTables& tables) {
  services.console.WriteLine("  SEARCHING:");
  RunScanEvents events(options, services, tables.settings);
  const report::ScanContext scan{
      services.fs,       services.console, services.clock,
      tables.settings,   tables.nodelist,  tables.control_table,
      tables.echo_table, tables.today,     MaintainerAddress(services.environment),
      &events,           services.stop};
  const report::ScanEnd end = report::ScanRequests(scan);
  if (end == report::ScanEnd::kErrorTrap || end == report::ScanEnd::kStopped) {
    // What the run did before it was stopped is for the sysop to see, also from cron.
    CallForAttention(services);
    if (end == report::ScanEnd::kStopped) {
      Log(services, LogMark::kFailure,
          "stopped by a signal; the requests left wait for the next run");
    }
  }
  return end;
}

// Every end is 0, as host event schedulers expect, except a page that could not be written;
// with --exit-status a run that failed is 1, for schedulers that watch the status. A run
// stopped by a signal ends by that signal, whatever this gives.
int ExitStatus(RunEnd end, const Options& options) {
  switch (end) {
    case RunEnd::kDone:
    case RunEnd::kStopped:
      return 0;
    case RunEnd::kPageNotWritten:
      return 1;
    case RunEnd::kStartupMessage:
    case RunEnd::kErrorTrap:
    case RunEnd::kUnhandledFailure:
      return options.exit_status ? 1 : 0;
  }
  return 0;
}

}  // namespace

}  // namespace kovisk::app
