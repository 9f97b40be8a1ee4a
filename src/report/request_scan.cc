#include "report/request_scan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "echo/bag_consolidation.h"
#include "platform/errors/failure.h"
#include "report/bag_table.h"
#include "report/composition.h"
#include "report/error_trap.h"
#include "report/report_body.h"
#include "text/text.h"

namespace kovisk::report {

using platform::Colour;

namespace {

// The events of the scan, told to nobody when the driver gave none.
ScanEvents& EventsOf(const ScanContext& context) {
  static ScanEvents nobody;
  return context.events != nullptr ? *context.events : nobody;
}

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

// The message base's two locks, held together.
struct MessageBaseLocks {
  std::unique_ptr<platform::FileLock> directory;
  std::unique_ptr<platform::FileLock> file;
};

// Takes the lock on `path`, waiting until `give_up` for another program that holds it (said
// once through `waiting`). Null when a stop came first; fails with 70, naming the path and what
// holds it, when the wait ran out.
std::unique_ptr<platform::FileLock> TakeLock(const ScanContext& context, const std::string& path,
                                             LockHolder holder,
                                             std::chrono::steady_clock::time_point give_up) {
  std::unique_ptr<platform::FileLock> lock =
      context.fs.LockExclusive(path, std::chrono::milliseconds(0), context.stop);
  const auto stopped = [&] { return context.stop && context.stop->Requested(); };
  if (!lock && !stopped()) {
    EventsOf(context).Waiting(holder);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    lock =
        context.fs.LockExclusive(path, std::max(left, std::chrono::milliseconds(0)), context.stop);
  }
  if (lock || stopped()) return lock;
  platform::PathScope scope(path, context.fs.CanonicalName(path));
  const std::string seconds = std::to_string(kMessageBaseWait.count() / 1000);
  const std::string what =
      holder == LockHolder::kAnotherRun ? "another kovisk run holds the message base"
      : holder == LockHolder::kProgramLockingTheFile
          ? "another program holds the lock on this file (a kovisk run of an earlier version, "
            "or a program of the host that locks it)"
          : "another program holds the lock on this file (another kovisk run, or a program of "
            "the host that locks it)";
  throw platform::Failure(platform::FailureCode::kPermissionDenied)
      .WithHint(what + " and kept it for " + seconds +
                " seconds; nothing was answered: run kovisk again when it ends");
}

// Takes the netmail directory's lock and then MESSAGE.CTL's, waiting up to kMessageBaseWait in
// all. Empty locks when a stop came first.
MessageBaseLocks LockMessageBase(const ScanContext& context, const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + kMessageBaseWait;
  MessageBaseLocks locks;
  locks.directory =
      TakeLock(context, host::NetmailPath(context.settings), LockHolder::kAnotherRun, give_up);
  if (!locks.directory) return locks;
  // Where the directory's lock holds nothing back, a run of this form holds the file's too.
  locks.file = TakeLock(context, path,
                        locks.directory->Holds() ? LockHolder::kProgramLockingTheFile
                                                 : LockHolder::kRunOrProgramLockingTheFile,
                        give_up);
  if (!locks.file) locks.directory.reset();
  return locks;
}

// A message base that cannot be written must not have a reply stored whose header could then
// not say so: at the first request, nothing is answered.
void CheckWritable(platform::RecordChannel& message_control) {
  platform::AdviceScope advice(
      "the message base cannot be written by the user kovisk runs as: make it writable (or run "
      "kovisk as the host's own user), then run kovisk again",
      "nothing was answered");
  message_control.CheckWritable();
}

// The records of the scan, read a block at a time to find the requests among them. A block
// that cannot be read whole is left unread: each of its records is then taken for a possible
// request and read by itself, so that a failure comes at the record it concerns, after every
// request before it is answered, as when each record is read in its turn.
class RecordBlocks {
 public:
  RecordBlocks(platform::RecordChannel& records, uint64_t record_count)
      : records_(records), record_count_(record_count) {}

