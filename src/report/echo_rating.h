#ifndef KOVISK_REPORT_ECHO_RATING_H_
#define KOVISK_REPORT_ECHO_RATING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/day_number.h"

namespace kovisk::report {

// The rating words from the freshest to the oldest; a day later than today comes first.
enum class Grade { kFuture, kPerfect, kGood, kOk, kSlow, kBad, kOld, kWarning, kStale, kUnrecd };

// How old a conference's last arrival is, as a report row shows it.
struct EchoRating {
  std::string old_text;   // four characters: the age blank-filled, or four blanks above 100
  int64_t old_total = 0;  // what the row adds to the Old total: the age, 0 for four blanks
  std::string word;       // seven characters, "PERFECT" ... "UnRec'd", "FUTURE " below 0
  int64_t age = 0;        // today - recorded day, whatever the Old text shows
  Grade grade = Grade::kPerfect;
};

// The rating word of a grade, seven characters as a report row writes it ("PERFECT").
std::string_view GradeWord(Grade grade);

// Rates the conference recorded on `recorded_day`. The age is today - recorded_day. Above 100
// it shows four blanks, adds nothing and rates "UnRec'd"; an age whose text does not fit four
// columns (-1000 or less) also shows four blanks and adds nothing; below 0 it rates "FUTURE ".
EchoRating RateEcho(host::DayNumber today, int64_t recorded_day);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_ECHO_RATING_H_
