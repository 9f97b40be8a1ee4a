/*
 * Tests the clock with chosen time zones and chosen values of SOURCE_DATE_EPOCH. The fixture puts
 * each test in UTC, so the expected dates do not depend on the machine. NowWith builds a new clock
 * from a map environment, which keeps the process's own SOURCE_DATE_EPOCH out of the results.
 * Where the real clock must answer, its time is checked against system readings taken just before
 * and after.
 */
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/system/clock_system.h"
#include "testing/map_environment.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

using test_support::MapEnvironment;

// Sets the process's time zone for one test and restores the old one after it.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because the pointer from getenv may not outlive a change to the
    // environment. When TZ is not set, saved_tz_ stays without a value.
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    UseZone("UTC");
  }
  void TearDown() override { test_support::SetTimeZone(saved_tz_); }
  static void UseZone(const char* zone) { test_support::SetTimeZone(std::string(zone)); }

  std::optional<std::string> saved_tz_;
};

LocalTime NowWith(const char* epoch) {
  MapEnvironment environment;
  // A null epoch leaves the variable unset, which is a different case from setting it to "".
  if (epoch != nullptr) environment.Set("SOURCE_DATE_EPOCH", epoch);
  return SystemClock(environment).Now();
}

TEST_F(ClockTest, SourceDateEpochIsNow) {
  struct Case {
    const char* epoch;
    LocalTime expected;
  } cases[] = {
      {"0", {1970, 1, 1, 0, 0, 0, 0}},
      {"1709596800", {2024, 3, 5, 0, 0, 0, 0}},
      {"951827696", {2000, 2, 29, 12, 34, 56, 0}},
      {"4102444799", {2099, 12, 31, 23, 59, 59, 0}},
      {"0000000042", {1970, 1, 1, 0, 0, 42, 0}},
  };
  // The cases include the leap day of 2000, a moment beyond signed 32 bits (4102444799 is more
  // than 2147483647), and leading zeros, which must be read as decimal.
  for (const Case& c : cases) {
    LocalTime now = NowWith(c.epoch);
    const LocalTime& e = c.expected;
    EXPECT_EQ((std::array{now.year, now.month, now.day, now.hour, now.minute, now.second,
                          now.hundredths}),
              (std::array{e.year, e.month, e.day, e.hour, e.minute, e.second, e.hundredths}))
        << c.epoch;
  }
}

TEST_F(ClockTest, SourceDateEpochIsShownInLocalTime) {
  // EST5 is five hours behind UTC with no daylight saving, so moment 0 falls at 19:00 on the day
  // before.
  UseZone("EST5");
  LocalTime now = NowWith("0");
  EXPECT_EQ((std::array{now.year, now.month, now.day, now.hour}), (std::array{1969, 12, 31, 19}));
}

TEST_F(ClockTest, AnythingButPlainDigitsLeavesTheRealClock) {
  // The last two fail at different checks: the 23 digits overflow strtoll, while
  // 9000000000000000000 parses but has no calendar date.
  for (const char* epoch : {static_cast<const char*>(nullptr), "", "abc", "12x", "-5", " 5", "+5",
                            "1.5", "99999999999999999999999", "9000000000000000000"}) {
    // Bounded by the call the clock itself reads: std::time() may lag behind it.
    std::time_t before = 0, after = 0;
    int hundredths = 0;
    internal::SystemTimeNow(before, hundredths);
    LocalTime now = NowWith(epoch);
    internal::SystemTimeNow(after, hundredths);
    std::tm parts{};
    parts.tm_year = now.year - 1900;
    parts.tm_mon = now.month - 1;
    parts.tm_mday = now.day;
    parts.tm_hour = now.hour;
    parts.tm_min = now.minute;
    parts.tm_sec = now.second;
    // Reading the local parts back as UTC gives the true moment only because the fixture has set
    // the zone to UTC.
    std::time_t shown = test_support::UtcSeconds(parts);
    const char* name = epoch == nullptr ? "(unset)" : epoch;
    EXPECT_GE(shown, before) << name;
    EXPECT_LE(shown, after) << name;
    EXPECT_GE(now.hundredths, 0) << name;
    EXPECT_LE(now.hundredths, 99) << name;
  }
}

TEST_F(ClockTest, ElapsedSecondsNeverGoesBack) {
  MapEnvironment environment;
  environment.Set("SOURCE_DATE_EPOCH", "0");
  SystemClock clock(environment);
  double last = clock.ElapsedSeconds();
  for (int i = 0; i < 10000; ++i) {
    double now = clock.ElapsedSeconds();
    // Equal readings are allowed, as the steady clock need not advance between two calls.
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace kovisk::platform
