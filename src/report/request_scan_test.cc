/*
 * Runs ScanRequests over netmail bases laid out in memory or in a temporary directory and checks
 * what the scan leaves behind: the bytes of MESSAGE.CTL, the reply texts, the terminal output, the
 * events and the failure that comes out. Request builds a 128-byte record that asks for a report
 * and Answered turns it into the record expected after the reply, so that the control file can be
 * compared byte for byte. Between the scan and its files stands a wrapper that injects failures,
 * counts calls or lets a pretend host change files at a chosen moment. The checks together hold
 * the scan to one order: take the locks, store a reply, look at the record again, write the header
 * back, sync the records at the end. The later fixture repeats some of the failures on the real
 * disk, where output is buffered.
 */
#include "report/request_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/errors/failure.h"
#include "platform/files/real_file_system.h"
#include "testing/capturing_output.h"
#include "testing/disk_files.h"
#include "testing/faulty_file_system.h"
#include "testing/faulty_output_channel.h"
#include "testing/fixed_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::report {
namespace {

using namespace std::string_literals;
using platform::FailureCode;
using test_support::FileCall;
using test_support::NewTemporaryDirectory;
using test_support::ReadFile;
using test_support::WriteFile;

constexpr const char* kControl = "C:\\GT\\NETMAIL\\MESSAGE.CTL";
// The trailing backslash is part of the name that gets locked: the lock tests compare a failure's
// dos_path with this exact spelling.
constexpr const char* kNetmailDirectory = "C:\\GT\\NETMAIL\\";

// Builds one 128-byte record that the scan takes for a report request. The subject has 31 bytes
// from offset 65, so a longer one would run into the bytes behind it. With another subject, such
// as "Hello", the same record is an ordinary message that the scan passes over.
std::string Request(int16_t number, uint16_t net, uint16_t node,
                    std::string_view subject = "ECHOMAIL REPORT") {
  // The filler is not zero, so a byte that the scan changes by mistake shows up when whole records
  // are compared.
  MessageHeaderRecord record(std::string(128, '\x5A'));
  std::string bytes = record.bytes();
  // A zero in the first byte is part of what makes the record a request: tests that put '\x01'
  // here expect the scan to leave the record alone.
  bytes[0] = '\0';
  bytes.replace(65, 31, std::string(31, '\0'));
  // The replaced range is as long as the subject, so the record keeps its 128 bytes and the rest
  // of the field stays zero.
  bytes.replace(65, subject.size(), subject);
  test_support::SetRequestNumbers(bytes, number, net, node);
  return bytes;
}

// Gives the record expected after a reply by applying the two header changes to the request. Its
// other bytes are those of `request`, so a comparison also proves that the scan left them alone.
// The reply subject is built from the own_address that both fixtures set.
std::string Answered(const std::string& request, std::string_view sysop) {
  MessageHeaderRecord record(request);
  record.SetToName(sysop);
  record.SetReplySubject("370/500");
  return record.bytes();
}

using test_support::CodeOf;

// The scan's events as a test sees them: what was noticed and which requests were left for a
// changed nodelist are kept; each answer calls `on_answer` when it is set.
struct KeptEvents : ScanEvents {
  void Answered(const MessageHeaderRecord&, int64_t, std::string_view) override {
    if (on_answer) on_answer();
  }
  void NodelistChanged(int64_t message_number, std::string_view address) override {
    // The address is copied into a string of its own, so the list can be read after the scan
    // whatever the view pointed into.
    left.emplace_back(message_number, address);
  }
  void Noticed(std::string_view text) override { noticed.emplace_back(text); }

  // Runs in the middle of the scan, which lets a test probe the locks or raise a stop request
  // between two requests.
  std::function<void()> on_answer;
  std::vector<std::pair<int64_t, std::string>> left;
  std::vector<std::string> noticed;
};

class RequestScanTest : public ::testing::Test {
 protected:
  // The console writes through to terminal_, so a test may assign a fresh terminal_ to drop
  // earlier output and the console goes on writing there.
  RequestScanTest() : console_(terminal_, platform::Colours::kOn) {
    settings_.home_directory = "C:\\GT\\";
    settings_.routing_file_name = "ROUTING.BBS";
    settings_.netmail_directory = "C:\\GT\\NETMAIL\\";
    settings_.own_address = "370/500";
    settings_.host_version = host::HostVersion::k15;
    // A routing file with its heading and END but no areas: enough for a reply to be written.
    memory_.AddFile("C:\\GT\\ROUTING.BBS", "MESSAGE DISTRIBUTION\r\nEND\r\n");
    // MESSAGE.CTL is left out on purpose; a test that needs records adds it, and one test relies
    // on its absence.
    memory_.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  }

  // Scans with the fixture's settings and faults. The nodelist is built anew for each call, and
  // the events and the stop request at the end of the context are left out, so tests that need
  // those build their own context.
  ScanEnd Scan() {
    host::Nodelist nodelist(faulty_, settings_.home_directory);
    const ScanContext context{faulty_,        console_,    clock_, settings_, nodelist,
                              control_table_, echo_table_, 356,    "1/2"};
    return ScanRequests(context);
  }

  // The order of the members matters: faulty_ wraps memory_ and console_ is built on terminal_, so
  // the wrapped object has to be declared first.
  test_support::MemoryFileSystem memory_;
  test_support::FaultyFileSystem faulty_{memory_};
  test_support::CapturingTerminal terminal_;
  platform::Console console_;
  test_support::FixedClock clock_;
  host::HostSettings settings_;
  std::vector<echo::ControlRecord> control_table_;
  std::vector<echo::EchoEntry> echo_table_;
};

TEST_F(RequestScanTest, VisitsWholeRecordsOnlyAndRewritesRequests) {
  // 300 bytes: two records and 44 bytes that are never read or written.
  std::string tail(44, '\xAB');
  std::string first = Request(1, 370, 5);
  // The phrase starts at offset 10 of this subject, so it has to be recognised away from the start
  // of the field too. Net 0 checks the padding of the address: 0 and 6 are shown as 000/006.
  std::string second = Request(2, 0, 6, "0123456789ECHOMAIL REPORT");
  memory_.AddFile(kControl, first + second + tail);
  EXPECT_EQ(Scan(), ScanEnd::kDone);
  // The 44 bytes behind the last whole record come back unchanged: 300 bytes hold 300 / 128 = 2
  // records.
  EXPECT_EQ(memory_.Contents(kControl),
            Answered(first, "Sysop") + Answered(second, "Sysop") + tail);
  EXPECT_TRUE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG"));
  EXPECT_TRUE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00002.MSG"));
  EXPECT_NE(terminal_.text().find("\x1b[91m000/006"), std::string::npos);
}

TEST_F(RequestScanTest, MissingControlFileIsCreatedEmpty) {
  EXPECT_EQ(Scan(), ScanEnd::kDone);
  // A file that does not exist has no contents to compare equal to "", so this proves both that
  // the file was made and that it is empty.
  EXPECT_EQ(memory_.Contents(kControl), "");
  EXPECT_EQ(terminal_.text(), "");
}

TEST_F(RequestScanTest, MissingNetmailDirectoryIsPathNotFound) {
  // The inner directory goes first, then the one that holds it.
  memory_.RemoveDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  memory_.RemoveDirectory("C:\\GT\\NETMAIL");
  const auto before = memory_.Files();
  EXPECT_EQ(CodeOf([&] { Scan(); }), 76);
  // A failed open must not leave a new control file or any other trace behind.
  EXPECT_EQ(memory_.Files(), before);
}

TEST_F(RequestScanTest, FailureInsideTheTrapIsUnhandled) {
  // Two requests, so that the failure strikes after one reply has been completed and written back.
  std::string first = Request(1, 370, 5);
  std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  // Every write of the second reply fails, the error lines' too.
  faulty_.FailPath(FileCall::kWrite, "00002.MSG", FailureCode::kDiskFull);
  // The reply fails, and the error trap then fails on the same file, so the scan ends with an
  // exception instead of returning kErrorTrap.
  EXPECT_EQ(CodeOf([&] { Scan(); }), 61);
  // Each header is written back before the next request is taken up, so the failure of the second
  // reply costs the first one nothing.
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + second);
}

