#ifndef KOVISK_HOST_DAY_NUMBER_H_
#define KOVISK_HOST_DAY_NUMBER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/clock.h"

namespace kovisk::host {

// Whole days since 1 January 1987 (day 0, a Thursday), counted with two-digit years as the host
// writes them into its control file.
using DayNumber = int32_t;

// The date as "mm-dd-yyyy".
std::string DateText(const platform::LocalTime& now);

// The day number of a "mm-dd-yyyy" date text. Only the last two digits of the year count: the
// years 87 to 99 are counted from 1987, any other two-digit year gives the day's place within
// its own year (from 0).
DayNumber ComputeDayNumber(std::string_view date_text);

// The weekday of the date ("Thursday" ... "Wednesday").
std::string_view WeekdayName(const platform::LocalTime& date);

// The day number with the date and weekday of `now`, as the run's start shows them:
// "63 (03-05-1987 == Thursday)".
std::string DayAndDateText(DayNumber day, const platform::LocalTime& now);

}  // namespace kovisk::host

#endif  // KOVISK_HOST_DAY_NUMBER_H_
