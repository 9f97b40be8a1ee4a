/*
 * Checks the folding and the splitting of DOS path texts, edge cases included.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovisk::platform {
namespace {

TEST(DosPathTest, UpperCasesOnlyTheAsciiLetters) {
  // The four signs are the direct neighbours of the letter ranges in ASCII, so a bound off by one
  // would show here.
  EXPECT_EQ(ToUpperAscii("az@[`{AZ"), "AZ@[`{AZ");
  EXPECT_EQ(ToUpperAscii(""), "");
}

TEST(DosPathTest, SplitsAtBothSeparatorsDroppingEmptyComponents) {
  struct Case {
    std::string path;
    std::vector<std::string_view> components;
  } cases[] = {
      {"", {}},
      {"\\", {}},
      {"GTMSGS\\00300.MSG", {"GTMSGS", "00300.MSG"}},
      {"\\GT\\\\MM/", {"GT", "MM"}},
      {"//a/./..\\b", {"a", ".", "..", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SplitDosPath(c.path), c.components);
  }
}

}  // namespace
}  // namespace kovisk::platform
