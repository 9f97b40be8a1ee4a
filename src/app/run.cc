#include "app/run.h"

#include <memory>
#include <new>
#include <optional>

#include "app/preview.h"
#include "echo/bag_consolidation.h"
#include "echo/control_table.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/discovery.h"
#include "host/dosbox_config.h"
#include "host/nodelist.h"
#include "platform/held_output.h"
#include "platform/log_file.h"
#include "platform/overlay_file_system.h"
#include "platform/real_file_system.h"
#include "platform/string_file.h"
#include "report/bag_table.h"
#include "report/error_trap.h"
#include "report/overview.h"
#include "report/overview_page.h"
#include "report/report.h"
#include "report/request_scan.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::app {

using platform::Colour;

namespace {

constexpr std::string_view kTitle = "Kovisk Echo Report.  Version ";
constexpr std::string_view kDateLine = "March 5, 1991   J. Marek Tull";

void CallForAttention(RunServices& services) {
  if (services.attention) services.attention();
}

void Log(RunServices& services, LogMark mark, std::string_view text) {
  if (services.log != nullptr) services.log->Write(mark, text);
}

// The failure as the log shows it: the console's message, and the file it concerns.
std::string FailureLogText(const platform::Failure& failure, const platform::CodePage& code_page) {
  std::string text(platform::FailureMessage(failure.code()));
  if (!failure.operation().empty()) text += " in " + failure.operation();
  if (!failure.dos_path().empty()) text += ": " + code_page.ToUtf8(failure.dos_path());
  return text;
}

// Ends the run with one of the start-up messages, on a line of its own in colour 14.
int StartupEnd(RunServices& services, std::string_view message) {
  CallForAttention(services);
  Log(services, LogMark::kFailure, message);
  platform::Console& console = services.console;
  console.SetColour(Colour::kYellow);
  console.WriteLine(message);
  return 0;
}

std::string MaintainerAddress(const platform::Environment& environment) {
  std::optional<std::string> address = environment.Get("KOVISK_MAINTAINER");
  if (address && !address->empty()) return *address;
  return std::string(report::kDefaultMaintainerAddress);
}

// Shows the report the node would get now, written into memory.
void ShowReport(const Options& options, RunServices& services, const host::HostSettings& settings,
                host::Nodelist& nodelist, const std::vector<echo::ControlRecord>& control_table,
                const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
  platform::Console& console = services.console;
  const std::string address = report::RequesterAddress(options.report_net, options.report_node);
  const host::NodelistEntry requester = nodelist.Lookup(address);
  const echo::BagConsolidation bag = echo::CheckBagConsolidation(services.fs, settings, address);
  const std::vector<echo::ControlRecord> bag_table =
      report::BuildBagTable(control_table, options.report_net, options.report_node);
  auto report_text = std::make_shared<std::string>();
  text::LineWriter body(std::make_unique<platform::StringOutputFile>(report_text));
  const report::ReportInput input{address, requester.sysop_name, bag, bag_table, echo_table, today};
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
  const report::Overview overview =
      report::BuildOverview(nodelist, bag_section, control_table, echo_table, today);
  report::WriteOverview(services.console, overview);
  if (options.html_file.empty()) return 0;
  const std::string date = host::DateText(services.clock.Now());
  const std::string page = report::OverviewPage(
      overview, {settings.own_bbs_name, settings.own_address, date, services.console.code_page()});
  try {
    services.write_page(options.html_file, page);
  } catch (const platform::Failure& failure) {
    if (services.errors != nullptr) {
      services.console.Flush();
      services.errors->Emit("kovisk: cannot write the page " + options.html_file + ": " +
                            std::string(platform::FailureMessage(failure.code())) + "\n");
    }
    return 1;
  }
  return 0;
}

// Finds the host's home, version, netmail directory and own address, each shown on its line
// (the own address's line waits for the BBS name). Returns the start-up message that ends the
// run when one cannot be found.
std::optional<std::string_view> DiscoverHost(const std::string& command_line, RunServices& services,
                                             host::HostSettings& settings) {
  platform::Console& console = services.console;
  std::optional<std::string> home = host::FindHomeDirectory(services.environment);
  if (!home) return std::string_view("GTPATH not set!");
  settings.home_directory = *home;
  console.WriteLine("  GTPATH  = " + text::ToUpperAscii(settings.home_directory));

  std::optional<std::string> version_text;
  try {
    platform::OperationScope scope("ReadVersionText");
    version_text = host::ReadVersionText(services.fs, settings.home_directory);
  } catch (const platform::Failure& failure) {
    // The version-file trap: whatever stops the version file from being read means the host
    // cannot be identified.
    if (services.errors != nullptr)
      WriteFailureHint(*services.errors, failure, services.console.code_page());
    version_text.reset();
  }
  if (!version_text) return std::string_view("Unable to identify version of GT!");
  // "15" or "16" on the command line stands for the host version; the version file must
  // still name one.
  if (host::CommandLineVersion(command_line)) version_text = command_line;
  std::optional<host::HostVersion> version = host::ParseHostVersion(*version_text);
  if (!version) return std::string_view("Unable to identify version of GT!");
  settings.host_version = *version;
  settings.host_version_text = *version_text;
  console.WriteLine("  GTVER   = " + settings.host_version_text + ".*");

  {
    platform::OperationScope scope("FindNetmailDirectory");
    std::optional<std::string> netmail =
        host::FindNetmailDirectory(services.fs, settings.home_directory);
    if (!netmail) return std::string_view("No Netmail directory found!");
    settings.netmail_directory = *netmail;
  }
  console.WriteLine("  NETMAIL = " + settings.netmail_directory);

  {
    platform::OperationScope scope("FindOwnAddress");
    std::optional<std::string> net =
        host::FindScheduleValue(services.fs, settings.home_directory, "NET=");
    if (!net) return std::string_view("Local NET ID not found!");
    std::optional<std::string> node =
        host::FindScheduleValue(services.fs, settings.home_directory, "NODE=");
    if (!node) return std::string_view("Local NODE ID not found!");
    settings.own_net = *net;
    settings.own_node = *node;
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

// Answers the requests of the message base, each on its line. Returns whether the scan went
// through to its end.
bool AnswerRequests(const Options& options, RunServices& services,
                    const host::HostSettings& settings, host::Nodelist& nodelist,
                    const std::vector<echo::ControlRecord>& control_table,
                    const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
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
  scan.not_answered = [&](int64_t message_number) {
    CallForAttention(services);
    Log(services, LogMark::kFailure,
        "not answered: msg #" + std::to_string(message_number) + ", bad message number");
  };
  scan.trapped = [&](int64_t message_number, int code) {
    Log(services, LogMark::kFailure,
        "reply to msg #" + std::to_string(message_number) +
            " failed: " + std::string(platform::FailureMessage(code)) +
            " (Err: " + std::to_string(code) + "); the error lines are in the reply");
  };
  const report::ScanEnd end = report::ScanRequests(scan);
  if (end == report::ScanEnd::kErrorTrap || end == report::ScanEnd::kStopped) {
    // What the run did before it was stopped is for the sysop to see, also from cron.
    CallForAttention(services);
    if (end == report::ScanEnd::kStopped) {
      Log(services, LogMark::kFailure,
          "stopped by a signal; the requests left wait for the next run");
    }
    return false;
  }
  return true;
}

int RunPhases(const Options& options, const std::string& command_line, RunServices& services) {
  platform::Console& console = services.console;
  platform::FileSystem& fs = services.fs;
  host::HostSettings settings;
  settings.routing_file_name = host::RoutingFileName(command_line);

  WriteBanner(console);
  console.SetColour(Colour::kYellow);
  if (std::optional<std::string_view> missing = DiscoverHost(command_line, services, settings)) {
    return StartupEnd(services, *missing);
  }
  // One nodelist for the run: the own node's lookup and every later one share its pass.
  host::Nodelist nodelist(fs, settings.home_directory);
  ShowOwnNode(console, nodelist, settings);

  // The date is read once for the number and once more for the line, as the clock gives it.
  const host::DayNumber today = host::ComputeDayNumber(host::DateText(services.clock.Now()));
  host::WriteDayLine(console, today, services.clock.Now());

  const std::vector<echo::ControlRecord> control_table = echo::LoadControlTable(fs, console);
  std::vector<echo::EchoEntry> echo_table = echo::LoadEchoTable(fs, console, settings);
  echo::SortEchoTable(echo_table, console, services.clock);
  if (options.action == Action::kReport) {
    CallForAttention(services);
    ShowReport(options, services, settings, nodelist, control_table, echo_table, today);
  } else if (options.action == Action::kOverview) {
    CallForAttention(services);
    const int status =
        ShowOverview(options, services, settings, nodelist, control_table, echo_table, today);
    if (status != 0) return status;
  } else if (!AnswerRequests(options, services, settings, nodelist, control_table, echo_table,
                             today)) {
    return 0;
  }

  console.SetColour(Colour::kYellow);
  console.WriteLine("  DONE");
  return 0;
}

}  // namespace

namespace {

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

// A host path for a line of standard error: control bytes would move the cursor, so they show
// as "?".
std::string Printable(std::string_view host_path) {
  std::string shown(host_path);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

std::string_view GeneralHint(int code) {
  switch (static_cast<platform::FailureCode>(code)) {
    case platform::FailureCode::kFileNotFound:
      return "the file is missing: check its name, GTPATH and the drive mapping";
    case platform::FailureCode::kPathNotFound:
      return "a directory on the way is missing";
    case platform::FailureCode::kPermissionDenied:
      return "the file may not be opened: check its owner and permissions";
    case platform::FailureCode::kPathFileAccessError:
      return "it is a directory or no regular file, or the change was refused";
    case platform::FailureCode::kDiskFull:
      return "the disk is full: make room and run kovisk again";
    case platform::FailureCode::kDeviceIoError:
      return "the disk reported an I/O error";
    default:
      return {};
  }
}

}  // namespace

void WriteFailureHint(platform::ErrorOutput& errors, const platform::Failure& failure,
                      const platform::CodePage& code_page) {
  std::string hint = failure.hint();
  if (hint.empty() && !failure.dos_path().empty()) hint = GeneralHint(failure.code());
  if (failure.dos_path().empty() && hint.empty()) return;
  std::string text = "kovisk: " + std::string(platform::FailureMessage(failure.code()));
  if (!failure.operation().empty()) text += " in " + failure.operation();
  if (!failure.dos_path().empty()) text += ": " + code_page.ToUtf8(failure.dos_path());
  text += "\n";
  if (!failure.host_path().empty()) {
    text += "kovisk:   host path " + Printable(failure.host_path()) + "\n";
  }
  if (!hint.empty()) text += "kovisk:   " + hint + "\n";
  errors.Emit(text);
}

void WriteBanner(platform::Console& console) {
  console.Clear();
  console.SetColour(Colour::kBrightWhite);
  console.Write(std::string(kTitle) + std::string(report::kProgramVersion));
  console.Write(std::string(47 - kDateLine.size(), ' '));
  console.WriteLine(kDateLine);
  console.WriteLine(std::string(80, '\xC4'));
  console.EndLine();
}

void EndWithUnhandledFailure(platform::Console& console, const platform::Failure& failure,
                             platform::ErrorOutput* errors) {
  console.EndLine();
  console.Write(platform::FailureMessage(failure.code()));
  if (!failure.operation().empty()) console.Write(" in " + failure.operation());
  console.EndLine();
  if (errors != nullptr) {
    console.Flush();
    WriteFailureHint(*errors, failure, console.code_page());
  }
  if (console.Interactive()) {
    console.Write("Hit any key to return to system");
    console.WaitForKey();
    console.EndLine();
  }
}

int Run(const Options& options, RunServices& services) {
  const std::string command_line = host::CommandLineText(options.arguments);
  const std::string program = "kovisk " + std::string(report::kProgramVersion);
  std::string begin = "begin, " + program;
  if (options.action == Action::kDryRun) begin += ", dry run";
  if (options.action == Action::kReport) {
    begin += ", report for " + report::RequesterAddress(options.report_net, options.report_node);
  }
  if (options.action == Action::kOverview) begin += ", overview";
  Log(services, LogMark::kEvent, begin);
  int status = 0;
  try {
    status = RunPhases(options, command_line, services);
  } catch (const platform::Failure& failure) {
    CallForAttention(services);
    Log(services, LogMark::kFailure, FailureLogText(failure, services.console.code_page()));
    EndWithUnhandledFailure(services.console, failure, services.errors);
  } catch (const std::bad_alloc&) {
    CallForAttention(services);
    Log(services, LogMark::kFailure, "Out of memory");
    EndWithUnhandledFailure(services.console,
                            platform::Failure(platform::FailureCode::kOutOfMemory));
  }
  Log(services, LogMark::kEvent, "end, " + program);
  return status;
}

int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& process_environment,
         platform::Clock& clock, const HostFilesMaker& make_host_files,
         const platform::StopRequest* stop, const PageWriter& write_page) {
  const Options options = ParseOptions(arguments);
  switch (options.action) {
    case Action::kHelp:
      terminal.Emit(UsageText());
      terminal.Flush();
      return 0;
    case Action::kVersion:
      terminal.Emit("kovisk " + std::string(report::kProgramVersion) + "\n");
      terminal.Flush();
      return 0;
    case Action::kBadUsage:
      errors.Emit("kovisk: " + options.problem + "\n\n" + UsageText());
      return 2;
    default:
      break;
  }
  const platform::Environment& environment = process_environment;
  int code_page_number = options.code_page;
  if (code_page_number == 0) {
    const std::string named = environment.Get("KOVISK_CODEPAGE").value_or("");
    if (!named.empty()) {
      std::optional<int> number = ParseCodePage(named);
      if (!number) {
        errors.Emit("kovisk: KOVISK_CODEPAGE needs 437, 850, 852 or 866\n");
        return 2;
      }
      code_page_number = *number;
    }
  }
  std::optional<platform::CodePage> code_page =
      platform::CodePage::Load(code_page_number == 0 ? 437 : code_page_number);
  if (!code_page) {
    errors.Emit("kovisk: this system cannot convert code page " + std::to_string(code_page_number) +
                " (iconv)\n");
    return 2;
  }
  std::optional<platform::HeldOutput> held;
  if (options.quiet) held.emplace(terminal, errors);
  platform::Terminal& console_terminal = held ? held->terminal() : terminal;
  platform::ErrorOutput& error_output = held ? held->errors() : errors;

  // The drives: a DOSBox configuration's mounts, then KOVISK_DRIVE_X over them.
  std::map<char, std::string> drives;
  std::map<char, std::string> drive_sources;
  std::optional<std::string> config_gtpath;
  std::string config_name = options.dosbox_conf;
  if (config_name.empty()) config_name = environment.Get("KOVISK_DOSBOX_CONF").value_or("");
  if (!config_name.empty()) {
    std::string problem;
    std::optional<std::string> config = platform::ReadHostFile(config_name, problem);
    if (!config) {
      errors.Emit("kovisk: cannot read the DOSBox configuration " + Printable(config_name) + ": " +
                  problem + "\n");
      return 2;
    }
    std::string absolute = config_name;
    if (!absolute.starts_with("/")) absolute = platform::WorkingDirectory() + "/" + absolute;
    const std::string directory = absolute.substr(0, absolute.rfind('/') + 1);
    host::DosboxDrives found =
        host::ReadDosboxDrives(*config, directory, environment.Get("HOME").value_or(""));
    for (const std::string& skipped : found.skipped) {
      error_output.Emit("kovisk: " + Printable(config_name) + ":" + Printable(skipped) +
                        "; skipped\n");
    }
    for (const auto& [letter, dir] : found.drives) {
      drives[letter] = dir;
      drive_sources[letter] = Printable(config_name);
    }
    config_gtpath = found.gtpath;
  }
  for (const auto& [letter, dir] : platform::RealFileSystem::DrivesFromEnvironment(environment)) {
    drives[letter] = dir;
    drive_sources[letter] = std::string("KOVISK_DRIVE_") + letter;
  }
  const DefaultedEnvironment run_environment(environment, "GTPATH", config_gtpath);
  const std::string gtpath = run_environment.Get("GTPATH").value_or("");

  if (options.show_drives) {
    std::string shown;
    for (const auto& [letter, dir] : drives) {
      shown +=
          std::string(1, letter) + ": " + Printable(dir) + "   (" + drive_sources[letter] + ")\n";
    }
    if (drives.empty()) shown += "no drive is mapped\n";
    if (gtpath.empty()) {
      shown += "GTPATH is not set\n";
    } else {
      const bool from_config = !environment.Get("GTPATH").value_or("").size();
      shown += "GTPATH=" + code_page->ToUtf8(gtpath) + "   (" +
               (from_config ? Printable(config_name) : std::string("environment")) + ")\n";
    }
    if (held) held->Release();
    console_terminal.Emit(shown);
    console_terminal.Flush();
    return 0;
  }
  platform::FileSystem& host_files =
      make_host_files(drives, platform::RealFileSystem::DriveOf(gtpath));

  std::optional<std::string> no_colour = environment.Get("NO_COLOR");
  const bool colours = terminal.OutputIsTerminal() && (!no_colour || no_colour->empty());
  platform::Console console(console_terminal,
                            colours ? platform::Colours::kOn : platform::Colours::kOff, *code_page);
  platform::OverlayFileSystem preview_files(host_files);
  platform::FileSystem& fs = options.action == Action::kAnswer
                                 ? host_files
                                 : static_cast<platform::FileSystem&>(preview_files);
  RunServices services{fs, console, clock, run_environment, &error_output,
                       {}, nullptr, stop,  write_page};
  if (held) services.attention = [&held] { held->Release(); };
  std::string log_name = options.log_file;
  if (log_name.empty()) log_name = environment.Get("KOVISK_LOG").value_or("");
  std::optional<platform::AppendingLogFile> log_file;
  if (!log_name.empty()) log_file.emplace(log_name);
  RunLog log(log_file ? &*log_file : nullptr, Printable(log_name), clock, platform::ProcessId(),
             error_output, services.attention);
  services.log = &log;
  return Run(options, services);
}

int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& environment,
         platform::Clock& clock, platform::FileSystem& host_files,
         const platform::StopRequest* stop, const PageWriter& write_page) {
  return Main(
      arguments, terminal, errors, environment, clock,
      [&host_files](const std::map<char, std::string>&,
                    std::optional<char>) -> platform::FileSystem& { return host_files; },
      stop, write_page);
}

}  // namespace kovisk::app
