#include "report/request_scan.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/faulty_file_system.h"
#include "platform/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::report {
namespace {

using namespace std::string_literals;
using platform::FailureCode;
using platform::FileCall;

constexpr const char* kControl = "C:\\GT\\NETMAIL\\MESSAGE.CTL";

std::string Request(int16_t number, uint16_t net, uint16_t node,
                    std::string_view subject = "ECHOMAIL REPORT") {
  MessageHeaderRecord record(std::string(128, '\x5A'));
  std::string bytes = record.bytes();
  bytes[0] = '\0';
  bytes.replace(65, 31, std::string(31, '\0'));
  bytes.replace(65, subject.size(), subject);
  MessageHeaderRecord request(bytes);
  request.SetMessageNumber(number);
  request.SetRequesterNet(net);
  request.SetRequesterNode(node);
  return request.bytes();
}

std::string Answered(const std::string& request, std::string_view sysop) {
  MessageHeaderRecord record(request);
  record.SetToName(sysop);
  record.SetReplySubject("370/500");
  return record.bytes();
}

using test_support::CodeOf;

class RequestScanTest : public ::testing::Test {
 protected:
  RequestScanTest() : console_(terminal_, platform::Colours::kOn) {
    settings_.home_directory = "C:\\GT\\";
    settings_.routing_file_name = "ROUTING.BBS";
    settings_.netmail_directory = "C:\\GT\\NETMAIL\\";
    settings_.own_address = "370/500";
    settings_.host_version = host::HostVersion::k15;
    memory_.AddFile("C:\\GT\\ROUTING.BBS", "MESSAGE DISTRIBUTION\r\nEND\r\n");
    memory_.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  }

  ScanEnd Scan() {
    const ScanContext context{
        faulty_, console_, clock_, settings_, control_table_, echo_table_, 356, "1/2", {}, {}, {}};
    return ScanRequests(context);
  }

  platform::MemoryFileSystem memory_;
  platform::FaultyFileSystem faulty_{memory_};
  platform::CapturingTerminal terminal_;
  platform::Console console_;
  platform::FixedClock clock_;
  host::HostSettings settings_;
  std::vector<echo::ControlRecord> control_table_;
  std::vector<echo::EchoEntry> echo_table_;
};

TEST_F(RequestScanTest, VisitsWholeRecordsOnlyAndRewritesRequests) {
  // 300 bytes: two records and 44 bytes that are never read or written.
  std::string tail(44, '\xAB');
  std::string first = Request(1, 370, 5);
  std::string second = Request(2, 0, 6, "0123456789ECHOMAIL REPORT");
  memory_.AddFile(kControl, first + second + tail);
  EXPECT_EQ(Scan(), ScanEnd::kDone);
  EXPECT_EQ(memory_.Contents(kControl),
            Answered(first, "Sysop") + Answered(second, "Sysop") + tail);
  EXPECT_TRUE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG"));
  EXPECT_TRUE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00002.MSG"));
  EXPECT_NE(terminal_.text().find("\x1b[91m000/006"), std::string::npos);
}

TEST_F(RequestScanTest, MissingControlFileIsCreatedEmpty) {
  EXPECT_EQ(Scan(), ScanEnd::kDone);
  EXPECT_EQ(memory_.Contents(kControl), "");
  EXPECT_EQ(terminal_.text(), "");
}

TEST_F(RequestScanTest, MissingNetmailDirectoryIsPathNotFound) {
  memory_.RemoveDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  memory_.RemoveDirectory("C:\\GT\\NETMAIL");
  const auto before = memory_.Files();
  EXPECT_EQ(CodeOf([&] { Scan(); }), 76);
  EXPECT_EQ(memory_.Files(), before);
}

TEST_F(RequestScanTest, FailureInsideTheTrapIsUnhandled) {
  std::string first = Request(1, 370, 5);
  std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  // Every write of the second reply fails, the error lines' too.
  faulty_.FailPath(FileCall::kWrite, "00002.MSG", FailureCode::kDiskFull);
  EXPECT_EQ(CodeOf([&] { Scan(); }), 61);
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + second);
}

