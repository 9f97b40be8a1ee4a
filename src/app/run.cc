#include "app/run.h"

#include <memory>
#include <new>
#include <optional>

#include "app/failure_words.h"
#include "app/held_output.h"
#include "app/preview.h"
#include "echo/bag_consolidation.h"
#include "echo/control_table.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/discovery.h"
#include "host/dosbox_config.h"
#include "host/nodelist.h"
#include "kovisk_version.h"
#include "overview/overview.h"
#include "overview/overview_page.h"
#include "platform/errors/system_error.h"
#include "platform/files/host_path.h"
#include "platform/files/log_file.h"
#include "platform/files/overlay_file_system.h"
#include "platform/files/real_file_system.h"
#include "platform/files/string_file.h"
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

// How a run ended, which its exit status follows.
enum class RunEnd {
  kDone,              // "  DONE"
  kStopped,           // by a signal, between two requests
  kStartupMessage,    // one of the five start-up messages
  kErrorTrap,         // a reply failed and its error lines were written into it
  kUnhandledFailure,  // a failure outside the traps, the wait for another run among them
  kPageNotWritten,    // the overview was shown, its page could not be written
};

// What the environment adds to the options, read before anything else.
struct RunSettings {
  platform::CodePage code_page;
};

// The DOS drives and GTPATH, and where each came from.
struct DriveMapping {
  std::map<char, std::string> drives;
  std::map<char, std::string> sources;  // the configuration's name, or KOVISK_DRIVE_X
  std::optional<std::string> config_gtpath;
  std::string config_name;
};

std::optional<int> AnswerWithoutARun(const Options& options, platform::Terminal& terminal,
                                     platform::ErrorOutput& errors);
std::optional<RunSettings> ReadRunSettings(Options& options,
                                           const platform::Environment& environment,
                                           platform::ErrorOutput& errors);
std::optional<DriveMapping> MapDrives(const Options& options,
                                      const platform::Environment& environment,
                                      platform::UserFiles& user_files,
                                      platform::ErrorOutput& errors,
                                      platform::ErrorOutput& notices);
int ShowDrives(const DriveMapping& mapping, const platform::Environment& environment,
               const std::string& gtpath, const platform::CodePage& code_page,
               platform::Terminal& terminal, platform::FileSystem& host_files,
               platform::ErrorOutput& errors);
platform::Colours ConsoleColours(const platform::Terminal& terminal,
                                 const platform::Environment& environment);
RunEnd RunPhases(const Options& options, const std::string& command_line, RunServices& services);
int ExitStatus(RunEnd end, const Options& options);
void CallForAttention(RunServices& services);
void Log(RunServices& services, LogMark mark, std::string_view text);
void Notice(RunServices& services, std::string_view text);
std::string NotInNodelist(std::string_view address, const host::HostSettings& settings,
                          std::string_view consequence);

// The process environment with one variable given a value when it is not set or empty.
class DefaultedEnvironment : public platform::Environment {
 public:
  DefaultedEnvironment(const platform::Environment& base, std::string name,
                       std::optional<std::string> value)
      : base_(base), name_(std::move(name)), value_(std::move(value)) {}
  std::optional<std::string> Get(std::string_view name) const override {
    std::optional<std::string> set = base_.Get(name);
    if (name == name_ && (!set || set->empty()) && value_) return value_;
    return set;
  }

 private:
  const platform::Environment& base_;
  std::string name_;
  std::optional<std::string> value_;
};

}  // namespace

