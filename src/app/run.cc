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
#include "host/nodelist.h"
#include "platform/held_output.h"
#include "platform/overlay_file_system.h"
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

// Ends the run with one of the start-up messages, on a line of its own in colour 14.
int StartupEnd(RunServices& services, std::string_view message) {
  CallForAttention(services);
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
                const std::vector<echo::ControlRecord>& control_table,
                const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
  platform::Console& console = services.console;
  const std::string address = report::RequesterAddress(options.report_net, options.report_node);
  host::Nodelist nodelist(services.fs, settings.home_directory);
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
                 const std::vector<echo::ControlRecord>& control_table,
                 const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
  host::Nodelist nodelist(services.fs, settings.home_directory);
  echo::BagConsolidationSection bag_section(services.fs, settings);
  const report::Overview overview =
      report::BuildOverview(nodelist, bag_section, control_table, echo_table, today);
  report::WriteOverview(services.console, overview);
  if (options.html_file.empty()) return 0;
  const std::string date = host::DateText(services.clock.Now());
  const std::string page =
      report::OverviewPage(overview, {settings.own_bbs_name, settings.own_address, date});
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

int RunPhases(const Options& options, const std::string& command_line, RunServices& services) {
  platform::Console& console = services.console;
  platform::FileSystem& fs = services.fs;
  host::HostSettings settings;
  settings.routing_file_name = host::RoutingFileName(command_line);

  WriteBanner(console);
  console.SetColour(Colour::kYellow);

  std::optional<std::string> home = host::FindHomeDirectory(services.environment);
  if (!home) return StartupEnd(services, "GTPATH not set!");
  settings.home_directory = *home;
  console.WriteLine("  GTPATH  = " + text::ToUpperAscii(settings.home_directory));

  std::optional<std::string> version_text;
  try {
    platform::OperationScope scope("ReadVersionText");
    version_text = host::ReadVersionText(fs, settings.home_directory);
  } catch (const platform::Failure& failure) {
    // The version-file trap: whatever stops the version file from being read means the host
    // cannot be identified.
    if (services.errors != nullptr) WriteFailureHint(*services.errors, failure);
    version_text.reset();
  }
  if (!version_text) return StartupEnd(services, "Unable to identify version of GT!");
  // "15" or "16" on the command line stands for the host version; the version file must
  // still name one.
  if (host::CommandLineVersion(command_line)) version_text = command_line;
  std::optional<host::HostVersion> version = host::ParseHostVersion(*version_text);
  if (!version) return StartupEnd(services, "Unable to identify version of GT!");
  settings.host_version = *version;
  settings.host_version_text = *version_text;
  console.WriteLine("  GTVER   = " + settings.host_version_text + ".*");

  {
    platform::OperationScope scope("FindNetmailDirectory");
    std::optional<std::string> netmail = host::FindNetmailDirectory(fs, settings.home_directory);
    if (!netmail) return StartupEnd(services, "No Netmail directory found!");
    settings.netmail_directory = *netmail;
  }
  console.WriteLine("  NETMAIL = " + settings.netmail_directory);

  {
    platform::OperationScope scope("FindOwnAddress");
    std::optional<std::string> net = host::FindScheduleValue(fs, settings.home_directory, "NET=");
    if (!net) return StartupEnd(services, "Local NET ID not found!");
    std::optional<std::string> node = host::FindScheduleValue(fs, settings.home_directory, "NODE=");
    if (!node) return StartupEnd(services, "Local NODE ID not found!");
    settings.own_net = *net;
    settings.own_node = *node;
    settings.own_address = settings.own_net + "/" + settings.own_node;
  }
  console.Write("  NODE    = " + settings.own_address + " - ");
  settings.own_bbs_name = host::ConsoleBbsName(
      host::LookupNodelist(fs, settings.home_directory, settings.own_address).bbs_name);
  console.WriteLine(settings.own_bbs_name);

  // The date is read once for the number and once more for the line, as the clock gives it.
  const host::DayNumber today = host::ComputeDayNumber(host::DateText(services.clock.Now()));
  host::WriteDayLine(console, today, services.clock.Now());

  const std::vector<echo::ControlRecord> control_table = echo::LoadControlTable(fs, console);
  std::vector<echo::EchoEntry> echo_table = echo::LoadEchoTable(fs, console, settings);
  echo::SortEchoTable(echo_table, console, services.clock);
  if (options.action == Action::kReport) {
    CallForAttention(services);
    ShowReport(options, services, settings, control_table, echo_table, today);
  } else if (options.action == Action::kOverview) {
    CallForAttention(services);
    if (ShowOverview(options, services, settings, control_table, echo_table, today) != 0) return 1;
  } else {
    console.WriteLine("  SEARCHING:");
    report::ScanContext scan{fs,
                             console,
                             services.clock,
                             settings,
                             control_table,
                             echo_table,
                             today,
                             MaintainerAddress(services.environment),
                             {},
                             {},
                             services.stop};
    scan.answered = [&](const report::MessageHeaderRecord& record, int64_t message_number,
                        std::string_view) {
      CallForAttention(services);
      if (options.action == Action::kDryRun) {
        ShowReply(console, record, message_number, ReadMessageText(fs, settings, message_number));
      }
    };
    scan.not_answered = [&](int64_t) { CallForAttention(services); };
    const report::ScanEnd end = report::ScanRequests(scan);
    if (end == report::ScanEnd::kErrorTrap || end == report::ScanEnd::kStopped) {
      // What the run did before it was stopped is for the sysop to see, also from cron.
      CallForAttention(services);
      return 0;
    }
  }

  console.SetColour(Colour::kYellow);
  console.WriteLine("  DONE");
  return 0;
}

}  // namespace