TEST_F(RequestScanTest, FailureInsideAReplyIsWrittenIntoIt) {
  std::string first = Request(1, 370, 5);
  std::string second = Request(2, 370, 6);
  memory_.AddFile(kControl, first + second);
  // Count the pieces the first reply takes, to fail one inside the second.
  const int pieces_of_first = [&] {
    platform::MemoryFileSystem copy;
    copy.AddFile(kControl, first);
    copy.AddFile("C:\\GT\\ROUTING.BBS", "MESSAGE DISTRIBUTION\r\nEND\r\n");
    copy.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
    platform::FaultyFileSystem counting(copy);
    const ScanContext context{
        counting, console_, clock_, settings_, control_table_, echo_table_, 356, "1/2", {}, {}, {}};
    ScanRequests(context);
    return counting.Count(FileCall::kWrite);
  }();
  faulty_.FailNth(FileCall::kWrite, pieces_of_first + 5, FailureCode::kDiskFull);
  terminal_ = platform::CapturingTerminal();
  EXPECT_EQ(Scan(), ScanEnd::kErrorTrap);

  // The first request is answered; the second keeps its record for the next run.
  EXPECT_EQ(memory_.Contents(kControl), Answered(first, "Sysop") + second);
  // The fifth piece, the greeting's ":", is lost; the line so far is completed first.
  EXPECT_EQ(memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00002.MSG"),
            "An Echomail status report for Sysop, the Sysop of 370/006\r\n"
            "\r\nErr: 61\r\nErl: 0\r\n\r\n"
            "Sysop: Please File Attach this file to Marek Tull at 1/2\r\n"
            "       Thanks.\r\n");
  EXPECT_NE(terminal_.text().find('\a'), std::string::npos);
}

TEST_F(RequestScanTest, MissingBodyDirectoryEndsAsAnUnhandledFailure) {
  memory_.RemoveDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  std::string request = Request(1, 370, 5);
  memory_.AddFile(kControl, request);
  const auto before = memory_.Files();
  EXPECT_EQ(CodeOf([&] { Scan(); }), 52);
  EXPECT_EQ(memory_.Files(), before);
  EXPECT_NE(terminal_.text().find('\a'), std::string::npos);
}

TEST_F(RequestScanTest, RefusedBundleReplaceKeepsTheOldBundleAndTheRequest) {
  settings_.host_version = host::HostVersion::k16;
  std::string request = Request(3, 370, 5);
  memory_.AddFile(kControl, request);
  const std::string bundle =
      "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n\x18SOM3\r\nd\r\n";
  memory_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES", bundle);
  faulty_.FailNth(FileCall::kReplace, 1, FailureCode::kPathFileAccessError);
  EXPECT_EQ(CodeOf([&] { Scan(); }), 75);
  EXPECT_EQ(memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES"), bundle);
  EXPECT_EQ(memory_.Contents(kControl), request);
  std::string work = *memory_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK");
  EXPECT_EQ(work.rfind("\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nAn Echomail status", 0), 0u);
  EXPECT_NE(work.find("\r\n\x18SOM3\r\nd\r\n"), std::string::npos);
}

TEST_F(RequestScanTest, RefusedWriteBackIsAnUnhandledFailureAfterTheReply) {
  std::string request = Request(1, 370, 5);
  memory_.AddFile(kControl, request);
  faulty_.FailNth(FileCall::kRecordWrite, 1, FailureCode::kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { Scan(); }), 70);
  EXPECT_EQ(memory_.Contents(kControl), request);
  EXPECT_TRUE(memory_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG"));
}

TEST_F(RequestScanTest, LongSysopNameGoesOnTheNextLine) {
  memory_.AddFile("C:\\GT\\NODELIST.BBS",
                  "370/5 " + std::string(55, ' ') + std::string(30, 'N') + "\r\n");
  memory_.AddFile(kControl, Request(7, 370, 5));
  platform::Console plain(terminal_, platform::Colours::kOff);
  const ScanContext context{faulty_, plain, clock_, settings_, control_table_, echo_table_, 356,
                            "1/2",   {},    {},     {}};
  terminal_ = platform::CapturingTerminal();
  ScanRequests(context);
  EXPECT_EQ(terminal_.text(), "      Net/Node: 370/005 -> " + std::string(30, 'N') + "\n" +
                                  std::string(54, ' ') + "  (Msg # 7)\n");
}

}  // namespace
}  // namespace kovisk::report
