/*
 * Checks the form of a log line and what becomes of lines that cannot be written. The log file
 * takes lines until a test gives it a failure to refuse them with; the error output and a counting
 * callback then show how often the trouble was reported.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include "platform/system/line_end.h"
#include "testing/capturing_output.h"
#include "testing/fixed_clock.h"
#include "testing/memory_log_file.h"

namespace kovisk::app {
namespace {

// The cases cover both marks, a day below ten (3 January gives "03 Jan"), midnight, the last
// second of a day, and process ids of one, four and five digits, which are not padded.
TEST(LogLineTest, WritesTheMailerForm) {
  struct Case {
    LogMark mark;
    int month, day, hour, minute, second;
    long pid;
    const char* line;
  } cases[] = {
      {LogMark::kEvent, 12, 23, 14, 5, 3, 4711,
       "+ 23 Dec 14:05:03 [4711] answered 370/005 Ann, msg #3"},
      {LogMark::kFailure, 1, 3, 0, 0, 0, 1, "! 03 Jan 00:00:00 [1] answered 370/005 Ann, msg #3"},
      {LogMark::kEvent, 5, 31, 23, 59, 59, 99999,
       "+ 31 May 23:59:59 [99999] answered 370/005 Ann, msg #3"},
  };
  for (const Case& c : cases) {
    platform::LocalTime time;
    time.month = c.month;
    time.day = c.day;
    time.hour = c.hour;
    time.minute = c.minute;
    time.second = c.second;
    EXPECT_EQ(LogLine(c.mark, time, c.pid, "answered 370/005 Ann, msg #3"),
              c.line + std::string(platform::SystemLineEnd()));
  }
}

TEST(RunLogTest, ALogThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
  test_support::FixedClock clock;
  test_support::CapturingErrorOutput errors;
  int troubles = 0;
  test_support::MemoryLogFile file;
  RunLog log(&file, "/var/log/kovisk.log", clock, 7, errors, [&] { ++troubles; });
  log.Write(LogMark::kEvent, "begin");
  EXPECT_EQ(file.lines().size(), 1u);
  EXPECT_EQ(errors.text(), "");
  // From here the file refuses lines. Two more writes follow, yet the count of troubles stops at 1
  // and the error text holds one report.
  file.Refuse(platform::Failure(platform::FailureCode::kDiskFull)
                  .WithSystemMessage("No space left on device"));
  log.Write(LogMark::kEvent, "answered");
  log.Write(LogMark::kEvent, "end");
  EXPECT_EQ(troubles, 1);
  EXPECT_EQ(errors.text(),
            "kovisk: cannot write the log /var/log/kovisk.log: Disk full (No space left on "
            "device); the run goes on without it\n");
  // No log at all writes nothing anywhere.
  RunLog none(nullptr, "", clock, 7, errors, [&] { ++troubles; });
  // The callback counts into the same variable, so a count still at 1 shows that a null log
  // returns before any reporting.
  none.Write(LogMark::kFailure, "x");
  EXPECT_EQ(troubles, 1);
}

TEST(RunLogTest, ALineCutShortIsSaidSo) {
  test_support::FixedClock clock;
  test_support::CapturingErrorOutput errors;
  test_support::MemoryLogFile file;
  // The code is still that of a full disk, but the cut-short reason replaces the words "Disk full"
  // in the report.
  file.Refuse(platform::Failure(platform::FailureCode::kDiskFull)
                  .WithReason(platform::FailureReason::kCutShort));
  // The callback is empty here and has to be skipped, as calling an empty std::function throws.
  RunLog log(&file, "kovisk.log", clock, 7, errors, {});
  log.Write(LogMark::kEvent, "begin");
  EXPECT_EQ(errors.text(),
            "kovisk: cannot write the log kovisk.log: the line was cut short; the run goes on "
            "without it\n");
}

}  // namespace
}  // namespace kovisk::app
