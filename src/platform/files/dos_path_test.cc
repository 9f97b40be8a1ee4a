#include "platform/files/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovisk::platform {
namespace {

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

TEST(DosPathTest, WorksOutDotAndDotDotOnTheTextAlone) {
  struct Case {
    std::string path;
    DosComponents text;
  } cases[] = {
      {"\\GT\\MM\\MM.CNF", {0, {"GT", "MM", "MM.CNF"}, false}},
      {"", {0, {}, false}},
      // ".." takes back the component before it, whatever it names.
      {"\\NOSUCH\\..\\MAIL", {0, {"MAIL"}, false}},
      {"\\GT\\.\\MM\\..\\MM\\MM.CNF", {0, {"GT", "MM", "MM.CNF"}, false}},
      // Past the first component it climbs; a caller on a drive stops at the drive's root.
      {"\\..\\X", {1, {"X"}, false}},
      {"\\A\\..\\..\\B", {1, {"B"}, false}},
      {"..\\..\\SUB/../X.TXT", {2, {"X.TXT"}, false}},
      {"GT/../../MAIL/", {1, {"MAIL"}, false}},
      // A text that ends in "." or ".." names a directory.
      {".", {0, {}, true}},
      {"\\GT\\..", {0, {}, true}},
      {"GT\\NETMAIL\\.\\", {0, {"GT", "NETMAIL"}, true}},
      {"..", {1, {}, true}},
      {".\\LOCAL.DAT", {0, {"LOCAL.DAT"}, false}},
      // Only "." and ".." themselves are special.
      {"...\\.X\\X.", {0, {"...", ".X", "X."}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosComponents text = NormalizeDosPath(c.path);
    EXPECT_EQ(text.climbs, c.text.climbs);
    EXPECT_EQ(text.components, c.text.components);
    EXPECT_EQ(text.names_directory, c.text.names_directory);
  }
}

}  // namespace
}  // namespace kovisk::platform
