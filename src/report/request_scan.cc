#include "report/request_scan.h"

#include "echo/bag_consolidation.h"
#include "platform/failure.h"
#include "report/bag_table.h"
#include "report/body_storage.h"
#include "report/composition.h"
#include "report/error_trap.h"
#include "text/text.h"

namespace kovisk::report {

using platform::Colour;

namespace {

// Writes "      Net/Node: " and the requester's address, up to where the Sysop name goes, and
// takes the name's colour.
void WriteRequestLineStart(platform::Console& console, std::string_view address) {
  console.SetColour(Colour::kLightCyan);
  console.Write("      Net/Node");
  console.SetColour(Colour::kBrightWhite);
  console.Write(": ");
  console.SetColour(Colour::kLightRed);
  console.Write(address);
  console.SetColour(Colour::kBrightWhite);
  console.Write(" -> ");
  console.SetColour(Colour::kLightGreen);
}

// Ends the request line with the Sysop name and, from column 55, the message number; the line
// stays open for what becomes of the request.
void WriteRequestLineEnd(platform::Console& console, std::string_view sysop_name,
                         int16_t message_number) {
  console.Write(sysop_name);
  console.SetColour(Colour::kBrightWhite);
  console.AdvanceTo(55);
  console.Write("  (Msg # ");
  console.SetColour(Colour::kLightMagenta);
  console.Write(text::NumberText(message_number));
  console.SetColour(Colour::kBrightWhite);
  console.Write(")");
}

}  // namespace

ScanEnd ScanRequests(const ScanContext& context) {
  platform::OperationScope scope("ScanRequests");
  platform::Console& console = context.console;
  const host::HostSettings& settings = context.settings;

  const std::string message_control_path = host::NetmailPath(settings) + "MESSAGE.CTL";
  platform::RecordChannel message_control(
      context.fs.OpenRecordFile(message_control_path, platform::RecordAccess::kReadWriteOrLess,
                                platform::IfRecordFileMissing::kCreate),
      MessageHeaderRecord::kSize);
  // Held to the end of the scan, through the error trap too: a second run must not read a
  // request this one is answering, nor share its work file.
  const std::unique_ptr<platform::FileLock> lock =
      context.fs.LockExclusive(message_control_path, kMessageBaseWait, context.stop);
  const auto stopped = [&] { return context.stop && context.stop->Requested(); };
  if (!lock && stopped()) return ScanEnd::kStopped;
  if (!lock) {
    platform::PathScope path(message_control_path, context.fs.CanonicalName(message_control_path));
    throw platform::Failure(platform::FailureCode::kPermissionDenied)
        .WithHint(
            "another program holds the lock on this file (another kovisk run, or the host "
            "if it locks it) and kept it for " +
            std::to_string(kMessageBaseWait.count() / 1000) +
            " seconds; nothing was answered: run kovisk again when it ends");
  }
  const uint64_t record_count = message_control.Length() / MessageHeaderRecord::kSize;
  // Read once for the whole scan, at the first request: the run never writes it.
  echo::BagConsolidationSection bags(context.fs, settings);
  const std::vector<Conference> conferences = ReadConferences(context.echo_table);

  bool request_found = false;
  for (uint64_t r = 1; r <= record_count; ++r) {
    if (stopped()) break;
    MessageHeaderRecord record(message_control.ReadRecord(static_cast<int64_t>(r)));
    if (!record.IsRequest()) continue;
    if (!request_found) {
      // A message base that cannot be written must not have a reply stored whose header can
      // then not say so: nothing is answered.
      request_found = true;
      try {
        message_control.CheckWritable();
      } catch (platform::Failure& failure) {
        if (failure.hint().empty()) {
          failure.WithHint(
              "the message base cannot be written by the user kovisk runs as: make it writable "
              "(or run kovisk as the host's own user), then run kovisk again; nothing was "
              "answered");
        }
        throw;
      }
    }

    const uint16_t net = record.RequesterNet();
    const uint16_t node = record.RequesterNode();
    const std::string address = RequesterAddress(net, node);
    // The address shows before the requester is looked up, so a lookup that fails ends the
    // run with the line begun.
    WriteRequestLineStart(console, address);
    const host::NodelistEntry requester = context.nodelist.Lookup(address);
    const echo::BagConsolidation bag = bags.Check(address);
    const int16_t message_number = record.MessageNumber();
    WriteRequestLineEnd(console, requester.sysop_name, message_number);

    const std::vector<echo::ControlRecord> bag_table =
        BuildBagTable(context.control_table, net, node);
    record.SetToName(requester.sysop_name);
    record.SetReplySubject(settings.own_address);
    if (message_number < 1) {
      // No body file can be named for it; leave the request as it stands.
      console.Write(" -- not answered: bad message number");
      console.EndLine();
      if (context.not_answered) context.not_answered(message_number);
      continue;
    }
    console.EndLine();

    ReportBody body(context.fs, settings);
    try {
      body.Open(message_number);
      const ReportInput input{address,   requester.sysop_name, bag,
                              bag_table, conferences,          context.today};
      WriteReport(body.channel(), context.nodelist, settings, input, context.clock);
      body.Finish();
    } catch (const platform::Failure& failure) {
      try {
        ReportErrorTrap(console, message_control, body, failure.code(), context.maintainer_address);
      } catch (platform::Failure& trap_failure) {
        // The error lines could not be written: what made the reply fail is what the sysop
        // needs to know.
        trap_failure.WithCause(failure);
        throw;
      }
      if (context.trapped) context.trapped(message_number, failure);
      return ScanEnd::kErrorTrap;
    }
    body.Install();
    // Only the recipient and the subject are the reply's; the rest of the record stays as the
    // host has it now.
    message_control.WriteRecordPart(
        static_cast<int64_t>(r), MessageHeaderRecord::kToNameOffset,
        record.bytes().substr(MessageHeaderRecord::kToNameOffset,
                              2 * MessageHeaderRecord::kTextFieldLength));
    if (context.answered) context.answered(record, message_number, requester.sysop_name);
  }
  // The records written back reach the disk before the run reports that it is done.
  message_control.Sync();
  message_control.Close();
  return stopped() ? ScanEnd::kStopped : ScanEnd::kDone;
}

}  // namespace kovisk::report
