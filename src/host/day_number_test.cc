/*
 * Checks the day count, weekday and date text against fixed dates, with cases around leap days,
 * the turn of the century and years that do not fill four digits.
 */
#include "host/day_number.h"

#include <gtest/gtest.h>

namespace kovisk::host {
namespace {

// Takes the year first, unlike the month-first text that DateText gives.
platform::LocalTime Date(int year, int month, int day) {
  platform::LocalTime date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

TEST(DayNumberTest, CountsDaysWithTwoDigitYears) {
  // "01-01-2000" starts again at 0 because its year digits, 00, lie below 87 and add no whole
  // years. "07-04-1986" gives 184 the same way: 181 days up to the end of June, plus 4 - 1.
  struct Case {
    const char* date;
    DayNumber day;
  } cases[] = {
      {"01-01-1987", 0},   {"12-31-1987", 364}, {"01-01-1988", 365},  {"02-29-1988", 424},
      {"03-01-1988", 425}, {"03-05-1987", 63},  {"03-05-1991", 1524}, {"12-31-1999", 4747},
      {"01-01-2000", 0},   {"12-31-2000", 365}, {"03-01-2024", 60},   {"07-04-1986", 184},
      {"12-23-2026", 356},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeDayNumber(c.date), c.day) << c.date;
}

TEST(DayNumberTest, WeekdayIsTheRealOne) {
  EXPECT_EQ(WeekdayName(Date(1987, 1, 1)), "Thursday");
  EXPECT_EQ(WeekdayName(Date(1988, 2, 29)), "Monday");
  EXPECT_EQ(WeekdayName(Date(1991, 3, 5)), "Tuesday");
  EXPECT_EQ(WeekdayName(Date(1999, 12, 31)), "Friday");
  EXPECT_EQ(WeekdayName(Date(2000, 1, 1)), "Saturday");
  EXPECT_EQ(WeekdayName(Date(2026, 12, 23)), "Wednesday");
  EXPECT_EQ(WeekdayName(Date(2024, 3, 1)), "Friday");
}

TEST(DayNumberTest, DateTextZeroFillsMonthDayAndYear) {
  EXPECT_EQ(DateText(Date(2024, 3, 5)), "03-05-2024");
  EXPECT_EQ(DateText(Date(987, 12, 31)), "12-31-0987");
  // Four digits are a minimum, so a longer year is not cut.
  EXPECT_EQ(DateText(Date(10000, 1, 1)), "01-01-10000");
  EXPECT_EQ(DateText(Date(-5, 1, 1)), "01-01--005");
}

TEST(DayNumberTest, DayAndDateTextShowsNumberDateAndWeekday) {
  EXPECT_EQ(DayAndDateText(ComputeDayNumber("03-05-1987"), Date(1987, 3, 5)),
            "63 (03-05-1987 == Thursday)");
}

}  // namespace
}  // namespace kovisk::host