namespace {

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

void WriteFailureHint(platform::ErrorOutput& errors, const platform::Failure& failure) {
  std::string hint = failure.hint();
  if (hint.empty() && !failure.dos_path().empty()) hint = GeneralHint(failure.code());
  if (failure.dos_path().empty() && hint.empty()) return;
  std::string text = "kovisk: " + std::string(platform::FailureMessage(failure.code()));
  if (!failure.operation().empty()) text += " in " + failure.operation();
  if (!failure.dos_path().empty()) text += ": " + platform::Cp437ToUtf8(failure.dos_path());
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
    WriteFailureHint(*errors, failure);
  }
  if (console.Interactive()) {
    console.Write("Hit any key to return to system");
    console.WaitForKey();
    console.EndLine();
  }
}

int Run(const Options& options, RunServices& services) {
  const std::string command_line = host::CommandLineText(options.arguments);
  try {
    return RunPhases(options, command_line, services);
  } catch (const platform::Failure& failure) {
    CallForAttention(services);
    EndWithUnhandledFailure(services.console, failure, services.errors);
  } catch (const std::bad_alloc&) {
    CallForAttention(services);
    EndWithUnhandledFailure(services.console,
                            platform::Failure(platform::FailureCode::kOutOfMemory));
  }
  return 0;
}

int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         platform::ErrorOutput& errors, const platform::Environment& environment,
         platform::Clock& clock, platform::FileSystem& host_files,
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
  std::optional<platform::HeldOutput> held;
  if (options.quiet) held.emplace(terminal, errors);
  platform::Terminal& console_terminal = held ? held->terminal() : terminal;
  platform::ErrorOutput& error_output = held ? held->errors() : errors;
  std::optional<std::string> no_colour = environment.Get("NO_COLOR");
  const bool colours = terminal.OutputIsTerminal() && (!no_colour || no_colour->empty());
  platform::Console console(console_terminal,
                            colours ? platform::Colours::kOn : platform::Colours::kOff);
  platform::OverlayFileSystem preview_files(host_files);
  platform::FileSystem& fs = options.action == Action::kAnswer
                                 ? host_files
                                 : static_cast<platform::FileSystem&>(preview_files);
  RunServices services{fs, console, clock, environment, &error_output, {}, stop, write_page};
  if (held) services.attention = [&held] { held->Release(); };
  return Run(options, services);
}

}  // namespace kovisk::app