int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& environment,
         platform::Clock& clock, const HostFilesMaker& make_host_files,
         const platform::StopRequest* stop, platform::UserFiles* given_user_files) {
  platform::SystemUserFiles system_files;
  platform::UserFiles& user_files = given_user_files ? *given_user_files : system_files;
  Options options = ParseOptions(arguments);
  if (std::optional<int> status = AnswerWithoutARun(options, terminal, errors)) return *status;
  std::optional<RunSettings> settings = ReadRunSettings(options, environment, errors);
  if (!settings) return 2;
  std::optional<HeldOutput> held;
  if (options.quiet) held.emplace(terminal, errors);
  platform::Terminal& console_terminal = held ? held->terminal() : terminal;
  platform::ErrorOutput& error_output = held ? held->errors() : errors;

  std::optional<DriveMapping> mapping =
      MapDrives(options, environment, user_files, errors, error_output);
  if (!mapping) return 2;
  const DefaultedEnvironment run_environment(environment, "GTPATH", mapping->config_gtpath);
  const std::string gtpath = run_environment.Get("GTPATH").value_or("");
  platform::FileSystem& host_files =
      make_host_files(mapping->drives, platform::RealFileSystem::DriveOf(gtpath), error_output);
  if (options.show_drives) {
    if (held) held->Release();
    return ShowDrives(*mapping, environment, gtpath, settings->code_page, console_terminal,
                      host_files, error_output);
  }

  int status = 0;
  {
    platform::Console console(console_terminal, ConsoleColours(terminal, environment),
                              settings->code_page);
    // Dry runs, reports and overviews see the host through memory that keeps every change.
    platform::OverlayFileSystem preview_files(host_files);
    platform::FileSystem& fs = options.action == Action::kAnswer
                                   ? host_files
                                   : static_cast<platform::FileSystem&>(preview_files);
    RunServices services{fs, console, clock, run_environment, &error_output,
                         {}, nullptr, stop,  &user_files};
    if (held) services.attention = [&held] { held->Release(); };
    const std::string log_name =
        !options.log_file.empty() ? options.log_file : environment.Get("KOVISK_LOG").value_or("");
    std::unique_ptr<platform::LogFile> log_file;
    if (!log_name.empty()) log_file = user_files.OpenLog(log_name);
    RunLog log(log_file.get(), PrintableText(log_name), clock, platform::ProcessId(), error_output,
               services.attention);
    services.log = &log;
    status = Run(options, services);
  }
  // After the console has put its colours back. With --quiet it goes with the run's output,
  // and a run that had nothing to say stays silent.
  if (options.action == Action::kDryRun) {
    error_output.Emit("kovisk: dry run: no host file was changed\n");
  }
  return status;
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
  // A run with --quiet is a scheduled one: nobody is there to press a key.
  const KeyWait key_wait = options.quiet ? KeyWait::kNever : KeyWait::kWhenInteractive;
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
  return ExitStatus(end, options);
}