TEST_F(RequestScanTest, FailureInsideAReplyIsWrittenIntoIt) {
  std::string first = Request(1, 370, 5);
  std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  // Count the pieces the first reply takes, to fail one inside the second.
  const int pieces_of_first = [&] {
    // A rehearsal on a separate file system with the same routing file and only the first request.
    // Its write count is the number of pieces that the first reply will take in the real run.
    test_support::MemoryFileSystem copy;
    copy.AddFile(kControl, first);
    copy.AddFile("C:\\GT\\ROUTING.BBS", "MESSAGE DISTRIBUTION\r\nEND\r\n");
    copy.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
    test_support::FaultyFileSystem counting(copy);
    host::Nodelist nodelist(counting, settings_.home_directory);
    const ScanContext context{counting,       console_,    clock_, settings_, nodelist,
                              control_table_, echo_table_, 356,    "1/2"};
    ScanRequests(context);
    return counting.Count(FileCall::kWrite);
  }();
  // Writes are counted over the whole scan. If the first reply takes n writes, write n + 5 is the
  // fifth piece of the second reply.
  faulty_.FailNth(FileCall::kWrite, pieces_of_first + 5, FailureCode::kDiskFull);
  // The rehearsal printed through the same console, so its output is dropped before the scan that
  // is being checked.
  terminal_ = test_support::CapturingTerminal();
  // Just one write fails here, so the trap can put its lines into the reply and the scan returns
  // normally with kErrorTrap.
  EXPECT_EQ(Scan(), ScanEnd::kErrorTrap);

  // The first request is answered; the second keeps its record for the next run.
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + second);
  // The fifth piece, the greeting's ":", is lost; the line so far is completed first.
  EXPECT_EQ(memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00002.MSG"),
            "An Echomail status report for Sysop, the Sysop of 370/006\r\n"
            "\r\nErr: 61\r\nErl: 0\r\n\r\n"
            "Sysop: Please File Attach this file to Marek Tull at 1/2\r\n"
            "       Thanks.\r\n");
  // The trap also sounds the terminal's bell.
  EXPECT_NE(terminal_.text().find('\a'), std::string::npos);
}

TEST_F(RequestScanTest, MissingBodyDirectoryEndsAsAnUnhandledFailure) {
  memory_.RemoveDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  std::string request = Request(1, 370, 5);
  memory_.AddFile(kControl, request);
  const auto before = memory_.Files();
  // The code is that of the error trap, which has no reply file to write its lines to. The failed
  // open itself, code 76, travels as the cause of this failure.
  EXPECT_EQ(CodeOf([&] { Scan(); }), 52);
  EXPECT_EQ(memory_.Files(), before);
  // The bell is sounded even though the error lines have nowhere to go.
  EXPECT_NE(terminal_.text().find('\a'), std::string::npos);
}

TEST_F(RequestScanTest, RefusedBundleReplaceKeepsTheOldBundleAndTheRequest) {
  settings_.host_version = host::HostVersion::k16;
  // Message 3 belongs to the third section of the bundle, SOM2: the sections count from 0.
  std::string request = Request(3, 370, 5);
  memory_.AddFile(kControl, request);
  // The sections before and after SOM2 are there to show that a rewrite copies them over as they
  // are.
  const std::string bundle =
      "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n\x18SOM3\r\nd\r\n";
  memory_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES", bundle);
  // With version 16 the new bundle is composed in TEMP.BAK and then put in place of the old one.
  // Failing that last step leaves a finished work file and an untouched bundle.
  faulty_.FailNth(FileCall::kReplace, 1, FailureCode::kPathFileAccessError);
  EXPECT_EQ(CodeOf([&] { Scan(); }), 75);
  EXPECT_EQ(memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES"), bundle);
  EXPECT_EQ(memory_.Contents(kControl), request);
  // The work file is left behind after the refused replace, so the new text can still be found
  // there.
  std::string work = *memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK");
  // Searching backwards from position 0 can match only at position 0, so this is a test of the
  // prefix: two sections are copied unchanged, and the reply takes the place of "old".
  EXPECT_EQ(work.rfind("\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nAn Echomail status", 0), 0u);
  EXPECT_NE(work.find("\r\n\x18SOM3\r\nd\r\n"), std::string::npos);
}

TEST_F(RequestScanTest, RefusedWriteBackIsAnUnhandledFailureAfterTheReply) {
  std::string request = Request(1, 370, 5);
  memory_.AddFile(kControl, request);
  // Record writes are counted apart from the writes of the reply's text, so the reply is stored in
  // full and only the header's way back is refused.
  faulty_.FailNth(FileCall::kRecordWrite, 1, FailureCode::kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { Scan(); }), 70);
  // The record still holds the request, so a later scan will find it and answer it again.
  EXPECT_EQ(memory_.Contents(kControl), request);
  EXPECT_TRUE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG"));
}

TEST_F(RequestScanTest, ReadOnlyMessageBaseAnswersNothing) {
  // The first record is no request. The scan reads past it and fails when it reaches a request
  // that it could not mark as answered.
  memory_.AddFile(kControl, Request(2, 370, 5, "Hello") + Request(3, 370, 5));
  memory_.SetReadOnly(kControl);
  const auto before = memory_.Files();
  const test_support::CaughtFailure failed = test_support::FailureOf([&] { Scan(); });
  EXPECT_EQ(failed.code, 70);
  EXPECT_EQ(failed.operation, "ScanRequests");
  EXPECT_NE(failed.hint.find("nothing was answered"), std::string::npos) << failed.hint;
  // Not even the request line: nothing of the request was begun.
  EXPECT_EQ(terminal_.text(), "");
  // The refusal comes before the reply is opened, so no text file appears beside the unchanged
  // base.
  EXPECT_EQ(memory_.Files(), before);

  // A base with no request is only read.
  memory_.AddFile(kControl, Request(2, 370, 5, "Hello"));
  memory_.SetReadOnly(kControl);
  // Write access matters only once there is a request to answer, so the same read-only base
  // without one is a normal end.
  EXPECT_EQ(Scan(), ScanEnd::kDone);
}

