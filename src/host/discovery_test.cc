/*
 * Runs each discovery step on its own against an environment and a file system held in memory.
 * Small helpers write one host file with the given contents below kHome and return what the step
 * finds there. The cases concentrate on blanks, letter case, missing entries and last lines
 * without a line end.
 */
#include "host/discovery.h"

#include <gtest/gtest.h>

#include "platform/errors/failure.h"
#include "testing/map_environment.h"
#include "testing/memory_file_system.h"

namespace kovisk::host {
namespace {

// The closing backslash matters: the netmail and schedule readers append their file names directly
// to this text.
constexpr std::string_view kHome = "C:\\GT\\";

TEST(CommandLineTest, JoinsSkipsLeadingBlanksAndCapitalizes) {
  // "15 " and "1 5" show that a text which is not exactly a version becomes the routing file name.
  // The byte 0x84 stays as it is while the "x" after it is made a capital.
  struct Case {
    std::vector<std::string> arguments;
    const char* text;
    const char* routing;
  } cases[] = {
      {{}, "", "ROUTING.BBS"},          {{"myroute.bbs"}, "MYROUTE.BBS", "MYROUTE.BBS"},
      {{"15 "}, "15 ", "15 "},          {{"  16"}, "16", "ROUTING.BBS"},
      {{"15"}, "15", "ROUTING.BBS"},    {{"1", "5"}, "1 5", "1 5"},
      {{"a", "b c"}, "A B C", "A B C"}, {{"\x84x"}, "\x84X", "\x84X"},
  };
  for (const Case& c : cases) {
    std::string words;
    // The brackets keep the argument borders visible in a failure message: "1" and "5" show as
    // [1][5], "1 5" as [1 5].
    for (const std::string& argument : c.arguments) words += "[" + argument + "]";
    SCOPED_TRACE("arguments " + words);
    EXPECT_EQ(CommandLineText(c.arguments), c.text);
    EXPECT_EQ(RoutingFileName(CommandLineText(c.arguments)), c.routing);
  }
}

TEST(HomeDirectoryTest, AppendsBackslash) {
  test_support::MapEnvironment environment;
  EXPECT_FALSE(FindHomeDirectory(environment));
  // A variable that is set but empty counts the same as one that is missing.
  environment.Set("GTPATH", "");
  EXPECT_FALSE(FindHomeDirectory(environment));
  environment.Set("GTPATH", "C:\\GT");
  EXPECT_EQ(FindHomeDirectory(environment), "C:\\GT\\");
  environment.Set("GTPATH", "c:\\gt\\");
  EXPECT_EQ(FindHomeDirectory(environment), "c:\\gt\\");
  environment.Set("gtpath", "x");
  environment.Set("GTPATH", "/srv/gt");
  // The added separator is a backslash even when the path is written with forward slashes.
  EXPECT_EQ(FindHomeDirectory(environment), "/srv/gt\\");
}

std::optional<std::string> VersionOf(const std::string& contents) {
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\MM\\MM.CNF", contents);
  return ReadVersionText(fs, kHome);
}

TEST(VersionTest, FindsTheFirstGcLine) {
  EXPECT_EQ(VersionOf("x=1\r\ngc=16\r\ngc=15\r\n"), "16");
  EXPECT_EQ(VersionOf("GC=15 more words\r\n"), "15");
  EXPECT_EQ(VersionOf("a\r\ngc=16"), "16");
  // A value of one character or none still ends the search and is returned as it stands; only
  // ParseHostVersion turns it down.
  EXPECT_EQ(VersionOf("gc=1\r\n"), "1");
  EXPECT_EQ(VersionOf("gc=\r\n"), "");
  // Leading blanks are not skipped, so this line does not begin with "gc=".
  EXPECT_EQ(VersionOf("  gc=16\r\n"), std::nullopt);
  EXPECT_EQ(VersionOf(""), std::nullopt);
  EXPECT_EQ(ParseHostVersion("15"), HostVersion::k15);
  EXPECT_EQ(ParseHostVersion("16"), HostVersion::k16);
  EXPECT_EQ(ParseHostVersion("1"), std::nullopt);
  EXPECT_EQ(ParseHostVersion("15 "), std::nullopt);
}

TEST(VersionTest, MissingFileFails) {
  test_support::MemoryFileSystem fs;
  // With the directory present, only the file is missing. That throws, whereas a file without a
  // "gc=" line gives nothing.
  fs.AddDirectory("C:\\GT\\MM");
  EXPECT_THROW(ReadVersionText(fs, kHome), platform::Failure);
}

std::optional<std::string> NetmailOf(const std::string& contents) {
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\GTMDIR.BBS", contents);
  return FindNetmailDirectory(fs, kHome);
}

TEST(NetmailDirectoryTest, TakesTheFirstTildeEntry) {
  struct Case {
    const char* contents;
    std::optional<std::string> netmail;
  } cases[] = {
      {"1 ~D:\\NET\\ Netmail\r\n", "D:\\NET\\"},
      {"1   ~D:\\NET Netmail\r\n", "D:\\NET\\"},
      {"1 ~ Netmail\r\n", "\\"},
      {"~D:\\NET\\ x\r\n", std::nullopt},
      {"~D:\\NET\\\r\n", "D:\\NET\\"},
      {"1 D:\\ECHO\\ Echo\r\n2 ~e:\\Mail\\ Net\r\n3 ~F:\\ Other\r\n", "e:\\Mail\\"},
      {"1 x\r\n2 ~C:\\NM", "C:\\NM\\"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NetmailOf(c.contents), c.netmail) << c.contents;
}

TEST(ScheduleTest, FindsTheFirstNetAndNodeInEitherOrderAndCase) {
  struct Case {
    const char* contents;
    std::optional<std::string> net;
    std::optional<std::string> node;
    // These defaults let a row without a differing later address leave both fields out.
    std::string other_line = "";
    int other_line_number = 0;
  } cases[] = {
      {"x=1\r\nnode=12\r\n net=9\r\nnet=370 \r\nNET=1\r\nNODE=2\r\n", "370 ", "12", "NET=1", 5},
      {"NET=370\r\nNODE=12", "370", "12"},
      // The same address again is no other one.
      {"NET=370\r\nNODE=12\r\nEVENT=2\r\nnet=370\r\nNODE=12\r\nNODE=13\r\n", "370", "12", "NODE=13",
       6},
      {"NODE=5", std::nullopt, "5"},
      {"NET=5\r\n", "5", std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    test_support::MemoryFileSystem fs;
    fs.AddFile("C:\\GT\\SCHEDULE.BBS", c.contents);
    const ScheduleAddress address = FindScheduleAddress(fs, kHome);
    EXPECT_EQ(address.net, c.net) << c.contents;
    EXPECT_EQ(address.node, c.node) << c.contents;
    EXPECT_EQ(address.other_line, c.other_line) << c.contents;
    EXPECT_EQ(address.other_line_number, c.other_line_number) << c.contents;
  }
}

TEST(ConsoleBbsNameTest, DropsBlanksAndTrailingDots) {
  EXPECT_EQ(ConsoleBbsName("  Demo BBS...  "), "Demo BBS");
  // Nothing remains once the dots are gone, so the loop must test for empty before it looks at the
  // last character.
  EXPECT_EQ(ConsoleBbsName("..."), "");
  EXPECT_EQ(ConsoleBbsName("A.B"), "A.B");
  // Only the last dot goes: the blank before it stops the loop, and blanks are not trimmed a
  // second time.
  EXPECT_EQ(ConsoleBbsName("A. ."), "A. ");
}

}  // namespace
}  // namespace kovisk::host
