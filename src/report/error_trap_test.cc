/*
 * Drives ReportErrorTrap from three states a failing reply can leave behind: a report cut off in
 * mid-line, a bundle that ran out before the slot's marker, and a body channel that never opened.
 * A test provokes the failure through a ReportBody to obtain its code, then hands that code and
 * the open control file to the trap. The whole map of files is compared afterwards, so a stray or
 * missing file fails the test as surely as wrong text does.
 */
#include "report/error_trap.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/errors/failure.h"
#include "testing/capturing_output.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::report {
namespace {

using namespace std::string_literals;
using platform::FailureCode;
using test_support::FileCall;

constexpr const char* kNetmail = "C:\\GT\\NETMAIL\\";
constexpr const char* kGtMsgs = "C:\\GT\\NETMAIL\\GTMSGS\\";

std::string Key(const std::string& name) { return kGtMsgs + name; }

using test_support::Lines;

std::string Marker(int slot) { return test_support::SlotMarker(slot); }

std::string ErrorLines(int code, const std::string& maintainer) {
  return Lines({"", "", "Err: " + std::to_string(code), "Erl: 0", "",
                "Sysop: Please File Attach this file to Marek Tull at " + maintainer,
                "       Thanks."});
}

// The message control file with one request record, and what the request handler has in
// hand when a failure strikes.
class ErrorTrapTest : public ::testing::Test {
 protected:
  // The s suffix keeps the leading zero byte, where a plain C string would end. Three bytes and
  // 125 fillers make one 128-byte record; bytes 1 and 2, 2C 01 with the low byte first, are
  // message number 300.
  ErrorTrapTest()
      : control_record_("\0\x2C\x01"s + std::string(125, '\x41')),
        console_(terminal_, platform::Colours::kOn) {
    memory_.AddFile(std::string(kNetmail) + "MESSAGE.CTL", control_record_);
    memory_.AddDirectory(kGtMsgs);
  }

  platform::RecordChannel OpenControl() {
    return platform::RecordChannel(memory_.OpenRecordFile(std::string(kNetmail) + "MESSAGE.CTL",
                                                          platform::RecordAccess::kReadWriteOrLess,
                                                          platform::IfRecordFileMissing::kCreate),
                                   128);
  }

  // The files that should be there besides the control file, which the trap leaves alone.
  std::map<std::string, std::string> WithControl(std::map<std::string, std::string> files) {
    files[std::string(kNetmail) + "MESSAGE.CTL"] = control_record_;
    return files;
  }