namespace {

constexpr std::string_view kTitle = "Kovisk Echo Report.  Version ";
constexpr std::string_view kDateLine = "March 5, 1991   J. Marek Tull";

// One of the start-up messages that end a run, and what the sysop can do about it.
struct StartupMessage {
  std::string_view message;
  std::string hint;
};
std::optional<StartupMessage> DiscoverHost(const std::string& command_line, RunServices& services,
                                           host::HostSettings& settings);
void ShowOwnNode(platform::Console& console, host::Nodelist& nodelist,
                 host::HostSettings& settings);
RunEnd StartupEnd(RunServices& services, const StartupMessage& message);
void ShowReport(const Options& options, RunServices& services, const host::HostSettings& settings,
                host::Nodelist& nodelist, const std::vector<echo::ControlRecord>& control_table,
                const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today);
int ShowOverview(const Options& options, RunServices& services, const host::HostSettings& settings,
                 host::Nodelist& nodelist, const std::vector<echo::ControlRecord>& control_table,
                 const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today);
report::ScanEnd AnswerRequests(const Options& options, RunServices& services,
                               const host::HostSettings& settings, host::Nodelist& nodelist,
                               const std::vector<echo::ControlRecord>& control_table,
                               const std::vector<echo::EchoEntry>& echo_table,
                               host::DayNumber today);

RunEnd RunPhases(const Options& options, const std::string& command_line, RunServices& services) {
  platform::Console& console = services.console;
  platform::FileSystem& fs = services.fs;
  host::HostSettings settings;
  settings.routing_file_name = host::RoutingFileName(command_line);

  WriteBanner(console);
  console.SetColour(Colour::kYellow);
  if (std::optional<StartupMessage> missing = DiscoverHost(command_line, services, settings)) {
    return StartupEnd(services, *missing);
  }
  // One nodelist for the run: the own node's lookup and every later one share its pass.
  host::Nodelist nodelist(fs, settings.home_directory);
  ShowOwnNode(console, nodelist, settings);

  // The date is read once for the number and once more for the line, as the clock gives it.
  const host::DayNumber today = host::ComputeDayNumber(host::DateText(services.clock.Now()));
  console.WriteLine("  DAY     = " + host::DayAndDateText(today, services.clock.Now()));

  const std::vector<echo::ControlRecord> control_table = echo::LoadControlTable(fs, console, [&] {
    CallForAttention(services);
    // Only a run that answers makes it; the others keep it in memory.
    const std::string made =
        options.action == Action::kAnswer ? "is made empty" : "a run that answers makes it empty";
    const std::string text = "the control file " + std::string(echo::kControlFilePath) +
                             " was missing on the current drive (host path " +
                             fs.CanonicalName(echo::kControlFilePath) + ") and " + made +
                             ": every reply lists no G-Bag conference. If the host keeps it on "
                             "another drive, start kovisk inside that drive (see --show-drives)";
    Log(services, LogMark::kFailure, text);
    Notice(services, text);
  });
  std::vector<echo::EchoEntry> echo_table = echo::LoadEchoTable(fs, console, settings);
  echo::SortEchoTable(echo_table, console, services.clock);
  if (options.action == Action::kReport) {
    CallForAttention(services);
    ShowReport(options, services, settings, nodelist, control_table, echo_table, today);
  } else if (options.action == Action::kOverview) {
    CallForAttention(services);
    if (ShowOverview(options, services, settings, nodelist, control_table, echo_table, today) !=
        0) {
      return RunEnd::kPageNotWritten;
    }
  } else {
    switch (
        AnswerRequests(options, services, settings, nodelist, control_table, echo_table, today)) {
      case report::ScanEnd::kDone:
        break;
      case report::ScanEnd::kErrorTrap:
        return RunEnd::kErrorTrap;
      case report::ScanEnd::kStopped:
        return RunEnd::kStopped;
    }
  }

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
  bool unreadable = false;
  try {
    platform::OperationScope scope("ReadVersionText");
    version_text = host::ReadVersionText(services.fs, settings.home_directory);
  } catch (const platform::Failure& failure) {
    // The version-file trap: whatever stops the version file from being read means the host
    // cannot be identified.
    if (services.errors != nullptr)
      WriteFailureHint(*services.errors, failure, services.console.code_page());
    unreadable = true;
  }
  if (!version_text) {
    return StartupMessage{"Unable to identify version of GT!",
                          unreadable ? "" : version_file + " holds no gc= line: check GTPATH"};
  }
  // "15" or "16" on the command line stands for the host version; the version file must
  // still name one.
  if (host::CommandLineVersion(command_line)) version_text = command_line;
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
  Log(services, LogMark::kFailure, message.message);
  platform::Console& console = services.console;
  console.SetColour(Colour::kYellow);
  console.WriteLine(message.message);
  if (!message.hint.empty()) Notice(services, message.hint);
  return RunEnd::kStartupMessage;
}

std::string MaintainerAddress(const platform::Environment& environment) {
  std::optional<std::string> address = environment.Get("KOVISK_MAINTAINER");
  if (address && !address->empty()) return *address;
  return std::string(report::kDefaultMaintainerAddress);
}

// Answers the requests of the message base, each on its line. Returns how the scan ended.
report::ScanEnd AnswerRequests(const Options& options, RunServices& services,
                               const host::HostSettings& settings, host::Nodelist& nodelist,
                               const std::vector<echo::ControlRecord>& control_table,
                               const std::vector<echo::EchoEntry>& echo_table,
                               host::DayNumber today) {
  platform::Console& console = services.console;
  platform::FileSystem& fs = services.fs;
  console.WriteLine("  SEARCHING:");
  report::ScanContext scan{
      fs,
      console,
      services.clock,
      settings,
      nodelist,
      control_table,
      echo_table,
      today,
      MaintainerAddress(services.environment),
      {},
      {},
      {},
      services.stop,
  };
  scan.answered = [&](const report::MessageHeaderRecord& record, int64_t message_number,
                      std::string_view sysop_name) {
    CallForAttention(services);
    if (options.action == Action::kDryRun) {
      ShowReply(console, record, message_number, ReadMessageText(fs, settings, message_number));
      return;
    }
    Log(services, LogMark::kEvent,
        "answered " + report::RequesterAddress(record.RequesterNet(), record.RequesterNode()) +
            " " + console.code_page().ToUtf8(sysop_name) + ", msg #" +
            std::to_string(message_number));
  };
  scan.not_in_nodelist = [&](std::string_view address) {
    Notice(services, NotInNodelist(address, settings, "its reply goes to Sysop"));
  };
  scan.waiting = [&](report::LockHolder holder) {
    const std::string seconds = std::to_string(report::kMessageBaseWait.count() / 1000);
    const std::string text =
        holder == report::LockHolder::kAnotherRun
            ? "waiting for another kovisk run to finish (up to " + seconds + " s)"
            : "waiting for the lock on " + settings.netmail_directory +
                  "MESSAGE.CTL, which another program holds: a kovisk run of an earlier "
                  "version, or a program of the host that locks the file (up to " +
                  seconds + " s)";
    Log(services, LogMark::kEvent, console.code_page().ToUtf8(text));
    Notice(services, console.code_page().ToUtf8(text));
  };
  scan.nodelist_changed = [&](int64_t message_number, std::string_view address) {
    CallForAttention(services);
    const std::string text = "the nodelist " + settings.home_directory +
                             "NODELIST.BBS changed while the line of " + std::string(address) +
                             " was read, and again when it was read anew (or no longer holds "
                             "the node): msg #" +
                             std::to_string(message_number) + " is left for the next run";
    Log(services, LogMark::kFailure,
        "not answered: msg #" + std::to_string(message_number) + ", the nodelist changed");
    Notice(services, console.code_page().ToUtf8(text));
  };
  scan.noticed = [&](std::string_view text) {
    CallForAttention(services);
    Log(services, LogMark::kFailure, console.code_page().ToUtf8(text));
    Notice(services, console.code_page().ToUtf8(text));
  };
  scan.not_answered = [&](int64_t message_number) {
    CallForAttention(services);
    Log(services, LogMark::kFailure,
        "not answered: msg #" + std::to_string(message_number) + ", bad message number");
  };
  scan.trapped = [&](int64_t message_number, const platform::Failure& failure) {
    const platform::CodePage& code_page = console.code_page();
    Log(services, LogMark::kFailure,
        "reply to msg #" + std::to_string(message_number) +
            " failed: " + FailureText(failure, FailureDetail::kFull, code_page) +
            " (Err: " + std::to_string(failure.code()) + "); the error lines are in the reply");
    if (services.errors != nullptr) {
      console.Flush();
      services.errors->Emit("kovisk: the reply to msg #" + std::to_string(message_number) +
                            " failed; its error lines name the failure\n");
      WriteFailureHint(*services.errors, failure, code_page);
    }
  };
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

// Shows the report the node would get now, written into memory.
void ShowReport(const Options& options, RunServices& services, const host::HostSettings& settings,
                host::Nodelist& nodelist, const std::vector<echo::ControlRecord>& control_table,
                const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
  platform::Console& console = services.console;
  const std::string address = report::RequesterAddress(options.report_net, options.report_node);
  const host::NodelistEntry requester = nodelist.Lookup(address);
  if (requester.changed) {
    Notice(services, "the nodelist " + settings.home_directory +
                         "NODELIST.BBS changed while it was read: the report shows no name");
  } else if (!requester.found) {
    Notice(services, NotInNodelist(address, settings, "the report is addressed to Sysop"));
  }
  const echo::BagConsolidation bag =
      echo::BagConsolidationSection(services.fs, settings).Check(address);
  const std::vector<echo::ControlRecord> bag_table =
      report::BuildBagTable(control_table, options.report_net, options.report_node);
  auto report_text = std::make_shared<std::string>();
  text::LineWriter body(std::make_unique<platform::StringOutputFile>(report_text));
  const std::vector<report::Conference> conferences = report::ReadConferences(echo_table);
  const report::ReportInput input{address,   requester.sysop_name, bag,
                                  bag_table, conferences,          today};
  report::WriteReport(body, nodelist, settings, input, services.clock);
  body.Close();
  console.SetColour(Colour::kBrightWhite);
  console.WriteLine("  REPORT FOR " + address + " -> " + requester.sysop_name);
  console.EndLine();
  text::LineReader lines(std::make_unique<platform::StringInputFile>(report_text));
  while (!lines.AtEnd()) console.WriteLine(lines.ReadLine());
}

// Shows the overview and writes its page when one is asked for. Returns the exit status: 1
// when the page cannot be written, after saying so on standard error.
int ShowOverview(const Options& options, RunServices& services, const host::HostSettings& settings,
                 host::Nodelist& nodelist, const std::vector<echo::ControlRecord>& control_table,
                 const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
  echo::BagConsolidationSection bag_section(services.fs, settings);
  const overview::Overview overview =
      overview::BuildOverview(nodelist, bag_section, control_table, echo_table, today);
  overview::WriteOverview(services.console, overview);
  if (options.html_file.empty()) return 0;
  const std::string date = host::DateText(services.clock.Now());
  const std::string page = overview::OverviewPage(
      overview, {settings.own_bbs_name, settings.own_address, date, services.console.code_page()});
  platform::SystemUserFiles system_files;
  platform::UserFiles& user_files = services.user_files ? *services.user_files : system_files;
  try {
    // The page is a text file of this system, with its line ends.
    user_files.Replace(options.html_file, platform::WithSystemLineEnds(page));
  } catch (const platform::Failure& failure) {
    if (services.errors != nullptr) {
      services.console.Flush();
      services.errors->Emit(
          "kovisk: cannot write the page " + PrintableText(options.html_file) + ": " +
          platform::FailureWords(static_cast<platform::FailureCode>(failure.code()),
                                 failure.system_message()) +
          "\n");
    }
    return 1;
  }
  return 0;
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

void CallForAttention(RunServices& services) {
  if (services.attention) services.attention();
}

// Says `text` on standard error, after the console lines before it.
void Notice(RunServices& services, std::string_view text) {
  if (services.errors == nullptr) return;
  services.console.Flush();
  services.errors->Emit("kovisk: " + std::string(text) + "\n");
}

std::string NotInNodelist(std::string_view address, const host::HostSettings& settings,
                          std::string_view consequence) {
  return std::string(address) + " is not in the nodelist " + settings.home_directory +
         "NODELIST.BBS: " + std::string(consequence) + ", the network's generic recipient";
}

void Log(RunServices& services, LogMark mark, std::string_view text) {
  if (services.log != nullptr) services.log->Write(mark, text);
}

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
      terminal.Emit("kovisk " KOVISK_VERSION "\n");
      terminal.Flush();
      return 0;
    case Action::kBadUsage:
      errors.Emit("kovisk: " + options.problem + "\nTry 'kovisk --help' for more information.\n");
      return 2;
    default:
      return std::nullopt;
  }
}

// The code page and the exit-status setting, from the options or else the environment;
// nothing, after saying why, when a setting cannot be read.
std::optional<RunSettings> ReadRunSettings(Options& options,
                                           const platform::Environment& environment,
                                           platform::ErrorOutput& errors) {
  int code_page_number = options.code_page;
  if (code_page_number == 0) {
    const std::string named = environment.Get("KOVISK_CODEPAGE").value_or("");
    if (!named.empty()) {
      std::optional<int> number = ParseCodePage(named);
      if (!number) {
        errors.Emit("kovisk: KOVISK_CODEPAGE needs 437, 850, 852 or 866\n");
        return std::nullopt;
      }
      code_page_number = *number;
    }
  }
  if (!options.exit_status) {
    std::optional<bool> on =
        ParseExitStatusSetting(environment.Get("KOVISK_EXIT_STATUS").value_or(""));
    if (!on) {
      errors.Emit("kovisk: KOVISK_EXIT_STATUS needs 1 (on), or 0 or nothing (off)\n");
      return std::nullopt;
    }
    options.exit_status = *on;
  }
  std::optional<platform::CodePage> code_page =
      platform::CodePage::Load(code_page_number == 0 ? 437 : code_page_number);
  if (!code_page) {
    errors.Emit("kovisk: this system cannot convert code page " + std::to_string(code_page_number) +
                " (iconv)\n");
    return std::nullopt;
  }
  return RunSettings{std::move(*code_page)};
}

// The drives: a DOSBox configuration's mounts (what it says of lines it skips goes to
// `notices`), then KOVISK_DRIVE_X over them. Nothing, after saying why on `errors`, when the
// configuration cannot be read.
std::optional<DriveMapping> MapDrives(const Options& options,
                                      const platform::Environment& environment,
                                      platform::UserFiles& user_files,
                                      platform::ErrorOutput& errors,
                                      platform::ErrorOutput& notices) {
  DriveMapping mapping;
  mapping.config_name = options.dosbox_conf;
  if (mapping.config_name.empty()) {
    mapping.config_name = environment.Get("KOVISK_DOSBOX_CONF").value_or("");
  }
  const std::string& config_name = mapping.config_name;
  if (!config_name.empty()) {
    std::string problem;
    std::optional<std::string> config = user_files.Read(config_name, problem);
    if (!config) {
      errors.Emit("kovisk: cannot read the DOSBox configuration " + PrintableText(config_name) +
                  ": " + problem + "\n");
      return std::nullopt;
    }
    const host::DosboxHost dosbox_host{
        platform::HostFolderOf(config_name), platform::TildeHome(environment),
        platform::IsAbsoluteHostPath, platform::HostPathFrom, platform::IsHostDirectory};
    host::DosboxDrives found = host::ReadDosboxDrives(*config, dosbox_host);
    for (const std::string& remark : found.remarks) {
      notices.Emit("kovisk: " + PrintableText(config_name) + ":" + PrintableText(remark) + "\n");
    }
    for (const auto& [letter, dir] : found.drives) {
      mapping.drives[letter] = dir;
      mapping.sources[letter] = PrintableText(config_name);
    }
    mapping.config_gtpath = found.gtpath;
  }
  for (const auto& [letter, dir] : platform::RealFileSystem::DrivesFromEnvironment(environment)) {
    mapping.drives[letter] = dir;
    mapping.sources[letter] = std::string("KOVISK_DRIVE_") + letter;
  }
  return mapping;
}

// Colours, the clear-screen and the bell go to a terminal only, and not when NO_COLOR is set or
// the terminal says it is dumb.
platform::Colours ConsoleColours(const platform::Terminal& terminal,
                                 const platform::Environment& environment) {
  std::optional<std::string> no_colour = environment.Get("NO_COLOR");
  const bool colours = terminal.OutputIsTerminal() && (!no_colour || no_colour->empty()) &&
                       environment.Get("TERM") != "dumb";
  return colours ? platform::Colours::kOn : platform::Colours::kOff;
}

// The answer to --show-drives: each mapped drive and GTPATH, with where each came from. Then
// each is checked (a drive must be a directory; GTPATH must be set and lead to GT's
// MM\MM.CNF): what is wrong goes to `errors`, and the status is then 1.
int ShowDrives(const DriveMapping& mapping, const platform::Environment& environment,
               const std::string& gtpath, const platform::CodePage& code_page,
               platform::Terminal& terminal, platform::FileSystem& host_files,
               platform::ErrorOutput& errors) {
  std::string shown;
  for (const auto& [letter, dir] : mapping.drives) {
    shown += std::string(1, letter) + ": " + PrintableText(dir) + "   (" +
             mapping.sources.at(letter) + ")\n";
  }
  if (mapping.drives.empty()) shown += "no drive is mapped\n";
  if (gtpath.empty()) {
    shown += "GTPATH is not set\n";
  } else {
    const bool from_config = !environment.Get("GTPATH").value_or("").size();
    shown += "GTPATH=" + code_page.ToUtf8(gtpath) + "   (" +
             (from_config ? PrintableText(mapping.config_name) : std::string("environment")) +
             ")\n";
  }
  terminal.Emit(shown);
  terminal.Flush();

  int status = 0;
  const auto check = [&](const std::function<void()>& look) {
    try {
      look();
    } catch (const platform::Failure& failure) {
      WriteFailureHint(errors, failure, code_page);
      status = 1;
    }
  };
  for (const auto& [letter, dir] : mapping.drives) {
    // A name on the drive's root tells whether the root is a directory.
    try {
      host_files.CanonicalName(std::string(1, letter) + ":\\MAILOUT");
    } catch (const platform::Failure& failure) {
      errors.Emit("kovisk: " + failure.hint() + "\n");
      status = 1;
    }
  }
  if (gtpath.empty()) {
    errors.Emit(
        "kovisk: GTPATH is not set: set it to the host's home directory as the host knows it "
        "(GTPATH='C:\\GT'), or give a DOSBox configuration whose [autoexec] sets it\n");
    return 1;
  }
  if (status == 0) {
    check([&] {
      std::string home = gtpath;
      if (home.back() != '\\') home += '\\';
      platform::OperationScope scope("ReadVersionText");
      host_files.OpenForReading(home + "MM\\MM.CNF", platform::IfMissing::kFail);
    });
  }
  return status;
}

}  // namespace

void WriteBanner(platform::Console& console) {
  console.Clear();
  console.SetColour(Colour::kBrightWhite);
  console.Write(std::string(kTitle) + KOVISK_VERSION);
  console.Write(std::string(47 - kDateLine.size(), ' '));
  console.WriteLine(kDateLine);
  console.WriteLine(std::string(80, '\xC4'));
  console.EndLine();
}

int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& environment,
         platform::Clock& clock, platform::FileSystem& host_files,
         const platform::StopRequest* stop, platform::UserFiles* user_files) {
  return Main(
      arguments, terminal, errors, environment, clock,
      [&host_files](const std::map<char, std::string>&, std::optional<char>,
                    platform::ErrorOutput&) -> platform::FileSystem& { return host_files; },
      stop, user_files);
}

}  // namespace kovisk::app
