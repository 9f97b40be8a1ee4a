/*
 * Checks BagConsolidationSection against files held in memory: what counts as a header and a node
 * line, one read shared by several checks, a random comparison with a plain line-by-line search,
 * and a missing file. The fixture's Check makes a new section for each call, while the tests of
 * the kept lines ask one section repeatedly. The difference matters because a section that has
 * read its file does not look at it again.
 */
#include "echo/bag_consolidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/errors/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::echo {
namespace {

class BagConsolidationTest : public ::testing::Test {
 protected:
  BagConsolidationTest() {
    // The section joins the two settings without a separator, so the home directory must end in a
    // backslash to give C:\GT\ROUTING.BBS.
    settings_.home_directory = "C:\\GT\\";
    settings_.routing_file_name = "ROUTING.BBS";
  }

  BagConsolidation Check(std::string_view address) {
    return BagConsolidationSection(fs_, settings_).Check(address);
  }

  test_support::MemoryFileSystem fs_;
  host::HostSettings settings_;
};

// A section without the bag header. Placed below that header, its END line must not stop the
// search for a node line.
const char kDistribution[] =
    "MESSAGE DISTRIBUTION\r\n"
    "E01/001 ->370/5, Fidonet chat\r\n"
    "END\r\n";

// In "longer address first", the 1 after 370/005 rules out 370/0051 and its F; the comma in the
// next line ends the address, so the answer is consolidated without F.
TEST_F(BagConsolidationTest, FindsTheRequesterLineBelowTheHeader) {
  struct Case {
    const char* name;
    std::string file;
    bool consolidated;
    bool f_flag;
  } cases[] = {
      {"no header", std::string(kDistribution) + "370/005 F\r\n", false, false},
      {"empty file", "", false, false},
      {"header as last line", std::string(kDistribution) + "BAG CONSOLIDATION", false, false},
      {"header in lower case", "Bag Consolidation\r\n370/005 F\r\n", false, false},
      {"node line before the header", "370/005 F\r\nBAG CONSOLIDATION\r\n", false, false},
      {"no node line", "BAG CONSOLIDATION\r\n370/004 F\r\n370/006\r\n", false, false},
      {"indented header and node line", "  BAG CONSOLIDATION\r\n   370/005 Hub\r\n", true, false},
      {"text after the header", "BAG CONSOLIDATION: nodes\r\n370/005\r\n", true, false},
      {"node line in a later section",
       "BAG CONSOLIDATION\r\n370/001\r\nEND\r\n" + std::string(kDistribution) + "370/005 F\r\n",
       true, true},
      {"node line as the last line", "BAG CONSOLIDATION\r\n370/001 F\r\n370/005 f", true, true},
      {"f inside a word", "BAG CONSOLIDATION\r\n370/005 via the offsite hub\r\n", true, true},
      {"longer address first", "BAG CONSOLIDATION\r\n370/0051 F\r\n370/005,Hub\r\n", true, false},
      {"only the first node line counts", "BAG CONSOLIDATION\r\n370/005\r\n370/005 F\r\n", true,
       false},
  };
  for (const Case& c : cases) {
    fs_.AddFile("C:\\GT\\ROUTING.BBS", c.file);
    BagConsolidation result = Check("370/005");
    EXPECT_EQ(result.consolidated, c.consolidated) << c.name;
    EXPECT_EQ(result.f_flag, c.f_flag) << c.name;
  }
}

TEST_F(BagConsolidationTest, OneSectionAnswersEveryRequesterFromOneRead) {
  fs_.AddFile("C:\\GT\\ROUTING.BBS", "BAG CONSOLIDATION\r\n370/005 F\r\n370/006 Hub\r\n");
  test_support::FaultyFileSystem counting(fs_);
  BagConsolidationSection section(counting, settings_);
  // Building the section opens nothing; the first Check does.
  EXPECT_EQ(counting.Count(test_support::FileCall::kOpenForReading), 0);
  EXPECT_TRUE(section.Check("370/005").f_flag);

  BagConsolidation second = section.Check("370/006");
  EXPECT_TRUE(second.consolidated);
  EXPECT_FALSE(second.f_flag);

  BagConsolidation third = section.Check("370/007");
  EXPECT_FALSE(third.consolidated);
  EXPECT_FALSE(third.f_flag);

  EXPECT_TRUE(section.Check("370/005").f_flag);
  // Four checks, one of them for a node that has no line, share a single open.
  EXPECT_EQ(counting.Count(test_support::FileCall::kOpenForReading), 1);
}

// One section answers many requesters as the first node line below the header does, read
// line by line: lines in any order, longer addresses, indented lines, repeated addresses.
TEST_F(BagConsolidationTest, ASectionAnswersAsTheFirstNodeLineBelowTheHeader) {
  // The fixed seed gives the same files on a repeated run, so a failure can be reproduced.
  std::mt19937 random(7);
  auto pick = [&](std::vector<std::string> choices) {
    return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
  };
  // Several of these begin with one another, which brings out the rule on the next character: the
  // line "370/5 F" answers for "370", since a slash follows, but not for "37", since a 0 follows.
  const std::vector<std::string> addresses = {"370/5",  "370/50", "370/505", "37",    "370",
                                              "1:37/5", "370/",   "3",       "370/5 "};
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> lines;
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) {
      lines.push_back(pick({"", " ", "  "}) + pick(addresses) + pick({"", "1", " F", ",hub", "f"}));
    }
    std::string file = "BAG CONSOLIDATION\r\n";
    for (const std::string& line : lines) file += line + "\r\n";
    fs_.AddFile("C:\\GT\\ROUTING.BBS", file);
    BagConsolidationSection section(fs_, settings_);
    for (const std::string& address : addresses) {
      // The expected answer comes from a scan in file order that stops at the first match. It
      // shows whether the sorted lookup in Check still picks the earliest line in the file and not
      // the first in sort order.
      BagConsolidation expected;
      for (const std::string& line : lines) {
        std::string_view trimmed(line);
        trimmed.remove_prefix(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
        if (trimmed.starts_with(address) &&
            (trimmed.size() == address.size() || !std::isdigit(trimmed[address.size()]))) {
          expected.consolidated = true;
          expected.f_flag = line.find_first_of("Ff") != std::string::npos;
          break;
        }
      }
      BagConsolidation result = section.Check(address);
      EXPECT_EQ(result.consolidated, expected.consolidated) << file << address;
      EXPECT_EQ(result.f_flag, expected.f_flag) << file << address;
    }
  }
}

TEST_F(BagConsolidationTest, AMissingRoutingFileFailsWithFileNotFound) {
  // The directory exists, so only the file itself is missing.
  fs_.AddDirectory("C:\\GT");
  const test_support::CaughtFailure failure = test_support::FailureOf([&] { Check("370/005"); });
  EXPECT_EQ(failure.code, 53);
  EXPECT_EQ(failure.operation, "CheckBagConsolidation");

  // A section fails for every check while the file is missing, as a fresh read does.
  BagConsolidationSection section(fs_, settings_);
  EXPECT_EQ(test_support::CodeOf([&] { section.Check("370/005"); }), 53);
  // The failed read left no lines behind. Had it kept an empty list, this second check would
  // answer "not consolidated" instead of failing.
  EXPECT_EQ(test_support::CodeOf([&] { section.Check("370/005"); }), 53);
}

}  // namespace
}  // namespace kovisk::echo