  std::string control_record_;
  test_support::MemoryFileSystem memory_;
  test_support::FaultyFileSystem faulty_{memory_};
  test_support::CapturingTerminal terminal_;
  platform::Console console_;
};

TEST_F(ErrorTrapTest, DiskFullInTheMiddleOfALine) {
  // Message 302 has index 301, so it is slot 1 of bundle 31. Version 15 writes into the old file
  // itself, so both names agree and the old text is gone; version 16 writes to TEMP.BAK, which
  // already holds the lines up to Marker(1) when the report starts.
  struct Case {
    host::HostVersion version;
    std::string old_files_name;
    std::string old_file;
    std::string body_name;
    std::string body_before_report;
  } cases[] = {
      {host::HostVersion::k15, "00302.MSG", Lines({"old text"}), "00302.MSG", ""},
      {host::HostVersion::k16, "00031.MES", Lines({Marker(0), "a", Marker(1), "b", Marker(2)}),
       "TEMP.BAK", Lines({Marker(0), "a", Marker(1)})},
  };
  for (const Case& c : cases) {
    memory_.AddFile(Key(c.old_files_name), c.old_file);
    host::HostSettings settings;
    settings.netmail_directory = kNetmail;
    settings.host_version = c.version;
    platform::RecordChannel control = OpenControl();
    ReportBody body(faulty_, settings);
    // Opened before the write count below is taken, so the copying of the bundle does not shift
    // which write fails.
    body.Open(302);
    // The report's fourth write, the day field after "E04/004, ", finds the disk full.
    faulty_.FailNth(FileCall::kWrite, faulty_.Count(FileCall::kWrite) + 4, FailureCode::kDiskFull);
    const int code = test_support::CodeOf([&] {
      body.channel().WriteLine("E01/001");
      body.channel().Write("E04/004, ");
      body.channel().Write("1234");
    });
    ASSERT_EQ(code, 61);
    ReportErrorTrap(console_, control, body, code, "123/456");

    EXPECT_FALSE(control.is_open());
    EXPECT_FALSE(body.channel().is_open());
    // The first of the two empty lines ends the broken line.
    std::map<std::string, std::string> expected = WithControl({
        {Key(c.body_name),
         c.body_before_report + Lines({"E01/001"}) + "E04/004, " + ErrorLines(61, "123/456")},
    });
    if (c.body_name != c.old_files_name) expected[Key(c.old_files_name)] = c.old_file;
    EXPECT_EQ(memory_.Files(), expected);
    // Both cases share the fixture's files, so these must go before the next full comparison.
    memory_.Delete(Key(c.body_name));
    if (c.body_name != c.old_files_name) memory_.Delete(Key(c.old_files_name));
  }
  EXPECT_EQ(terminal_.text(), "\a\a");
}

TEST_F(ErrorTrapTest, BundleWithoutTheSlotMarker) {
  // Message 303 needs slot 2, which is absent, so Open copies the whole bundle and then fails with
  // 62. The lone carriage return and the unfinished last line come out as full lines in the work
  // file, while the bundle keeps its bytes.
  std::string bundle = Lines({Marker(0), "a", Marker(1)}) + "b\rlast";
  memory_.AddFile(Key("00031.MES"), bundle);
  host::HostSettings settings;
  settings.netmail_directory = kNetmail;
  settings.host_version = host::HostVersion::k16;
  platform::RecordChannel control = OpenControl();
  ReportBody body(memory_, settings);
  const int code = test_support::CodeOf([&] { body.Open(303); });
  ASSERT_EQ(code, 62);
  ReportErrorTrap(console_, control, body, code, std::string(kDefaultMaintainerAddress));

  EXPECT_FALSE(control.is_open());
  std::map<std::string, std::string> expected = {
      {Key("00031.MES"), bundle},
      {Key("TEMP.BAK"), Lines({Marker(0), "a", Marker(1), "b", "last"}) + ErrorLines(62, "370/12")},
  };
  EXPECT_EQ(memory_.Files(), WithControl(expected));
  EXPECT_EQ(terminal_.text(), "\a");
}

TEST_F(ErrorTrapTest, ChannelNeverOpenedFailsWith52) {
  // Without GTMSGS the version 15 body file cannot be created, so Open fails with 76 and the
  // channel stays closed.
  memory_.RemoveDirectory(kGtMsgs);
  host::HostSettings settings;
  settings.netmail_directory = kNetmail;
  settings.host_version = host::HostVersion::k15;
  platform::RecordChannel control = OpenControl();
  ReportBody body(memory_, settings);
  const int code = test_support::CodeOf([&] { body.Open(300); });
  ASSERT_EQ(code, 76);
  const test_support::CaughtFailure trap =
      test_support::FailureOf([&] { ReportErrorTrap(console_, control, body, code, "370/12"); });
  // The bell and the closing of the control file come before the trap's first write, so both have
  // happened although that write fails with 52.
  EXPECT_EQ(trap.code, 52);
  EXPECT_EQ(trap.operation, "ReportErrorTrap");
  EXPECT_FALSE(control.is_open());
  EXPECT_EQ(memory_.Files(), WithControl({}));
  EXPECT_EQ(terminal_.text(), "\a");
}

}  // namespace
}  // namespace kovisk::report
