/*
 * Turns calendar dates into the day number, the date text and the weekday name. ComputeDayNumber
 * reads month, day and year by fixed position from the layout DateText writes, so the two must
 * change together. WeekdayName uses the full year instead and does not depend on the two-digit
 * count.
 */
#include "host/day_number.h"

#include <cstdio>

#include "text/text.h"

namespace kovisk::host {

std::string DateText(const platform::LocalTime& now) {
  // Casting a negative field to uint64_t would give a huge number, so such dates go through
  // snprintf, where the sign takes one place of the width: year -5 becomes "-005".
  if (now.month >= 0 && now.day >= 0 && now.year >= 0) {
    std::string date;
    text::AppendZeroFilled(date, static_cast<uint64_t>(now.month), 2);
    date += '-';
    text::AppendZeroFilled(date, static_cast<uint64_t>(now.day), 2);
    date += '-';
    text::AppendZeroFilled(date, static_cast<uint64_t>(now.year), 4);
    return date;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

DayNumber ComputeDayNumber(std::string_view date_text) {
  int month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = static_cast<int>(text::NumericValue(text::Right(date_text, 2)));
  int month = static_cast<int>(text::NumericValue(text::Left(date_text, 2)));
  int day = static_cast<int>(text::NumericValue(text::Mid(date_text, 4, 2)));
  if (year % 4 == 0) month_lengths[1] = 29;
  DayNumber total = 0;
  // Runs only for years above 87: "03-05-1991" adds 365 + 366 + 365 + 365 = 1461, then 59 for
  // January and February and 5 - 1, which makes 1524.
  for (int i = 87; i <= year - 1; ++i) total += i % 4 == 0 ? 366 : 365;
  // The bound of 12 keeps the index inside the table when the text holds a larger month.
  for (int i = 1; i <= month - 1 && i <= 12; ++i) total += month_lengths[i - 1];
  return total + day - 1;
}

std::string_view WeekdayName(const platform::LocalTime& date) {
  static constexpr std::string_view kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
  // Zeller-style count of days from a fixed Sunday (the civil calendar, any year).
  int y = date.year;
  int m = date.month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m < 3) {
    m += 12;
    --y;
  }
  // For 1 January 1987, m is 13 and y is 1986: 1 + 36 + 1986 + 496 - 19 + 4 = 2504, remainder 5,
  // index 4, "Thursday".
  long days = date.day + (13 * (m + 1)) / 5 + y + y / 4 - y / 100 + y / 400;
  // days % 7: 0 is Saturday.
  int index = static_cast<int>(((days % 7) + 7 + 6) % 7);
  return kNames[index];
}

std::string DayAndDateText(DayNumber day, const platform::LocalTime& now) {
  return text::NumberText(day) + " (" + DateText(now) + " == " + std::string(WeekdayName(now)) +
         ")";
}

}  // namespace kovisk::host
