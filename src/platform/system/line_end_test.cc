#include "platform/system/line_end.h"

#include <gtest/gtest.h>

namespace kovisk::platform {
namespace {

TEST(LineEndTest, EveryLineFeedBecomesTheSystemsLineEnd) {
  const std::string end(SystemLineEnd());
  ASSERT_TRUE(end == "\n" || end == "\r\n") << end;
  struct Case {
    std::string text;
    std::string converted;
  } cases[] = {
      {"", ""},
      {"no line end", "no line end"},
      {"one\n", "one" + end},
      {"\n\nthree\nlast", end + end + "three" + end + "last"},
      // A carriage return of the text stays as it is, also before a line feed.
      {"a\rb\r\n", "a\rb\r" + end},
  };
  for (const Case& c : cases) EXPECT_EQ(WithSystemLineEnds(c.text), c.converted) << c.text;
}

}  // namespace
}  // namespace kovisk::platform
