/*
 * Runs ReportBody on in-memory files through Open, a write to the channel, Finish and Install, and
 * compares the resulting files with hand-built ones. Version 15 must end with the report as the
 * whole message file; version 16 must exchange one slot's text and use up the work file in
 * replacing the bundle. The failure tests stop at Open or Install and check the code, the
 * operation name and what is left behind, because the error trap goes on from that state.
 */
#include "report/report_body.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/errors/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::report {
namespace {

using namespace std::string_literals;
using platform::FailureCode;
using test_support::FileCall;

constexpr const char* kGtMsgs = "C:\\GT\\NETMAIL\\GTMSGS\\";

std::string Key(const std::string& name) { return kGtMsgs + name; }

using test_support::Lines;

std::string Marker(int slot) { return test_support::SlotMarker(slot); }

// The marker and a one-line text ("text 3") of each slot from `first` to `last`.
std::string Slots(int first, int last) {
  std::string text;
  for (int slot = first; slot <= last; ++slot) {
    text += Lines({Marker(slot), "text " + std::to_string(slot)});
  }
  return text;
}

using test_support::FailureOf;

// ReportBody keeps a reference to its settings, so the tests hold the result in a local declared
// before the body; a temporary passed straight in would be gone by the time Open reads it.
host::HostSettings Settings(host::HostVersion version) {
  host::HostSettings settings;
  settings.netmail_directory = "C:\\GT\\NETMAIL\\";
  settings.host_version = version;
  return settings;
}

// What the request scan does with the body of one reply.
void StoreReport(ReportBody& body, int64_t message_number, std::string_view report) {
  // The order matters: Finish copies the rest of the bundle behind the report and closes the
  // channel, and only then is the work file complete enough for Install to put it in the bundle's
  // place.
  body.Open(message_number);
  body.channel().WriteLine(report);
  body.Finish();
  body.Install();
}

TEST(ReportBodyVersion15Test, ReportBecomesTheWholeMessageFile) {
  // The outcome must be the same with or without an old file, since opening for writing discards
  // the old text; 00301.MSG shows that the neighbouring message is left alone.
  for (bool old_file : {false, true}) {
    test_support::MemoryFileSystem fs;
    fs.AddFile(Key("00301.MSG"), "next message\r\n");
    if (old_file) fs.AddFile(Key("00300.MSG"), "ECHOMAIL REPORT please\r\nold text\r\n");
    host::HostSettings settings = Settings(host::HostVersion::k15);
    ReportBody body(fs, settings);
    StoreReport(body, 300, "REPORT");
    std::map<std::string, std::string> expected = {
        {Key("00300.MSG"), "REPORT\r\n"},
        {Key("00301.MSG"), "next message\r\n"},
    };
    EXPECT_EQ(fs.Files(), expected) << "old file: " << old_file;
    EXPECT_EQ(body.channel_path(), "C:\\GT\\NETMAIL\\GTMSGS\\00300.MSG");
  }
}

TEST(ReportBodyVersion16Test, ReportReplacesTheSlotTextInTheBundle) {
  // The message number picks bundle and slot: 302 has index 301, so bundle 31, slot 1. Bundles are
  // read as lines and written back with CR LF, so lone carriage returns, a missing final line end,
  // zero bytes and whatever follows byte 26 do not survive in new_bundle. The old text runs to the
  // first marker of another slot, whatever its digit, so a slot 0 after slot 1 ends it too.
  struct Case {
    const char* what;
    int64_t message;
    std::string bundle_name;
    std::string old_bundle;
    std::string new_bundle;
  } cases[] = {
      {"300: bundle 30, last slot; what follows its marker is dropped", 300, "00030.MES",
       Slots(0, 9) + Lines({"more old text"}), Slots(0, 8) + Lines({Marker(9), "REPORT"})},
      {"301: bundle 31, first slot", 301, "00031.MES", Lines({"bundle head"}) + Slots(0, 9),
       Lines({"bundle head", Marker(0), "REPORT"}) + Slots(1, 9)},
      {"305 in a bundle of slots 0 to 4", 305, "00031.MES", Slots(0, 4),
       Slots(0, 3) + Lines({Marker(4), "REPORT"})},
      {"9: bundle 1, slot 8", 9, "00001.MES", Slots(0, 9),
       Slots(0, 7) + Lines({Marker(8), "REPORT"}) + Slots(9, 9)},
      {"10: bundle 1, slot 9", 10, "00001.MES", Slots(0, 9),
       Slots(0, 8) + Lines({Marker(9), "REPORT"})},
      {"11: bundle 2, slot 0", 11, "00002.MES", Slots(0, 9),
       Lines({Marker(0), "REPORT"}) + Slots(1, 9)},
      {"next marker is the last line, without a line end", 302, "00031.MES",
       Slots(0, 1) + Marker(2), Slots(0, 0) + Lines({Marker(1), "REPORT", Marker(2)})},
      {"markers with text after their five bytes", 302, "00031.MES",
       Lines({Marker(0), Marker(1) + " 7 lines", "old", "", Marker(2) + "x", "next"}),
       Lines({Marker(0), Marker(1) + " 7 lines", "REPORT", Marker(2) + "x", "next"})},
      {"other slot's marker not at the line start is text", 302, "00031.MES",
       Lines({Marker(0), Marker(1), " " + Marker(2), Marker(3), "t3"}),
       Lines({Marker(0), Marker(1), "REPORT", Marker(3), "t3"})},
      {"byte 26 ends the data", 302, "00031.MES", Slots(0, 2) + "\x1a" + Lines({Marker(3)}),
       Slots(0, 0) + Lines({Marker(1), "REPORT"}) + Slots(2, 2)},
      {"lone carriage returns", 302, "00031.MES",
       Marker(0) + "\rt0\r" + Marker(1) + "\rt1\r" + Marker(2) + "\rt2\r",
       Lines({Marker(0), "t0", Marker(1), "REPORT", Marker(2), "t2"})},
      {"zero bytes are dropped", 302, "00031.MES",
       Marker(0) +
           "\r\nt\0"
           "0\r\n"s +
           Marker(1) + "\r\n\0"s + Marker(2) + "\r\n\0\0t2\r\n"s,
       Lines({Marker(0), "t0", Marker(1), "REPORT", Marker(2), "t2"})},
      {"next marker missing, a later one follows", 302, "00031.MES", Slots(0, 1) + Slots(3, 4),
       Slots(0, 0) + Lines({Marker(1), "REPORT"}) + Slots(3, 4)},
      {"markers out of order: an earlier slot follows", 302, "00031.MES",
       Slots(0, 1) + Slots(0, 0) + Slots(5, 5),
       Slots(0, 0) + Lines({Marker(1), "REPORT"}) + Slots(0, 0) + Slots(5, 5)},
      {"slot 9 followed by other slots", 10, "00001.MES", Slots(9, 9) + Slots(0, 1),
       Lines({Marker(9), "REPORT"}) + Slots(0, 1)},
      {"the slot's own marker again is old text", 302, "00031.MES",
       Lines({Marker(0), "t0", Marker(1), "old", Marker(1), "older", Marker(2), "t2"}),
       Lines({Marker(0), "t0", Marker(1), "REPORT", Marker(2), "t2"})},
  };
  for (const Case& c : cases) {
    test_support::MemoryFileSystem fs;
    fs.AddFile(Key(c.bundle_name), c.old_bundle);
    fs.AddFile(Key("00099.MES"), Slots(0, 9));
    host::HostSettings settings = Settings(host::HostVersion::k16);
    ReportBody body(fs, settings);
    StoreReport(body, c.message, "REPORT");
    // TEMP.BAK is not expected here, since a successful replace uses up the work file.
    std::map<std::string, std::string> expected = {
        {Key(c.bundle_name), c.new_bundle},
        {Key("00099.MES"), Slots(0, 9)},
    };
    EXPECT_EQ(fs.Files(), expected) << c.what;
  }
}

TEST(ReportBodyVersion16Test, SecondReportStartsFromTheFirstOnesBundle) {
  test_support::MemoryFileSystem fs;
  fs.AddFile(Key("00031.MES"), Slots(0, 9));
  host::HostSettings settings = Settings(host::HostVersion::k16);
  ReportBody body(fs, settings);
  // 305 goes to slot 4 and 302 to slot 1 of the same bundle. The second Open must read the bundle
  // that the first Install put in place and start its walk afresh; from a stale bundle SECOND
  // would be lost.
  StoreReport(body, 305, "SECOND");
  StoreReport(body, 302, "FIRST");
  std::map<std::string, std::string> expected = {
      {Key("00031.MES"), Slots(0, 0) + Lines({Marker(1), "FIRST"}) + Slots(2, 3) +
                             Lines({Marker(4), "SECOND"}) + Slots(5, 9)},
  };
  EXPECT_EQ(fs.Files(), expected);
}

TEST(ReportBodyVersion16Test, RefusedReplaceKeepsTheOldBundle) {
  test_support::MemoryFileSystem memory;
  memory.AddFile(Key("00031.MES"), Slots(0, 2));
  test_support::FaultyFileSystem fs(memory);
  fs.FailNth(FileCall::kReplace, 1, FailureCode::kPathFileAccessError);
  host::HostSettings settings = Settings(host::HostVersion::k16);
  ReportBody body(fs, settings);
  body.Open(302);
  body.channel().WriteLine("REPORT");
  body.Finish();
  // Finish pushes the work file to disk before Install is called, so the replace does not put a
  // text in place that is still being written.
  EXPECT_EQ(fs.Count(FileCall::kSync), 1);
  test_support::CaughtFailure failed = FailureOf([&] { body.Install(); });
  EXPECT_EQ(failed.code, 75);
  EXPECT_EQ(failed.operation, "FinishReportBody");
  // Both files remain: the bundle untouched, and the work file complete with the report and the
  // tail.
  std::map<std::string, std::string> expected = {
      {Key("00031.MES"), Slots(0, 2)},
      {Key("TEMP.BAK"), Slots(0, 0) + Lines({Marker(1), "REPORT"}) + Slots(2, 2)},
  };
  EXPECT_EQ(memory.Files(), expected);
}

TEST(ReportBodyVersion16Test, LeftOverWorkFileIsDiscarded) {
  test_support::MemoryFileSystem fs;
  fs.AddFile(Key("00031.MES"), Slots(0, 1));
  // The work file must start empty; if the old content were kept, this line would stand ahead of
  // Marker(0) in the new bundle.
  fs.AddFile(Key("TEMP.BAK"), "left from a failed run\r\n");
  host::HostSettings settings = Settings(host::HostVersion::k16);
  ReportBody body(fs, settings);
  StoreReport(body, 301, "REPORT");
  std::map<std::string, std::string> expected = {
      {Key("00031.MES"), Lines({Marker(0), "REPORT"}) + Slots(1, 1)},
  };
  EXPECT_EQ(fs.Files(), expected);
}

TEST(ReportBodyVersion16Test, BundleWithoutTheSlotMarkerFailsInOpen) {
  test_support::MemoryFileSystem fs;
  fs.AddFile(Key("00031.MES"), Slots(0, 1) + Slots(3, 3));
  host::HostSettings settings = Settings(host::HostVersion::k16);
  ReportBody body(fs, settings);
  // 303 has index 302, so slot 2. The walk passes slot 3's marker without stopping, because other
  // markers do not count before its own is met, and the bundle runs out with 62.
  test_support::CaughtFailure failed = FailureOf([&] { body.Open(303); });
  EXPECT_EQ(failed.code, 62);
  EXPECT_EQ(failed.operation, "OpenReportBody");
  // The channel stays open after this failure, which lets the error trap append its lines to the
  // copied bundle.
  EXPECT_TRUE(body.channel().is_open());
  EXPECT_EQ(*fs.Contents(Key("TEMP.BAK")), Slots(0, 1) + Slots(3, 3));
}

TEST(ReportBodyTest, FailedOpenLeavesNoChannel) {
  struct Case {
    const char* what;
    host::HostVersion version;
    bool gtmsgs;
    int code;
  } cases[] = {
      {"version 15 without GTMSGS", host::HostVersion::k15, false, 76},
      {"version 16, bundle missing", host::HostVersion::k16, true, 53},
  };
  for (const Case& c : cases) {
    test_support::MemoryFileSystem fs;
    // For version 15 only the parent directory exists, so creating the body file fails with 76;
    // for version 16 GTMSGS exists but holds no bundle, so opening the bundle fails with 53.
    fs.AddDirectory(c.gtmsgs ? kGtMsgs : "C:\\GT\\NETMAIL\\");
    host::HostSettings settings = Settings(c.version);
    ReportBody body(fs, settings);
    test_support::CaughtFailure failed = FailureOf([&] { body.Open(302); });
    EXPECT_EQ(failed.code, c.code) << c.what;
    EXPECT_EQ(failed.operation, "OpenReportBody") << c.what;
    EXPECT_FALSE(body.channel().is_open()) << c.what;
    EXPECT_TRUE(fs.Files().empty()) << c.what;
  }
}

}  // namespace
}  // namespace kovisk::report
