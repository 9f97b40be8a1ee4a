#include "report/echo_rating.h"

#include <iterator>

#include "platform/errors/failure.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

constexpr std::string_view kBlankOld = "    ";

// The grade of an age from 0 on; ages above 60 all rate "UnRec'd".
Grade GradeOf(int64_t age) {
  if (age == 0) return Grade::kPerfect;
  if (age == 1) return Grade::kGood;
  if (age <= 4) return Grade::kOk;
  if (age <= 7) return Grade::kSlow;
  if (age <= 10) return Grade::kBad;
  if (age <= 13) return Grade::kOld;
  if (age <= 20) return Grade::kWarning;
  if (age <= 60) return Grade::kStale;
  return Grade::kUnrecd;
}

}  // namespace

std::string_view GradeWord(Grade grade) {
  // In the order of Grade.
  static constexpr std::string_view kWords[] = {"FUTURE ", "PERFECT", " GOOD  ", "  OK   ",
                                                " SLOW  ", "  BAD  ", "  OLD  ", "WARNING",
                                                "*STALE*", "UnRec'd"};
  static_assert(std::size(kWords) == static_cast<size_t>(Grade::kUnrecd) + 1);
  return kWords[static_cast<size_t>(grade)];
}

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
  rating.age = age;
  rating.grade = age < 0 ? Grade::kFuture : GradeOf(age);
  rating.word = GradeWord(rating.grade);
  return rating;
}

}  // namespace kovisk::report
