/*
 * Checks number reading and writing, padding, trimming and position functions against fixed
 * results, mostly at their borders: empty texts, widths already reached, starts past the end. Bad
 * arguments run in lambdas through CodeOf, which gives the number of the failure thrown.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "platform/errors/failure.h"
#include "testing/test_support.h"

namespace kovisk::text {
namespace {

using platform::Failure;

using test_support::CodeOf;

// Exact comparison works here, since the whole numbers and 12.5 have exact double values.
TEST(NumericValueTest, TakesTheNumberTheTextBeginsWith) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"00", 0}, {"07", 7},       {" 5", 5},  {"5 ", 5},    {"99", 99},
      {"0A", 0}, {"A0", 0},       {"  ", 0},  {"", 0},      {"-5", -5},
      {"+3", 3}, {"12.5x", 12.5}, {"1 2", 1}, {"  -1", -1}, {"  100", 100},
  };
  for (const Case& c : cases) EXPECT_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(FillTest, FillsAndLeavesFullWidthTextsAlone) {
  EXPECT_EQ(ZeroFill("7", 2), "07");
  EXPECT_EQ(ZeroFill("123", 2), "123");
  // The sign gets no special care: zeros go in front of it.
  EXPECT_EQ(ZeroFill("-5", 4), "00-5");
  for (const auto& [value, width, filled] : {std::tuple<uint64_t, size_t, const char*>{0, 3, "000"},
                                             {7, 2, "07"},
                                             {65535, 3, "65535"},
                                             {120, 0, "120"},
                                             {18446744073709551615u, 4, "18446744073709551615"}}) {
    // Starting with "x" shows that the digits are added and the old content stays.
    std::string out = "x";
    AppendZeroFilled(out, value, width);
    EXPECT_EQ(out, std::string("x") + filled) << value;
  }
  EXPECT_EQ(BlankFillLeft("0", 4), "   0");
  EXPECT_EQ(BlankFillLeft("-1000", 4), "-1000");
  EXPECT_EQ(FitRight("abc", 5), "abc  ");
  EXPECT_EQ(FitRight("abcdef", 3), "abc");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
}

TEST(TrimTest, RemovesBlanksOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  // A tab is not a blank, so it also shields the blank behind it.
  EXPECT_EQ(TrimLeft("\t a"), "\t a");
  // The length 2 keeps the zero byte in the text, where it must survive trimming.
  EXPECT_EQ(TrimRight(std::string("a\0", 2)), std::string("a\0", 2));
  EXPECT_EQ(Trim("    "), "");
}

TEST(PositionTest, FindsFromAStartPosition) {
  EXPECT_EQ(Find("E01/001 ->A, d", "->"), 9);
  // The comma at position 2 lies before the start, so the one at 7 is found.
  EXPECT_EQ(Find("a,b->c,d", ",", 5), 7);
  EXPECT_EQ(Find("abc", "x"), 0);
  // Position 4 is past the three characters, which gives 0 and not a failure.
  EXPECT_EQ(Find("abc", "c", 4), 0);
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abc", 5), "");
  EXPECT_EQ(Left("abc", 9), "abc");
  EXPECT_EQ(Right("abcdef", 2), "ef");
}

TEST(PositionTest, BadCountsAndPositionsFailWithCode5) {
  EXPECT_EQ(CodeOf([] { Left("abc", -1); }), 5);
  EXPECT_EQ(CodeOf([] { Right("abc", -1); }), 5);
  EXPECT_EQ(CodeOf([] { Mid("abc", 0, 1); }), 5);
  EXPECT_EQ(CodeOf([] { Mid("abc", 1, -1); }), 5);
  EXPECT_EQ(CodeOf([] { Find("abc", "a", 0); }), 5);
  EXPECT_EQ(CodeOf([] { ZeroFill("1", -1); }), 5);
}

TEST(NumberTextTest, WritesSignOnlyWhenNegative) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(300), "300");
  EXPECT_EQ(NumberText(-5), "-5");
}

}  // namespace
}  // namespace kovisk::text