// The host writes the record of the request while its reply is being stored.
class HostWritingFileSystem : public test_support::FaultyFileSystem {
 public:
  HostWritingFileSystem(platform::FileSystem& base, std::function<void()> host)
      : FaultyFileSystem(base), host_(std::move(host)) {}
  std::unique_ptr<platform::OutputFile> OpenForWriting(std::string_view path) override {
    // The callback runs before the reply's file is opened: after the scan has read the request and
    // before it writes the header back. It runs at each open for writing, so a callback that must
    // act once needs a guard of its own.
    host_();
    return FaultyFileSystem::OpenForWriting(path);
  }

 private:
  std::function<void()> host_;
};

TEST_F(RequestScanTest, OnlyTheRecipientAndTheSubjectAreWrittenBack) {
  const std::string request = Request(3, 370, 5);
  // The request stands in the second record, so its bytes start at offset 128 of the file.
  memory_.AddFile(kControl, Request(2, 370, 5, "Hello") + request);
  // The host marks the message (the bytes that neither the request test nor the requester's
  // address is made of) while the reply is written.
  const std::string marked(31, 'H');
  HostWritingFileSystem files(memory_, [&] {
    // The pretend host goes straight to memory_, beneath the file system that the scan uses, so
    // its own calls do not pass through the wrapper.
    std::unique_ptr<platform::RecordFile> base = memory_.OpenRecordFile(
        kControl, platform::RecordAccess::kReadWriteOrLess, platform::IfRecordFileMissing::kFail);
    // Four stretches of the record are overwritten: bytes 3 to 33, 96 to 103, 107 to 115 and 118
    // to 127. They avoid the first bytes, the subject at 65 and the bytes at 104 and 116, which
    // the scan compares or writes.
    base->WriteAt(128 + 3, marked);
    base->WriteAt(128 + 96, std::string(8, 'T'));
    base->WriteAt(128 + 107, std::string(9, 'T'));
    base->WriteAt(128 + 118, std::string(10, 'T'));
  });
  host::Nodelist nodelist(files, settings_.home_directory);
  const ScanContext context{files,          console_,    clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2"};
  EXPECT_EQ(ScanRequests(context), ScanEnd::kDone);
  // The expected record is pieced together in file order: 3 + 31 + 62 + 8 + 3 + 9 + 2 + 10 = 128
  // bytes. If the scan wrote back the whole record it had read earlier, the H and T stretches
  // would be lost.
  const std::string answered = Answered(request, "Sysop");
  EXPECT_EQ(memory_.Contents(kControl)->substr(128),
            answered.substr(0, 3) + marked + answered.substr(34, 62) + std::string(8, 'T') +
                answered.substr(104, 3) + std::string(9, 'T') + answered.substr(116, 2) +
                std::string(10, 'T'));
}

// What the host does to MESSAGE.CTL while the reply to msg #2 is stored, and what the scan then
// does: a header goes back only into a record that is still in the file and still holds the
// request, a cut file ends the scan at its new end, and the file never grows.
TEST_F(RequestScanTest, AHeaderIsWrittenBackOnlyIntoTheRequestTheHostLeftThere) {
  const std::string first = Request(1, 370, 5);
  const std::string second = Request(2, 370, 6);
  const std::string third = Request(3, 370, 7);
  // `host` edits an image of the whole file, `after` gives the file expected at the end from the
  // second record as the host left it, and `said` is the beginning of the one notice expected.
  struct Case {
    const char* name;
    std::function<void(std::string& base)> host;
    std::function<std::string(const std::string& second_now)> after;
    const char* said;
  };
  // Sizes of 128 and 192 both leave one whole record. In the second case the 64 bytes of the cut
  // record must stay as they are, neither completed nor removed.
  const Case cases[] = {
      {"cut before the record", [](std::string& base) { base.resize(128); },
       [&](const std::string&) { return Answered(first, "Sysop"); },
       "the host cut C:\\GT\\NETMAIL\\MESSAGE.CTL to 1 record while kovisk answered msg #2 (a "
       "request of 370/006) in record 2: its header is not written back, and the scan ends at "
       "the file's new end"},
      {"cut inside the record", [](std::string& base) { base.resize(128 + 64); },
       [&](const std::string&) { return Answered(first, "Sysop") + second.substr(0, 64); },
       "the host cut C:\\GT\\NETMAIL\\MESSAGE.CTL to 1 record while kovisk answered msg #2"},
      {"took the request back", [](std::string& base) { base[128] = '\x01'; },
       [&](const std::string& now) {
         // The first byte is no longer zero, so the record has stopped being a request. The file
         // still has its length, so the scan goes on and answers the third.
         return Answered(first, "Sysop") + now + Answered(third, "Sysop");
       },
       "the host changed record 2 of C:\\GT\\NETMAIL\\MESSAGE.CTL while kovisk answered msg #2 (a "
       "request of 370/006): it no longer holds that request, and is left as the host has it"},
      {"put another message there", [](std::string& base) { base[128 + 1] = '\x09'; },
       [&](const std::string& now) {
         // The record may still look like a request, but its byte 1 has changed from the one that
         // was answered. The header of msg #2 must not go into it.
         return Answered(first, "Sysop") + now + Answered(third, "Sysop");
       },
       "the host changed record 2"},
      {"readdressed it", [](std::string& base) { base[128 + 116] = '\x08'; },
       [&](const std::string& now) {
         // Byte 116 belongs to the node number, so the request now comes from 370/8 while the
         // stored reply was made for 370/6.
         return Answered(first, "Sysop") + now + Answered(third, "Sysop");
       },
       "the host changed record 2"},
  };
  for (const Case& c : cases) {
    // Each case starts from three unanswered requests again, since the case before it has changed
    // the file.
    memory_.AddFile(kControl, first + second + third);
    std::string second_now;
    test_support::FaultyFileSystem files(memory_);
    // The hook fires just before the reply to message 2 is opened. By then the first request has
    // been answered and written back, so the host's image already contains that answer.
    files.BeforeNth(FileCall::kOpenForWriting, "00002.MSG", 1, [&] {
      std::string base = *memory_.Contents(kControl);
      c.host(base);
      // Filled only while the second record is still whole. The two cases that cut the file ignore
      // the argument.
      if (base.size() >= 256) second_now = base.substr(128, 128);
      // Written in place, as the host writes it: the same file.
      std::unique_ptr<platform::RecordFile> file = memory_.OpenRecordFile(
          kControl, platform::RecordAccess::kReadWriteOrLess, platform::IfRecordFileMissing::kFail);
      file->WriteAt(0, base);
      // Writing a shorter image at offset 0 would leave the old tail in place, so the file is cut
      // to the image's length as well.
      memory_.Truncate(kControl, base.size());
    });
    KeptEvents events;
    const std::vector<std::string>& said = events.noticed;
    host::Nodelist nodelist(files, settings_.home_directory);
    const ScanContext context{files,          console_,    clock_, settings_, nodelist,
                              control_table_, echo_table_, 356,    "1/2",     &events};
    EXPECT_EQ(ScanRequests(context), ScanEnd::kDone) << c.name;
    EXPECT_EQ(memory_.Contents(kControl), c.after(second_now)) << c.name;
    // Stops here when there is no notice, because the next line reads the first element.
    ASSERT_EQ(said.size(), 1u) << c.name;
    // Only the beginning is compared, so a case can give the full sentence or just enough to tell
    // which notice it is.
    EXPECT_TRUE(said[0].starts_with(c.said)) << c.name << ": " << said[0];
  }
}

TEST_F(RequestScanTest, ABaseTheHostReplacedStopsTheScanBeforeTheWriteBack) {
  const std::string first = Request(1, 370, 5);
  const std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  std::string replaced;
  test_support::FaultyFileSystem files(memory_);
  files.BeforeNth(FileCall::kOpenForWriting, "00002.MSG", 1, [&] {
    // A new file under the name, as a rename or a delete and copy makes it.
    replaced = *memory_.Contents(kControl);
    memory_.AddFile(kControl, replaced);
  });
  host::Nodelist nodelist(files, settings_.home_directory);
  const ScanContext context{files,          console_,    clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2"};
  const test_support::CaughtFailure failed =
      test_support::FailureOf([&] { ScanRequests(context); });
  EXPECT_EQ(failed.code, 75);
  EXPECT_EQ(failed.dos_path, kControl);
  EXPECT_TRUE(failed.hint.starts_with(
      "the host replaced this file while kovisk answered msg #2 (a request of 370/006): kovisk "
      "stopped before writing back its header"))
      << failed.hint;
  // Shows when the replacement happened: the first answer was already in the file, and the second
  // was not.
  EXPECT_EQ(replaced, Answered(first, "Sysop") + second);
  // The new file is left as the host made it, although it holds the same request in the same
  // place.
  EXPECT_EQ(memory_.Contents(kControl), replaced);
  // The next scan answers it.
  EXPECT_EQ(Scan(), ScanEnd::kDone);
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + Answered(second, "Sysop"));
}

TEST_F(RequestScanTest, ARequestWhoseNodelistLineChangedWhileItWasReadIsLeft) {
  const std::string first = Request(1, 370, 5);
  const std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  // Both nodes are listed, so the answered request carries the name from its line, "Bob", instead
  // of the "Sysop" that is used without a nodelist.
  const std::string nodelist_bytes = test_support::NodelistFileLine("370/005", "Alpha", "Ann") +
                                     test_support::NodelistFileLine("370/006", "Beta", "Bob");
  memory_.AddFile("C:\\GT\\NODELIST.BBS", nodelist_bytes);
  // A new edition is being written while the first request's line is read, and again while it
  // is read anew; the second request finds it whole.
  test_support::FaultyFileSystem files(memory_);
  // Two disturbed reads are needed: the first makes the scan read the line anew, and the second
  // spoils that attempt too, after which the request is left.
  for (int read : {1, 2}) {
    files.BeforeNth(FileCall::kRecordRead, "NODELIST.BBS", read, [&, read] {
      // In place, as a DOS program writes it: the same file.
      const std::string edition =
          std::string(static_cast<size_t>(read), ';') + "\r\n" + nodelist_bytes;
      memory_
          .OpenRecordFile("C:\\GT\\NODELIST.BBS", platform::RecordAccess::kReadWriteOrLess,
                          platform::IfRecordFileMissing::kFail)
          ->WriteAt(0, edition);
    });
  }
  KeptEvents events;
  const std::vector<std::pair<int64_t, std::string>>& left = events.left;
  host::Nodelist nodelist(files, settings_.home_directory);
  // With colours off no escape codes come between the words, so the whole phrase can be searched
  // for.
  test_support::CapturingTerminal plain;
  platform::Console console(plain, platform::Colours::kOff);
  const ScanContext context{files,          console,     clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2",     &events};
  EXPECT_EQ(ScanRequests(context), ScanEnd::kDone);
  // The extra parentheses keep the commas of the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(left, (std::vector<std::pair<int64_t, std::string>>{{1, "370/005"}}));
  EXPECT_EQ(memory_.Contents(kControl), first + Answered(second, "Bob"));
  // A request that is left gets no text file, so nothing claims to be a reply to it.
  EXPECT_FALSE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG"));
  const std::string& shown = plain.text();
  EXPECT_NE(shown.find("370/005 -> "), std::string::npos) << shown;
  EXPECT_NE(shown.find("(Msg # 1) -- not answered: the nodelist changed while it was read\n"),
            std::string::npos)
      << shown;
}

TEST_F(RequestScanTest, AVersionArgumentTheMessageBaseContradictsAnswersNothing) {
  // Each case: the version the run goes by, whether the command line gave it, and the text
  // files there before the scan for message 1 (message 2 has its own text file throughout).
  struct Case {
    const char* name;
    host::HostVersion version;
    bool given;
    std::vector<const char*> files;
    // True where the version came from the command line, message 1 has text in the other version's
    // form and none in the form of the version in use.
    bool left;
  } cases[] = {
      {"15 given, the bundle only", host::HostVersion::k15, true, {"00001.MES"}, true},
      {"16 given, the text file only", host::HostVersion::k16, true, {"00001.MSG"}, true},
      {"15 given, both", host::HostVersion::k15, true, {"00001.MES", "00001.MSG"}, false},
      {"15 given, neither", host::HostVersion::k15, true, {}, false},
      {"15 from the version file, the bundle only",
       host::HostVersion::k15,
       false,
       {"00001.MES"},
       false},
  };
  for (const Case& c : cases) {
    // A new file system for each case, so text files and replies of one case cannot decide the
    // next.
    memory_ = test_support::MemoryFileSystem();
    memory_.AddFile("C:\\GT\\ROUTING.BBS", "MESSAGE DISTRIBUTION\r\nEND\r\n");
    memory_.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
    const std::string bundle = "SOM0\r\nold text\r\n";
    for (const char* name : c.files) {
      // The suffix s makes the left side a std::string; two plain character pointers could not be
      // added.
      memory_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\"s + name,
                      std::string_view(name).ends_with(".MES") ? bundle : "old text\r\n");
    }
    memory_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00002.MSG", "old text\r\n");
    const std::string first = Request(1, 370, 5);
    // Version 16 would keep message 2 in the bundle too; the case with 16 leaves it as well.
    const std::string second = Request(2, 370, 6);
    memory_.AddFile(kControl, first + second);
    settings_.host_version = c.version;
    // A value here means that the command line overrode the version found, and the value is the
    // text of the version it displaced. Without an argument it stays empty, and the last case
    // expects the scan to answer in spite of the bundle.
    settings_.overridden_version_text =
        c.given ? std::optional<std::string>(c.version == host::HostVersion::k15 ? "16" : "15")
                : std::nullopt;

    // Adds the one event that KeptEvents does not record and joins its three values with blanks,
    // so a case can compare one string.
    struct Kept : KeptEvents {
      void KeptAsTheOtherVersion(int64_t message_number, std::string_view expected,
                                 std::string_view found) override {
        kept.push_back(std::to_string(message_number) + " " + std::string(expected) + " " +
                       std::string(found));
      }
      std::vector<std::string> kept;
    } events;
    host::Nodelist nodelist(memory_, settings_.home_directory);
    test_support::CapturingTerminal plain;
    platform::Console console(plain, platform::Colours::kOff);
    const ScanContext context{memory_,        console,     clock_, settings_, nodelist,
                              control_table_, echo_table_, 356,    "1/2",     &events};
    EXPECT_EQ(ScanRequests(context), ScanEnd::kDone) << c.name;
    const std::string shown = plain.text();
    const std::string other = c.version == host::HostVersion::k15 ? "16" : "15";
    // Message 2 has its own 00002.MSG in each case. That is the form version 15 uses, so it is
    // answered there, but under a given version 16 it is the other version's form and the request
    // is left like the first.
    const bool second_left = c.left && c.version == host::HostVersion::k16;
    EXPECT_EQ(memory_.Contents(kControl), (c.left ? first : Answered(first, "Sysop")) +
                                              (second_left ? second : Answered(second, "Sysop")))
        << c.name;
    if (c.left) {
      // Version 15 keeps a text in a file of its own and version 16 in a bundle, so the expected
      // and the found name change places with the version.
      const std::string expected = c.version == host::HostVersion::k15 ? "00001.MSG" : "00001.MES";
      const std::string found = c.version == host::HostVersion::k15 ? "00001.MES" : "00001.MSG";
      // Leaving the request must not create the file that the version in use would have written.
      EXPECT_FALSE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\" + expected)) << c.name;
      EXPECT_EQ(memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\" + found),
                found.ends_with(".MES") ? bundle : "old text\r\n")
          << c.name;
      EXPECT_NE(shown.find("(Msg # 1) -- not answered: its text is kept as version " + other +
                           " keeps it\n"),
                std::string::npos)
          << c.name << shown;
      // Stops here when no event came, because the next check reads the first one.
      ASSERT_FALSE(events.kept.empty()) << c.name;
      EXPECT_EQ(events.kept[0],
                "1 C:\\GT\\NETMAIL\\GTMSGS\\" + expected + " C:\\GT\\NETMAIL\\GTMSGS\\" + found)
          << c.name;
    } else {
      EXPECT_EQ(shown.find("not answered"), std::string::npos) << c.name << shown;
      EXPECT_TRUE(events.kept.empty()) << c.name;
    }
    // The scan goes on to the next request.
    EXPECT_EQ(events.kept.size(), (c.left ? 1u : 0u) + (second_left ? 1u : 0u)) << c.name;
  }
}

TEST_F(RequestScanTest, RequestsAcrossBlocksAreEachAnsweredAsTheyStandWhenTheirTurnComes) {
  // Three blocks of records (512, 512 and 76) and a record cut short at the end; requests at
  // the first and last record of blocks.
  std::vector<std::string> records;
  // Starts with ordinary messages throughout, so only the five records replaced on the next line
  // are requests.
  for (int16_t n = 1; n <= 1100; ++n) records.push_back(Request(n, 370, 5, "Hello"));
  for (int16_t n : {1, 512, 513, 1024, 1100}) records[n - 1] = Request(n, 370, 5);
  // Joins the records as they stand when it is called. It makes the file before the scan and, once
  // `records` has been changed to the expected state, the file to compare with after it.
  const auto control = [&] {
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    return bytes + std::string(44, '\xAB');
  };
  memory_.AddFile(kControl, control());
  // While the first reply is stored, the host takes back the request in record 512 and
  // readdresses the one in record 513.
  bool host_wrote = false;
  HostWritingFileSystem files(memory_, [&] {
    // The callback runs for each reply that is opened, but the host is to write during the first
    // one only.
    if (host_wrote) return;
    host_wrote = true;
    auto message_control = memory_.OpenRecordFile(
        kControl, platform::RecordAccess::kReadWriteOrLess, platform::IfRecordFileMissing::kFail);
    // Record 512 starts at 511 * 128. It is the last record of the first block, which the scan has
    // already read, so the scan can learn of the change only by reading the record once more when
    // its turn comes.
    message_control->WriteAt(511 * 128, std::string(1, '\x01'));
    // Record 513 starts the second block. Its node changes from 5 to 7 and it remains a request,
    // so the reply must go to the new address.
    message_control->WriteAt(512 * 128 + 116, std::string(1, '\x07'));
  });
  host::Nodelist nodelist(files, settings_.home_directory);
  const ScanContext context{files,          console_,    clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2"};
  EXPECT_EQ(ScanRequests(context), ScanEnd::kDone);

  records[511][0] = '\x01';
  // The expected answer is built on the changed address, which shows that the scan did not write
  // back anything of the old one.
  records[512] = Answered(Request(513, 370, 7), "Sysop");
  for (int16_t n : {1, 1024, 1100}) records[n - 1] = Answered(records[n - 1], "Sysop");
  EXPECT_EQ(memory_.Contents(kControl), control());
  EXPECT_NE(terminal_.text().find("370/007"), std::string::npos);
  // The request that was taken back must not leave a reply either.
  EXPECT_FALSE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00512.MSG"));
  // A read for each block, one for each record that its block showed as a request, and one
  // more for each answered one, just before its header is written back.
  EXPECT_EQ(files.Count(FileCall::kRecordRead), 3 + 5 + 4);
}

// Record `bad` of MESSAGE.CTL cannot be read: every read that reaches it fails with 57. Every
// other call goes to `base` as it is.
class BadRecordFileSystem : public platform::FileSystem {
 public:
  // Records count from 1 here. The wrapped file system is held by reference and must outlive this
  // one.
  BadRecordFileSystem(platform::FileSystem& base, uint64_t bad) : base_(base), bad_(bad) {}

  std::unique_ptr<platform::RecordFile> OpenRecordFile(
      std::string_view path, platform::RecordAccess access,
      platform::IfRecordFileMissing if_missing) override {
    std::unique_ptr<platform::RecordFile> file = base_.OpenRecordFile(path, access, if_missing);
    // Only the control file is given a bad record; other record files, such as the nodelist, are
    // handed on as they are.
    if (path != kControl) return file;
    return std::make_unique<BadRecordFile>(std::move(file), bad_);
  }
  std::unique_ptr<platform::InputFile> OpenForReading(std::string_view path,
                                                      platform::IfMissing if_missing) override {
    return base_.OpenForReading(path, if_missing);
  }
  std::unique_ptr<platform::OutputFile> OpenForWriting(std::string_view path) override {
    return base_.OpenForWriting(path);
  }
  std::unique_ptr<platform::OutputFile> CreateWorkFile(std::string_view path,
                                                       std::string_view replaces) override {
    return base_.CreateWorkFile(path, replaces);
  }
  void Replace(std::string_view from, std::string_view to) override { base_.Replace(from, to); }
  std::unique_ptr<platform::FileLock> LockExclusive(std::string_view path,
                                                    std::chrono::milliseconds wait,
                                                    const platform::StopRequest* stop) override {
    return base_.LockExclusive(path, wait, stop);
  }
  std::string CanonicalName(std::string_view path) override { return base_.CanonicalName(path); }

 private:
  // Owns the real file and passes its calls on, apart from reads that touch the bad record.
  class BadRecordFile : public platform::RecordFile {
   public:
    BadRecordFile(std::unique_ptr<platform::RecordFile> file, uint64_t bad)
        : file_(std::move(file)), bad_(bad) {}
    uint64_t Length() override { return file_->Length(); }
    size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
      // Tests whether the read overlaps the bad record's bytes, from (bad - 1) * 128 up to but not
      // including bad * 128. For record 3 that is 256 to 383: a read of 128 bytes at 128 or at 384
      // passes, while one of 640 bytes at 0 fails.
      if (offset < bad_ * 128 && offset + size > (bad_ - 1) * 128) {
        throw platform::Failure(FailureCode::kDeviceIoError);
      }
      return file_->ReadAt(offset, buffer, size);
    }
    void WriteAt(uint64_t offset, std::string_view bytes) override {
      file_->WriteAt(offset, bytes);
    }
    void Truncate(uint64_t size) override { file_->Truncate(size); }
    void Touch() override { file_->Touch(); }
    void Sync() override { file_->Sync(); }
    void Close() override { file_->Close(); }

   private:
    std::unique_ptr<platform::RecordFile> file_;
    uint64_t bad_;
  };

  platform::FileSystem& base_;
  uint64_t bad_;
};

TEST_F(RequestScanTest, AnUnreadableRecordFailsInItsTurnAfterTheRequestsBeforeIt) {
  const std::string first = Request(1, 370, 5);
  const std::string later = Request(4, 370, 6);
  const std::string other = Request(2, 370, 5, "Hello");
  // All five records fit into one block, so the read of that block covers record 3 and fails at
  // once. The scan still has to answer record 1 first and report the failure when it gets to
  // record 3.
  memory_.AddFile(kControl, first + other + other + later + other);
  BadRecordFileSystem files(memory_, 3);
  host::Nodelist nodelist(files, settings_.home_directory);
  const ScanContext context{files,          console_,    clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2"};
  EXPECT_EQ(CodeOf([&] { ScanRequests(context); }), 57);
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + other + other + later + other);
  EXPECT_NE(terminal_.text().find("370/005"), std::string::npos);
  // The request in record 4 lies behind the bad record and must not have been begun.
  EXPECT_EQ(terminal_.text().find("370/006"), std::string::npos);
}

TEST_F(RequestScanTest, ErrorLinesThatCannotBeWrittenCarryTheRepliesFailure) {
  memory_.AddFile(kControl, Request(1, 370, 5));
  memory_.RemoveDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  // The cause is looked at inside the callback, while the exception is at hand, and the exception
  // is then thrown on so that FailureOf can record its outer part.
  const test_support::CaughtFailure failed = test_support::FailureOf([&] {
    try {
      Scan();
    } catch (const platform::Failure& failure) {
      // On a null cause the assertion returns from this callback without throwing on, and the
      // checks after it then fail as well.
      ASSERT_NE(failure.cause(), nullptr);
      EXPECT_EQ(failure.cause()->code(), 76);
      EXPECT_EQ(failure.cause()->operation(), "OpenReportBody");
      throw;
    }
  });
  EXPECT_EQ(failed.code, 52);
  // The outer failure belongs to the trap and its cause to the open of the reply, so both steps
  // can be told apart.
  EXPECT_EQ(failed.operation, "ReportErrorTrap");
}

TEST_F(RequestScanTest, HeldMessageBaseEndsTheScanBeforeAnyRecord) {
  // The netmail directory's lock is taken by runs of this form only; the file's alone by a run
  // of an earlier version, or by a program of the host.
  const struct {
    // The name whose lock is taken beforehand. The failure must name it too, so the two situations
    // can be told apart by path as well as by hint.
    const char* held;
    const char* hint;
  } cases[] = {
      {kNetmailDirectory,
       "another kovisk run holds the message base and kept it for 60 seconds; nothing was "
       "answered: run kovisk again when it ends"},
      {kControl,
       "another program holds the lock on this file (a kovisk run of an earlier version, or a "
       "program of the host that locks it) and kept it for 60 seconds; nothing was answered: run "
       "kovisk again when it ends"},
  };
  for (const auto& c : cases) {
    std::string request = Request(1, 370, 5);
    memory_.AddFile(kControl, request);
    // Taken without waiting, as nothing else holds it yet. The lock is released at the end of each
    // round, so the next case meets just its own.
    const std::unique_ptr<platform::FileLock> other_run =
        memory_.LockExclusive(c.held, std::chrono::milliseconds(0), nullptr);
    ASSERT_NE(other_run, nullptr);
    const auto before = memory_.Files();
    const test_support::CaughtFailure failed = test_support::FailureOf([&] { Scan(); });
    EXPECT_EQ(failed.code, 70) << c.held;
    EXPECT_EQ(failed.operation, "ScanRequests") << c.held;
    EXPECT_EQ(failed.dos_path, c.held);
    // The base is not touched while another run holds it, not even to mark a request.
    EXPECT_EQ(memory_.Files(), before) << c.held;
    EXPECT_EQ(terminal_.text(), "") << c.held;
    EXPECT_EQ(failed.hint, c.hint);
  }
}

TEST_F(RequestScanTest, LockIsHeldWhileRequestsAreAnsweredAndFreeAfterTheScan) {
  memory_.AddFile(kControl, Request(1, 370, 5) + Request(2, 370, 6));
  int held_while_answering = 0;
  KeptEvents events;
  events.on_answer = [&] {
    // Tries both locks without waiting; a null result means that the scan holds the lock. One that
    // could be taken would be given back at once, since nothing keeps the result.
    for (const char* locked : {kControl, kNetmailDirectory}) {
      if (!memory_.LockExclusive(locked, std::chrono::milliseconds(0), nullptr)) {
        ++held_while_answering;
      }
    }
  };
  host::Nodelist nodelist(faulty_, settings_.home_directory);
  const ScanContext context{faulty_,        console_,    clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2",     &events};
  EXPECT_EQ(ScanRequests(context), ScanEnd::kDone);
  // Two answers times two locks: both were held at each answer.
  EXPECT_EQ(held_while_answering, 4);
  // The locks are taken once for the whole scan and not again for each request.
  EXPECT_EQ(faulty_.Count(FileCall::kLock), 2);
  // The lock obtained here is a temporary that is released at the end of the statement, so the
  // check does not itself leave the base locked.
  EXPECT_NE(memory_.LockExclusive(kControl, std::chrono::milliseconds(0), nullptr), nullptr);
  EXPECT_NE(memory_.LockExclusive(kNetmailDirectory, std::chrono::milliseconds(0), nullptr),
            nullptr);
}

TEST_F(RequestScanTest, ReplyTextReachesTheDiskBeforeItsRecordAndTheRecordsAtTheEnd) {
  for (host::HostVersion version : {host::HostVersion::k15, host::HostVersion::k16}) {
    settings_.host_version = version;
    const std::string request = Request(1, 370, 5);
    memory_.AddFile(kControl, request);
    // With version 15 this bundle is the other version's form, but no version was given on the
    // command line, so the request is still taken up.
    memory_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES", "\x18SOM0\r\nold\r\n");
    test_support::FaultyFileSystem faulty(memory_);
    // The first sync is that of the reply's text. Syncs of the control file are counted apart, as
    // kRecordSync.
    faulty.FailNth(FileCall::kSync, 1, FailureCode::kDeviceIoError);
    host::Nodelist nodelist(faulty, settings_.home_directory);
    const ScanContext context{faulty,         console_,    clock_, settings_, nodelist,
                              control_table_, echo_table_, 356,    "1/2"};
    // A reply that cannot be pushed to the disk is a failed reply: its record stays.
    EXPECT_EQ(ScanRequests(context), ScanEnd::kErrorTrap);
    EXPECT_EQ(memory_.Contents(kControl), request);
    // With version 16 the error lines land in the work file, because a failed reply does not
    // replace the bundle.
    const char* body = version == host::HostVersion::k15 ? "C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG"
                                                         : "C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK";
    EXPECT_NE(memory_.Contents(body)->find("Err: 57"), std::string::npos);

    // A second scan over the same files without faults: the request was left in its record, so it
    // is answered now.
    test_support::FaultyFileSystem counting(memory_);
    host::Nodelist again_nodelist(counting, settings_.home_directory);
    const ScanContext again{counting,       console_,    clock_, settings_, again_nodelist,
                            control_table_, echo_table_, 356,    "1/2"};
    EXPECT_EQ(ScanRequests(again), ScanEnd::kDone);
    // One sync of the control file for the scan. Together with the failing case above, this shows
    // that the text is synced before its record is written back.
    EXPECT_EQ(counting.Count(FileCall::kRecordSync), 1);
  }
}

TEST_F(RequestScanTest, AStopDuringTheWaitForTheMessageBaseEndsTheScanUnanswered) {
  // Asks for a stop from the start, so the scan meets it as soon as it has to wait for the lock.
  struct Always : platform::StopRequest {
    bool Requested() const override { return true; }
  } stop;
  memory_.AddFile(kControl, Request(1, 370, 5));
  // Kept for the whole test, so the scan cannot get the lock. Without the stop request it would
  // end with failure 70 instead of returning kStopped.
  const std::unique_ptr<platform::FileLock> other_run =
      memory_.LockExclusive(kControl, std::chrono::milliseconds(0), nullptr);
  const auto before = memory_.Files();
  host::Nodelist nodelist(faulty_, settings_.home_directory);
  const ScanContext context{faulty_,     console_, clock_, settings_, nodelist, control_table_,
                            echo_table_, 356,      "1/2",  nullptr,   &stop};
  EXPECT_EQ(ScanRequests(context), ScanEnd::kStopped);
  EXPECT_EQ(memory_.Files(), before);
  EXPECT_EQ(terminal_.text(), "");
}

TEST_F(RequestScanTest, StopRequestFinishesTheRequestInHandAndEndsBeforeTheNext) {
  // A stop request that the test can raise in the middle of a scan.
  struct Flag : platform::StopRequest {
    bool Requested() const override { return set; }
    bool set = false;
  } stop;
  const std::string first = Request(1, 370, 5);
  const std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  // The signal comes while the first request is answered.
  KeptEvents events;
  // The flag is raised from within the scan's own event, after it has begun on the first request
  // and before it looks at the second.
  events.on_answer = [&] { stop.set = true; };
  host::Nodelist nodelist(faulty_, settings_.home_directory);
  const ScanContext context{faulty_,     console_, clock_, settings_, nodelist, control_table_,
                            echo_table_, 356,      "1/2",  &events,   &stop};
  EXPECT_EQ(ScanRequests(context), ScanEnd::kStopped);
  // The request in hand is completed down to its written header; the stop takes effect between
  // requests, so no reply is left without its record.
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + second);
  EXPECT_FALSE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00002.MSG"));
  // An early end still syncs the records already answered.
  EXPECT_EQ(faulty_.Count(FileCall::kRecordSync), 1);
  EXPECT_EQ(terminal_.text().find("370/006"), std::string::npos);

  // Asked before the scan starts, it answers nothing.
  EXPECT_EQ(ScanRequests(context), ScanEnd::kStopped);
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + second);
}