  // Whether record r (from 1 to the record count, asked in order) passed the request test in
  // its block, or its block could not be read.
  bool MayBeRequest(uint64_t r) {
    if (r >= first_ + count_) Read(r);
    if (!read_) return true;
    const size_t offset = static_cast<size_t>(r - first_) * MessageHeaderRecord::kSize;
    return MessageHeaderRecord::IsRequest(
        std::string_view(block_).substr(offset, MessageHeaderRecord::kSize));
  }

 private:
  // 64 KiB.
  static constexpr uint64_t kRecordsPerBlock = 512;

  void Read(uint64_t first) {
    first_ = first;
    count_ = std::min(kRecordsPerBlock, record_count_ - first + 1);
    try {
      records_.ReadRecords(static_cast<int64_t>(first), static_cast<size_t>(count_), block_);
      read_ = true;
    } catch (const platform::Failure&) {
      read_ = false;
    }
  }

  platform::RecordChannel& records_;
  const uint64_t record_count_;
  std::string block_;
  uint64_t first_ = 1;
  uint64_t count_ = 0;
  bool read_ = false;
};

// What every request of one scan shares.
struct ScanTables {
  platform::RecordChannel& message_control;
  const std::string& message_control_path;
  echo::BagConsolidationSection& bags;
  const ConferenceList& conferences;
  const ControlIndex& control_index;
  // The records the scan visits; fewer once the host has cut the file.
  uint64_t& record_count;
};

enum class RequestEnd { kAnswered, kLeft, kTrapped };

// Says what a replaced bundle could not keep of the old one, each thing once a run.
void SayNotKept(const ScanContext& context, std::vector<std::string>& said,
                const std::string& bundle, const std::vector<std::string>& not_kept) {
  for (const std::string& what : not_kept) {
    if (std::find(said.begin(), said.end(), what) != said.end()) continue;
    said.push_back(what);
    EventsOf(context).Noticed("the new " + bundle + " could not keep " + what +
                              " of the file it replaced (so may others this run)");
  }
}

// Writes the reply's recipient and subject back into record r, when the host left it there.
// Fails with 75 when MESSAGE.CTL's name no longer leads to the open file. A record that the
// host cut away or that no longer holds the request is left as it is, and said.
RequestEnd WriteBack(const ScanContext& context, const ScanTables& tables, uint64_t r,
                     const MessageHeaderRecord& record, int64_t message_number) {
  platform::RecordChannel& message_control = tables.message_control;
  const std::string address = RequesterAddress(record.RequesterNet(), record.RequesterNode());
  const std::string request =
      "msg #" + std::to_string(message_number) + " (a request of " + address + ")";
  const std::optional<uint64_t> length = message_control.LengthWhileNamed();
  if (!length) {
    // What was written back before reaches the disk; the file itself is the host's no more.
    message_control.Sync();
    platform::PathScope scope(tables.message_control_path,
                              context.fs.CanonicalName(tables.message_control_path));
    throw platform::Failure(platform::FailureCode::kPathFileAccessError)
        .WithHint("the host replaced this file while kovisk answered " + request +
                  ": kovisk stopped before writing back its header. Its text holds the reply "
                  "and it is still a request, which the next run answers again");
  }
  const uint64_t records_now = *length / MessageHeaderRecord::kSize;
  if (r > records_now) {
    tables.record_count = std::min(tables.record_count, records_now);
    EventsOf(context).Noticed(
        "the host cut " + tables.message_control_path + " to " + std::to_string(records_now) +
        (records_now == 1 ? " record" : " records") + " while kovisk answered " + request +
        " in record " + std::to_string(r) +
        ": its header is not written back, and the scan ends at the file's new end");
    return RequestEnd::kLeft;
  }
  const MessageHeaderRecord now(message_control.ReadRecord(static_cast<int64_t>(r)));
  if (!now.IsRequest() || now.MessageNumber() != record.MessageNumber() ||
      now.RequesterNet() != record.RequesterNet() ||
      now.RequesterNode() != record.RequesterNode()) {
    EventsOf(context).Noticed("the host changed record " + std::to_string(r) + " of " +
                              tables.message_control_path + " while kovisk answered " + request +
                              ": it no longer holds that request, and is left as the host has it");
    return RequestEnd::kLeft;
  }
  // Only the recipient and the subject are the reply's; the rest of the record stays as the
  // host has it now.
  message_control.WriteRecordPart(static_cast<int64_t>(r), MessageHeaderRecord::kToNameOffset,
                                  record.bytes().substr(MessageHeaderRecord::kToNameOffset,
                                                        2 * MessageHeaderRecord::kTextFieldLength));
  return RequestEnd::kAnswered;
}

// When the command line gives the version: the text file the version says and the one the
// other version would keep the text in, for a text the message base keeps as the other version
// does (the one missing, the other there). A probe that cannot tell leaves the request to be
// answered as the version says.
std::optional<std::pair<std::string, std::string>> KeptAsTheOtherVersion(const ScanContext& context,
                                                                         int64_t message_number) {
  if (!context.settings.overridden_version_text) return std::nullopt;
  host::HostSettings other = context.settings;
  other.host_version = other.host_version == host::HostVersion::k15 ? host::HostVersion::k16
                                                                    : host::HostVersion::k15;
  std::pair<std::string, std::string> paths{MessageTextPath(context.settings, message_number),
                                            MessageTextPath(other, message_number)};
  try {
    platform::OperationScope scope("OpenReportBody");
    const auto exists = [&](const std::string& path) {
      return context.fs.OpenForReading(path, platform::IfMissing::kReturnNull) != nullptr;
    };
    if (!exists(paths.first) && exists(paths.second)) return paths;
  } catch (const platform::Failure&) {
  }
  return std::nullopt;
}

// Answers the request in record r: its line on the console, its reply stored, and its
// recipient and subject written back.
RequestEnd AnswerRequest(const ScanContext& context, const ScanTables& tables, uint64_t r,
                         MessageHeaderRecord& record, std::vector<std::string>& said_not_kept) {
  platform::Console& console = context.console;
  const host::HostSettings& settings = context.settings;
  const uint16_t net = record.RequesterNet();
  const uint16_t node = record.RequesterNode();
  const std::string address = RequesterAddress(net, node);
  // The address shows before the requester is looked up, so a lookup that fails ends the
  // run with the line begun.
  WriteRequestLineStart(console, address);
  const host::NodelistEntry requester = context.nodelist.Lookup(address);
  const echo::BagConsolidation bag = tables.bags.Check(address);
  const int16_t message_number = record.MessageNumber();
  WriteRequestLineEnd(console, requester.sysop_name, message_number);

  const std::vector<echo::ControlRecord> bag_table = tables.control_index.BagTable(net, node);
  record.SetToName(requester.sysop_name);
  record.SetReplySubject(settings.own_address);
  if (message_number < 1) {
    // No body file can be named for it; leave the request as it stands.
    console.Write(" -- not answered: bad message number");
    console.EndLine();
    EventsOf(context).NotAnswered(message_number);
    return RequestEnd::kLeft;
  }
  if (requester.changed) {
    // Neither a name from another line nor "Sysop" for a half-written edition: the next run
    // finds the nodelist whole.
    console.Write(" -- not answered: the nodelist changed while it was read");
    console.EndLine();
    EventsOf(context).NodelistChanged(message_number, address);
    return RequestEnd::kLeft;
  }
  if (const auto kept = KeptAsTheOtherVersion(context, message_number)) {
    // A text written where the host never reads it, with the request marked answered, would
    // lose the request.
    console.Write(settings.host_version == host::HostVersion::k15
                      ? " -- not answered: its text is kept as version 16 keeps it"
                      : " -- not answered: its text is kept as version 15 keeps it");
    console.EndLine();
    EventsOf(context).KeptAsTheOtherVersion(message_number, kept->first, kept->second);
    return RequestEnd::kLeft;
  }
  console.EndLine();
  if (!requester.found) EventsOf(context).NotInNodelist(address);

  ReportBody body(context.fs, settings);
  try {
    body.Open(message_number);
    const ReportInput input{address,   requester.sysop_name, bag,
                            bag_table, tables.conferences,   context.today};
    WriteReport(body.channel(), context.nodelist, settings, input, context.clock);
    body.Finish();
  } catch (const platform::Failure& failure) {
    {
      // Should the error lines fail too, what made the reply fail is what the sysop needs to
      // know: the trap's failure carries it.
      platform::CauseScope handling(failure);
      ReportErrorTrap(console, tables.message_control, body, failure.code(),
                      context.maintainer_address);
    }
    EventsOf(context).Trapped(message_number, failure);
    return RequestEnd::kTrapped;
  }
  SayNotKept(context, said_not_kept, MessageTextPath(settings, message_number), body.not_kept());
  body.Install();
  if (WriteBack(context, tables, r, record, message_number) != RequestEnd::kAnswered) {
    return RequestEnd::kLeft;
  }
  EventsOf(context).Answered(record, message_number, requester.sysop_name);
  return RequestEnd::kAnswered;
}

}  // namespace

ScanEnd ScanRequests(const ScanContext& context) {
  platform::OperationScope scope("ScanRequests");
  const std::string message_control_path = host::NetmailPath(context.settings) + "MESSAGE.CTL";
  const auto open_base = [&] {
    return platform::RecordChannel(
        context.fs.OpenRecordFile(message_control_path, platform::RecordAccess::kReadWriteOrLess,
                                  platform::IfRecordFileMissing::kCreate),
        MessageHeaderRecord::kSize);
  };
  platform::RecordChannel message_control = open_base();
  // Held to the end of the scan, through the error trap too: a second run must not read a
  // request this one is answering, nor share its work file.
  const MessageBaseLocks locks = LockMessageBase(context, message_control_path);
  if (!locks.file) return ScanEnd::kStopped;
  // A base the host replaced while the run waited is the one the locks now hold.
  if (!message_control.StillNamed()) message_control = open_base();
  uint64_t record_count = message_control.Length() / MessageHeaderRecord::kSize;
  // Read once for the whole scan, at the first request: the run never writes it.
  echo::BagConsolidationSection bags(context.fs, context.settings);
  const ConferenceList conferences = ReadConferences(context.echo_table);
  const ControlIndex control_index(context.control_table);
  const ScanTables tables{message_control, message_control_path, bags,
                          conferences,     control_index,        record_count};
  std::vector<std::string> said_not_kept;

  const auto stopped = [&] { return context.stop && context.stop->Requested(); };
  bool request_found = false;
  RecordBlocks blocks(message_control, record_count);
  for (uint64_t r = 1; r <= record_count; ++r) {
    if (stopped()) break;
    if (!blocks.MayBeRequest(r)) continue;
    // What is answered is the record as it is on the disk now.
    MessageHeaderRecord record(message_control.ReadRecord(static_cast<int64_t>(r)));
    if (!record.IsRequest()) continue;
    if (!request_found) {
      request_found = true;
      CheckWritable(message_control);
    }
    if (AnswerRequest(context, tables, r, record, said_not_kept) == RequestEnd::kTrapped) {
      return ScanEnd::kErrorTrap;
    }
  }
  // The records written back reach the disk before the run reports that it is done.
  message_control.Sync();
  message_control.Close();
  return stopped() ? ScanEnd::kStopped : ScanEnd::kDone;
}

}  // namespace kovisk::report
