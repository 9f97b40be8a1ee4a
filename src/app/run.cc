#include "app/run.h"

#include <new>
#include <optional>

#include "app/preview.h"
#include "echo/bag_consolidation.h"
#include "echo/control_table.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/discovery.h"
#include "host/nodelist.h"
#include "platform/memory_file_system.h"
#include "platform/overlay_file_system.h"
#include "report/bag_table.h"
#include "report/error_trap.h"
#include "report/report.h"
#include "report/request_scan.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::app {

using platform::Colour;

namespace {

constexpr std::string_view kTitle = "Kovisk Echo Report.  Version ";
constexpr std::string_view kDateLine = "March 5, 1991   J. Marek Tull";

// Ends the run with one of the start-up messages, on a line of its own in colour 14.
int StartupEnd(platform::Console& console, std::string_view message) {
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
  platform::MemoryFileSystem scratch;
  text::LineWriter body(scratch.OpenForWriting("REPORT"));
  const report::ReportInput input{address, requester.sysop_name, bag, bag_table, echo_table, today};
  report::WriteReport(body, nodelist, settings, input, services.clock);
  body.Close();
  console.SetColour(Colour::kBrightWhite);
  console.WriteLine("  REPORT FOR " + address + " -> " + requester.sysop_name);
  console.EndLine();
  text::LineReader lines(scratch.OpenForReading("REPORT", platform::IfMissing::kFail));
  while (!lines.AtEnd()) console.WriteLine(lines.ReadLine());
}

int RunPhases(const Options& options, const std::string& command_line, RunServices& services) {
  platform::Console& console = services.console;
  platform::FileSystem& fs = services.fs;
  host::HostSettings settings;
  settings.routing_file_name = host::RoutingFileName(command_line);

  WriteBanner(console);
  console.SetColour(Colour::kYellow);

  std::optional<std::string> home = host::FindHomeDirectory(services.environment);
  if (!home) return StartupEnd(console, "GTPATH not set!");
  settings.home_directory = *home;
  console.WriteLine("  GTPATH  = " + text::ToUpperAscii(settings.home_directory));

  std::optional<std::string> version_text;
  try {
    platform::OperationScope scope("ReadVersionText");
    version_text = host::ReadVersionText(fs, settings.home_directory);
  } catch (const platform::Failure&) {
    // The version-file trap: whatever stops the version file from being read means the host
    // cannot be identified.
    version_text.reset();
  }
  if (!version_text) return StartupEnd(console, "Unable to identify version of GT!");
  if (!command_line.empty()) version_text = command_line;
  std::optional<host::HostVersion> version = host::ParseHostVersion(*version_text);
  if (!version) return StartupEnd(console, "Unable to identify version of GT!");
  settings.host_version = *version;
  settings.host_version_text = *version_text;
  console.WriteLine("  GTVER   = " + settings.host_version_text + ".*");

  {
    platform::OperationScope scope("FindNetmailDirectory");
    std::optional<std::string> netmail = host::FindNetmailDirectory(fs, settings.home_directory);
    if (!netmail) return StartupEnd(console, "No Netmail directory found!");
    settings.netmail_directory = *netmail;
  }
  console.WriteLine("  NETMAIL = " + settings.netmail_directory);

  {
    platform::OperationScope scope("FindOwnAddress");
    std::optional<std::string> net = host::FindScheduleValue(fs, settings.home_directory, "NET=");
    if (!net) return StartupEnd(console, "Local NET ID not found!");
    std::optional<std::string> node = host::FindScheduleValue(fs, settings.home_directory, "NODE=");
    if (!node) return StartupEnd(console, "Local NODE ID not found!");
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
    ShowReport(options, services, settings, control_table, echo_table, today);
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
                             {}};
    if (options.action == Action::kDryRun) {
      scan.answered = [&](const report::MessageHeaderRecord& record, int64_t message_number) {
        ShowReply(console, record, message_number, ReadMessageText(fs, settings, message_number));
      };
    }
    if (report::ScanRequests(scan) == report::ScanEnd::kErrorTrap) return 0;
  }

  console.SetColour(Colour::kYellow);
  console.WriteLine("  DONE");
  return 0;
}

}  // namespace

void WriteBanner(platform::Console& console) {
  console.Clear();
  console.SetColour(Colour::kBrightWhite);
  console.Write(std::string(kTitle) + std::string(report::kProgramVersion));
  console.Write(std::string(47 - kDateLine.size(), ' '));
  console.WriteLine(kDateLine);
  console.WriteLine(std::string(80, '\xC4'));
  console.EndLine();
}

void EndWithUnhandledFailure(platform::Console& console, const platform::Failure& failure) {
  console.EndLine();
  console.Write(platform::FailureMessage(failure.code()));
  if (!failure.operation().empty()) console.Write(" in " + failure.operation());
  console.EndLine();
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
    EndWithUnhandledFailure(services.console, failure);
  } catch (const std::bad_alloc&) {
    EndWithUnhandledFailure(services.console,
                            platform::Failure(platform::FailureCode::kOutOfMemory));
  }
  return 0;
}

int Main(const std::vector<std::string>& arguments, platform::Terminal& terminal,
         const platform::Environment& environment, platform::Clock& clock,
         platform::FileSystem& host_files) {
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
      terminal.Emit("kovisk: " + options.problem + "\nTry 'kovisk --help'.\n");
      terminal.Flush();
      return 0;
    default:
      break;
  }
  std::optional<std::string> no_colour = environment.Get("NO_COLOR");
  const bool colours = terminal.OutputIsTerminal() && (!no_colour || no_colour->empty());
  platform::Console console(terminal, colours ? platform::Colours::kOn : platform::Colours::kOff);
  platform::OverlayFileSystem preview_files(host_files);
  platform::FileSystem& fs = options.action == Action::kAnswer
                                 ? host_files
                                 : static_cast<platform::FileSystem&>(preview_files);
  RunServices services{fs, console, clock, environment};
  return Run(options, services);
}

}  // namespace kovisk::app