TEST_F(RequestScanTest, LongSysopNameGoesOnTheNextLine) {
  // The name starts at offset 6 + 55 = 61 of the line and is 30 characters long.
  memory_.AddFile("C:\\GT\\NODELIST.BBS",
                  "370/5 " + std::string(55, ' ') + std::string(30, 'N') + "\r\n");
  memory_.AddFile(kControl, Request(7, 370, 5));
  platform::Console plain(terminal_, platform::Colours::kOff);
  host::Nodelist nodelist(faulty_, settings_.home_directory);
  const ScanContext context{faulty_,        plain,       clock_, settings_, nodelist,
                            control_table_, echo_table_, 356,    "1/2"};
  // The console was built on terminal_ before this assignment and still writes there, so only the
  // scan's own output is compared.
  terminal_ = test_support::CapturingTerminal();
  ScanRequests(context);
  // The text before the name takes 27 columns, and 27 + 30 = 57 is past column 54, where the
  // message number is to stand. The number therefore goes on a line of its own, behind 54 blanks.
  EXPECT_EQ(terminal_.text(), "      Net/Node: 370/005 -> " + std::string(30, 'N') + "\n" +
                                  std::string(54, ' ') + "  (Msg # 7)\n");
}

// A host tree on the real disk, with failures injected below the output files' buffers.
class RealDiskScanTest : public ::testing::Test {
 protected:
  // The host version is not set here, because LayOutAndScan sets it for each run.
  void SetUp() override {
    root_ = NewTemporaryDirectory("kovisk-scan");
    settings_.home_directory = "C:\\GT\\";
    settings_.routing_file_name = "ROUTING.BBS";
    settings_.netmail_directory = "C:\\GT\\NETMAIL\\";
    settings_.own_address = "370/500";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Lays out the tree afresh and scans it; returns the scan's failure code (0 for none).
  int LayOutAndScan(host::HostVersion version, test_support::ChannelFault fault = {}) {
    // Removes the replies, the work file and the changed records of an earlier call, so that two
    // runs in one test start from the same bytes.
    std::filesystem::remove_all(root_ / "c");
    settings_.host_version = version;
    // One area is routed to 370/5, the node that asks, so the reply has an area line of its own to
    // lose or keep.
    WriteFile(root_ / "c/GT/ROUTING.BBS",
              "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nEND\r\n");
    WriteFile(root_ / "c/GT/NETMAIL/MESSAGE.CTL", Request(3, 370, 5));
    // Both forms of message 3's text are laid out, a file for version 15 and a bundle for version
    // 16, so one tree serves both versions.
    WriteFile(root_ / "c/GT/NETMAIL/GTMSGS/00003.MSG", "old text\r\n");
    WriteFile(root_ / "c/GT/NETMAIL/GTMSGS/00001.MES", kBundle);
    platform::RealFileSystemSetup setup;
    // Without a fault the setup keeps its ordinary output channels. With one, the fault sits
    // beneath the buffers, so it strikes when a buffer goes out and not at the write call that
    // filled it.
    if (fault) setup.output_channels = test_support::FaultyOutputChannels(std::move(fault));
    // Drive C is mapped to the directory "c" under the temporary root, which is why the tests read
    // the results back below root_ / "c".
    platform::RealFileSystem files({{'C', (root_ / "c").string()}}, root_.string(), std::nullopt,
                                   std::move(setup));
    test_support::CapturingTerminal terminal;
    platform::Console console(terminal, platform::Colours::kOff);
    host::Nodelist nodelist(files, settings_.home_directory);
    const ScanContext context{files,          console,     clock_, settings_, nodelist,
                              control_table_, echo_table_, 356,    "1/2"};
    // Cleared here so that a cause from an earlier run is not taken for this one's. trapped_ is
    // not cleared, so a test that checks it resets it before the call.
    cause_.reset();
    const test_support::CaughtFailure failed = test_support::FailureOf([&] {
      try {
        // A trap that manages to write its lines is no exception, so it is noted here while the
        // returned code stays 0.
        if (ScanRequests(context) == ScanEnd::kErrorTrap) trapped_ = true;
      } catch (const platform::Failure& failure) {
        // The cause is copied out, since the exception that owns it is gone by the time the test
        // looks at it.
        if (failure.cause()) cause_ = *failure.cause();
        throw;
      }
    });
    operation_ = failed.operation;
    dos_path_ = failed.dos_path;
    return failed.code;
  }

  // Message 3 is the last section, so a new reply ends the file and appended error lines come at
  // the very end.
  static constexpr const char* kBundle = "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n";
  std::filesystem::path root_;
  host::HostSettings settings_;
  test_support::FixedClock clock_;
  std::vector<echo::ControlRecord> control_table_;
  std::vector<echo::EchoEntry> echo_table_;
  bool trapped_ = false;
  std::string operation_;
  std::string dos_path_;
  std::optional<platform::Failure> cause_;
};

TEST_F(RealDiskScanTest, PassingWriteFailureLandsInTheReplyAfterEveryPieceBeforeIt) {
  const std::string error_lines = test_support::Lines(
      {"", "", "Err: 57", "Erl: 0", "", "Sysop: Please File Attach this file to Marek Tull at 1/2",
       "       Thanks."});
  for (host::HostVersion version : {host::HostVersion::k15, host::HostVersion::k16}) {
    const bool v15 = version == host::HostVersion::k15;
    const std::string text_file =
        v15 ? "c/GT/NETMAIL/GTMSGS/00003.MSG" : "c/GT/NETMAIL/GTMSGS/00001.MES";
    // A run without faults gives the text that the disturbed run must reproduce in full before its
    // error lines.
    ASSERT_EQ(LayOutAndScan(version), 0);
    const std::string clean_text = ReadFile(root_ / text_file);

    // The first write of the reply's file fails once, as the buffer goes out.
    int failures = 1;
    // Needed because the flag is only ever set to true during a run, and the previous round of the
    // loop has already set it.
    trapped_ = false;
    EXPECT_EQ(
        LayOutAndScan(version,
                      [&](test_support::ChannelCall call, const std::string&) {
                        // The counter goes down only on write calls, because && skips the rest for
                        // other calls. The first write returns 57, and later ones return 0 and go
                        // through.
                        return call == test_support::ChannelCall::kWrite && failures-- > 0 ? 57 : 0;
                      }),
        0);
    EXPECT_TRUE(trapped_);
    EXPECT_EQ(ReadFile(root_ / "c/GT/NETMAIL/MESSAGE.CTL"), Request(3, 370, 5));
    // Version 16 leaves the failed reply in its work file, so that is where the text has to be
    // looked for.
    const std::string reply =
        v15 ? ReadFile(root_ / text_file) : ReadFile(root_ / "c/GT/NETMAIL/GTMSGS/TEMP.BAK");
    // Nothing of the reply is lost: the text that could not go out at first comes out whole,
    // followed by the error lines.
    EXPECT_EQ(reply, clean_text + error_lines) << static_cast<int>(version);
    if (!v15) {
      EXPECT_EQ(ReadFile(root_ / text_file), kBundle);
    }
  }
}

TEST_F(RealDiskScanTest, AReplyThatCannotBeClosedIsTheCauseOfTheTrapsFailure) {
  for (host::HostVersion version : {host::HostVersion::k15, host::HostVersion::k16}) {
    const bool v15 = version == host::HostVersion::k15;
    // Every close fails: the reply's, then the error trap's own once it has written its lines.
    EXPECT_EQ(LayOutAndScan(version,
                            [](test_support::ChannelCall call, const std::string&) {
                              // Writes succeed and each close fails, so a reply that is complete
                              // as text still counts as failed and its request stays.
                              return call == test_support::ChannelCall::kClose ? 57 : 0;
                            }),
              57);
    EXPECT_EQ(operation_, "ReportErrorTrap");
    // Stops here when there is no cause, because the checks below read from it.
    ASSERT_TRUE(cause_);
    EXPECT_EQ(cause_->code(), 57);
    // The reply's failure arises while its body is being finished, and it is kept as the cause
    // beneath the trap's own.
    EXPECT_EQ(cause_->operation(), "FinishReportBody");
    EXPECT_EQ(cause_->system_message(), "injected");
    EXPECT_EQ(cause_->dos_path(),
              v15 ? "C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG" : "C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK");
    EXPECT_EQ(ReadFile(root_ / "c/GT/NETMAIL/MESSAGE.CTL"), Request(3, 370, 5));
  }
}

TEST_F(RealDiskScanTest, LastingDiskFullEndsInTheTrapWithTheBundleUnchanged) {
  for (host::HostVersion version : {host::HostVersion::k15, host::HostVersion::k16}) {
    EXPECT_EQ(LayOutAndScan(version,
                            [](test_support::ChannelCall call, const std::string&) {
                              // Each write fails, also those of the trap, so unlike a passing
                              // failure this one ends the scan with an exception.
                              return call == test_support::ChannelCall::kWrite ? 61 : 0;
                            }),
              61);
    EXPECT_EQ(operation_, "ReportErrorTrap");
    // The trap's own failure names the file it could not write.
    EXPECT_EQ(dos_path_, version == host::HostVersion::k15 ? "C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG"
                                                           : "C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK");
    EXPECT_EQ(ReadFile(root_ / "c/GT/NETMAIL/MESSAGE.CTL"), Request(3, 370, 5));
    // Even with version 16 the old bundle survives a full disk, because the new text goes into the
    // work file and the replace is not reached.
    EXPECT_EQ(ReadFile(root_ / "c/GT/NETMAIL/GTMSGS/00001.MES"), kBundle);
  }
}

}  // namespace
}  // namespace kovisk::report
