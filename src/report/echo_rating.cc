#include "report/echo_rating.h"

#include "platform/failure.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

constexpr std::string_view kBlankOld = "    ";

// The word of an age from 0 to 100; older ages all rate "UnRec'd".
std::string_view WordOf(int64_t age) {
  if (age == 0) return "PERFECT";
  if (age == 1) return " GOOD  ";
  if (age <= 4) return "  OK   ";
  if (age <= 7) return " SLOW  ";
  if (age <= 10) return "  BAD  ";
  if (age <= 13) return "  OLD  ";
  if (age <= 20) return "WARNING";
  if (age <= 60) return "*STALE*";
  return "UnRec'd";
}

}  // namespace

EchoRating RateEcho(host::DayNumber today, int64_t recorded_day) {
  platform::OperationScope scope("RateEcho");
  const int64_t age = static_cast<int64_t>(today) - recorded_day;
  EchoRating rating;
  std::string age_text = text::NumberText(age);
  // Ages far in the past, and ages too far in the future for the column, both show blanks;
  // the column is never widened, so the rest of the row keeps its place.
  if (age > 100 || age_text.size() > kBlankOld.size()) {
    rating.old_text = kBlankOld;
  } else {
    rating.old_text = text::BlankFillLeft(age_text, static_cast<int>(kBlankOld.size()));
    rating.old_total = age;
  }
  // A day later than today is a clock or control file fault on the sending side; it gets a
  // word of its own so that the rating column keeps its seven characters.
  rating.word = age < 0 ? "FUTURE " : WordOf(age);
  return rating;
}

}  // namespace kovisk::report
