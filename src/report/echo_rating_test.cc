/*
 * Checks RateEcho at the edges of the rating bands and at the ages where the Old column turns
 * blank.
 */
#include "report/echo_rating.h"

#include <gtest/gtest.h>

namespace kovisk::report {
namespace {

TEST(RateEchoTest, RatesEachAgeOnTheScale) {
  // Blanks and a total of 0 appear at 101, which is above 100, and at -1000, whose five characters
  // do not fit the four columns; -5 fits and lowers the total.
  struct Case {
    int64_t age;
    const char* old_text;
    int64_t old_total;
    const char* word;
  } cases[] = {
      {-1000, "    ", 0, "FUTURE "}, {-5, "  -5", -5, "FUTURE "}, {0, "   0", 0, "PERFECT"},
      {1, "   1", 1, " GOOD  "},     {2, "   2", 2, "  OK   "},   {4, "   4", 4, "  OK   "},
      {5, "   5", 5, " SLOW  "},     {7, "   7", 7, " SLOW  "},   {8, "   8", 8, "  BAD  "},
      {10, "  10", 10, "  BAD  "},   {11, "  11", 11, "  OLD  "}, {13, "  13", 13, "  OLD  "},
      {14, "  14", 14, "WARNING"},   {20, "  20", 20, "WARNING"}, {21, "  21", 21, "*STALE*"},
      {60, "  60", 60, "*STALE*"},   {61, "  61", 61, "UnRec'd"}, {100, " 100", 100, "UnRec'd"},
      {101, "    ", 0, "UnRec'd"},
  };
  const host::DayNumber today = 5000;
  for (const Case& c : cases) {
    // The recorded day is worked back from the age: age -5 gives day 5005, later than today.
    const EchoRating rating = RateEcho(today, today - c.age);
    EXPECT_EQ(rating.old_text, c.old_text) << "age " << c.age;
    EXPECT_EQ(rating.old_total, c.old_total) << "age " << c.age;
    EXPECT_EQ(rating.word, c.word) << "age " << c.age;
  }
}

}  // namespace
}  // namespace kovisk::report
