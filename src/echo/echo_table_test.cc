/*
 * Checks the path of an echo from a routing file line to the sorted table: building one entry,
 * loading the distribution section, then sorting it. Expected entries are written short and padded
 * to full length, because entries are compared as whole strings. Loading and sorting each write a
 * part of one console line, which the last test joins by running both on the same console. Files,
 * terminal and clock are test doubles, so exact text and elapsed seconds can be compared.
 */
#include "echo/echo_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "platform/system/clock.h"
#include "testing/capturing_output.h"
#include "testing/fixed_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::echo {
namespace {

// The resize cuts as well as pads, so the result has 55 bytes whatever the length of the text.
std::string Padded(std::string_view text) {
  std::string entry(text);
  entry.resize(kEchoEntryLength, ' ');
  return entry;
}

using test_support::Lines;

TEST(MakeEchoEntryTest, KeepsTheTextUpToTheArrowAndFromTheCommaAfterIt) {
  // Positions count from 1 and 0 means not found. In "E01,001 ->370/12, Chat" the arrow is at 9,
  // so the first 10 characters are kept and the comma search starts at 10, past the comma at 4,
  // and finds the one at 17. Without an arrow the same sums keep 1 character and search from 1,
  // which turns "E01/001 LOCAL, Chat" into "E., Chat".
  struct Case {
    const char* line;
    const char* entry;
  } cases[] = {
      {"E01/001 ->370/12 370/20, General chat", "E01/001 ->., General chat"},
      {"E01/001 ->370/12", "E01/001 ->."},              // no comma after the arrow
      {"E01,001 ->370/12", "E01,001 ->."},              // a comma before it is not used
      {"E01,001 ->370/12, Chat", "E01,001 ->., Chat"},  // only the one after it
      {"E01/001 ->,Chat", "E01/001 ->.,Chat"},          // a comma right after ">"
      {"E01/001 A->B->C, Chat", "E01/001 A->., Chat"},  // the first arrow counts
      {"E01/001 LOCAL, Chat", "E., Chat"},              // no arrow: first character only
      {"E01/001 LOCAL", "E."},
      {"", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeEchoEntry(c.line), Padded(c.entry)) << '"' << c.line << '"';
  }
}

TEST(MakeEchoEntryTest, CutsALongEntryTo55Characters) {
  std::string description(80, 'x');
  // "E01/001 ->., " takes 13 of the 55 characters, so 42 of the 80 letters remain.
  EXPECT_EQ(MakeEchoEntry("E01/001 ->370/12, " + description),
            "E01/001 ->., " + description.substr(0, kEchoEntryLength - 13));
}

class EchoTableTest : public ::testing::Test {
 protected:
  EchoTableTest() {
    // The loader joins directory and file name without adding a separator, so the directory must
    // end in a backslash.
    settings_.home_directory = "C:\\GT\\";
    settings_.routing_file_name = "ROUTING.BBS";
  }

  // Puts the text in place of any routing file from an earlier call, so one test can load several
  // files in turn.
  std::vector<EchoEntry> Load(std::string routing_file) {
    fs_.AddFile("C:\\GT\\ROUTING.BBS", std::move(routing_file));
    return LoadEchoTable(fs_, console_, settings_);
  }

  // The code of the failure that loading `routing_file` ends with, 0 when none.
  int LoadFailure(std::string routing_file) {
    const test_support::CaughtFailure failure =
        test_support::FailureOf([&] { Load(std::move(routing_file)); });
    // A load that succeeds has no operation to compare, so the name is checked only after a
    // failure.
    if (failure.code != 0) {
      EXPECT_EQ(failure.operation, "LoadEchoTable");
    }
    return failure.code;
  }

  test_support::MemoryFileSystem fs_;
  test_support::CapturingTerminal terminal_;
  platform::Console console_{terminal_, platform::Colours::kOff};
  host::HostSettings settings_;
};

TEST_F(EchoTableTest, ReadsTheDistributionSectionInFileOrder) {
  std::vector<EchoEntry> echoes = Load(Lines({
      "; routing for 370/12",
      "E09/009 ->370/99, Not in the section",
      "  message distribution (echoes we send on)",
      "E02/002 ->370/12, Second",
      "    e01/001 ->370/20 370/21, General Chat",  // indented, lower case
      "e03/003 Abc->370/5, Mixed Case",             // only ten characters upper-cased
      "   ",                                        // empty once its blanks are removed
      "E04/004 ->370/12",
      "END",
      "E05/005 ->370/12, After the section",
      "BAG CONSOLIDATION",
      "370/005 F",
  }));
  // The echo in front of the header and the one after END are left out. The blank line is not
  // skipped: it becomes an entry of "." alone and counts as one of the five. In "e03/003 Abc" the
  // tenth character is the "b", so the "c" keeps its case.
  EXPECT_EQ(echoes, (std::vector<EchoEntry>{
                        Padded("E02/002 ->., Second"),
                        Padded("E01/001 ->., General Chat"),
                        Padded("E03/003 ABc->., Mixed Case"),
                        Padded("."),
                        Padded("E04/004 ->."),
                    }));
  // There is no line end yet, because SortEchoTable completes the line.
  EXPECT_EQ(terminal_.text(), "  ECHOES  = 5");
}

TEST_F(EchoTableTest, FindsTheHeaderInAnyCaseIndentedOrFollowedByText) {
  for (const char* header : {"MESSAGE DISTRIBUTION", "Message Distribution",
                             "   mEsSaGe DiStRiBuTiOn", "MESSAGE DISTRIBUTIONS:"}) {
    // The first 20 characters after the leading blanks decide, so the line "MESSAGE" is passed
    // over and "MESSAGE DISTRIBUTIONS:" is accepted.
    EXPECT_EQ(Load(Lines({"MESSAGE", header, "E01/001 ->370/12, Chat", "END"})),
              std::vector<EchoEntry>{Padded("E01/001 ->., Chat")})
        << header;
  }
}

TEST_F(EchoTableTest, AnyLineBeginningWithEndClosesTheSection) {
  // Only the first three characters are compared, after upper-casing, so "endless echoes" closes
  // the section as well. A count of 1 shows that the echo behind the closing line was not read.
  for (const char* closing : {"END", "end", "   End", "ENDING", "endless echoes"}) {
    EXPECT_EQ(Load(Lines({"MESSAGE DISTRIBUTION", "E01/001 ->370/12, Chat", closing,
                          "E02/002 ->370/12, Not an echo", "END"}))
                  .size(),
              1u)
        << closing;
  }
  // The first three characters here are "EN ", so the line is an echo and the section goes on to
  // the real END.
  EXPECT_EQ(Load(Lines({"MESSAGE DISTRIBUTION", "EN D ->370/12, Chat", "END"})).size(), 1u);
}

TEST_F(EchoTableTest, AHeaderDirectlyFollowedByTheClosingLineGivesNoEchoes) {
  EXPECT_TRUE(Load(Lines({"MESSAGE DISTRIBUTION", "END"})).empty());
  EXPECT_EQ(terminal_.text(), "  ECHOES  = 0");
}

TEST_F(EchoTableTest, FailsWithoutTheFileTheHeaderOrTheClosingLine) {
  // The two blanks keep this line from matching the header, so the search runs off the end of the
  // file.
  EXPECT_EQ(LoadFailure(Lines({"MESSAGE  DISTRIBUTION", "E01/001 ->370/12, Chat", "END"})), 62);
  EXPECT_EQ(LoadFailure(Lines({"MESSAGE DISTRIBUTION", "E01/001 ->370/12, Chat"})), 62);
  EXPECT_EQ(LoadFailure(""), 62);
  // The count is written only after the closing line is found, so a failed load leaves no half
  // line on the console.
  EXPECT_EQ(terminal_.text(), "");

  // The earlier cases left a routing file behind. The loader is then called directly, since Load
  // would add the file again.
  fs_.Delete("C:\\GT\\ROUTING.BBS");
  const test_support::CaughtFailure failure =
      test_support::FailureOf([&] { LoadEchoTable(fs_, console_, settings_); });
  EXPECT_EQ(failure.code, 53);
  EXPECT_EQ(failure.operation, "LoadEchoTable");
}

class SortEchoTableTest : public ::testing::Test {
 protected:
  void Sort(std::vector<EchoEntry>& echoes) { SortEchoTable(echoes, console_, clock_); }

  test_support::CapturingTerminal terminal_;
  platform::Console console_{terminal_, platform::Colours::kOff};
  test_support::FixedClock clock_;
};

TEST_F(SortEchoTableTest, OrdersWholeEntriesByUnsignedByteValue) {
  // Kept apart from the text that follows, since a hexadecimal escape would take the digits "01"
  // as part of itself.
  const std::string kHighByte = "\x84";  // CP437 small a with diaeresis
  std::vector<EchoEntry> echoes = {
      Padded(kHighByte + "01/001 ->., High byte"),
      Padded("e01/001 ->., Small"),
      Padded("E01/001 ->., Zulu"),
      Padded("101/001 ->., Digit"),
      Padded("E01/001 ->., Alpha"),
      Padded("E01/001 ->."),
  };
  Sort(echoes);
  // Bytes are compared as unsigned values; as a signed char, 0x84 would be negative and its entry
  // would come first.
  EXPECT_EQ(echoes, (std::vector<EchoEntry>{
                        Padded("101/001 ->., Digit"),
                        Padded("E01/001 ->."),  // the blank sorts before ","
                        Padded("E01/001 ->., Alpha"),
                        Padded("E01/001 ->., Zulu"),
                        Padded("e01/001 ->., Small"),
                        Padded(kHighByte + "01/001 ->., High byte"),
                    }));
  EXPECT_EQ(terminal_.text(), " --SORTED-- (0 secs.)\n");
}

TEST_F(SortEchoTableTest, SortsTablesOfNoneOneAndTwoEchoes) {
  const EchoEntry a = Padded("E01/001 ->."), b = Padded("E02/002 ->.");
  struct Case {
    std::vector<EchoEntry> in, out;
  } cases[] = {{{}, {}}, {{b}, {b}}, {{a, b}, {a, b}}, {{b, a}, {a, b}}, {{a, a}, {a, a}}};
  // Sort works in place, so the case is not const. The pair of equal entries matters: a pass is
  // repeated while it exchanges something, so exchanging equals would never end.
  for (Case& c : cases) {
    Sort(c.in);
    EXPECT_EQ(c.in, c.out) << c.in.size() << " echoes";
  }
  std::string lines;
  // Tables too short to sort still complete the console line, so all five cases write one.
  for (int i = 0; i < 5; ++i) lines += " --SORTED-- (0 secs.)\n";
  EXPECT_EQ(terminal_.text(), lines);
}

TEST_F(SortEchoTableTest, AgreesWithStdSortOnALargeRandomTable) {
  // The fixed seed repeats the same table on each run with a given standard library. The 3000
  // entries take the gap from 1500 through odd values such as 375 and 187 down to 1.
  std::mt19937 random(370);
  const std::string alphabet = "019AEZaez,. ->\x84\xE1";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<size_t> length(0, kEchoEntryLength);
  std::vector<EchoEntry> echoes;
  for (int i = 0; i < 1500; ++i) {
    std::string text;
    for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    // Three characters out of 16 allow 4096 texts, so among 1500 draws repeats are all but
    // certain.
    echoes.push_back(Padded(text.substr(0, 3)));  // short prefixes give equal entries too
    echoes.push_back(Padded(text));
  }
  std::vector<EchoEntry> expected = echoes;
  // Spells out the unsigned byte order instead of relying on the string comparison that the sort
  // itself uses. Equal entries are identical strings, so their relative order cannot show.
  std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  });
  Sort(echoes);
  EXPECT_EQ(echoes, expected);
}

TEST_F(SortEchoTableTest, ShowsTheWholeSecondsTheSortTook) {
  struct Case {
    double step;
    const char* line;
  } cases[] = {{0.99, " --SORTED-- (0 secs.)\n"},
               {2.7, " --SORTED-- (2 secs.)\n"},
               {61, " --SORTED-- (61 secs.)\n"}};
  for (const Case& c : cases) {
    test_support::CapturingTerminal terminal;
    platform::Console console(terminal, platform::Colours::kOff);
    test_support::FixedClock clock;
    // The sort reads the clock once before and once after its passes, so the step is the whole
    // time shown. The difference is rounded down, not to the nearest: 2.7 gives 2.
    clock.SetElapsedStep(c.step);
    std::vector<EchoEntry> echoes = {Padded("B"), Padded("A"), Padded("C")};
    SortEchoTable(echoes, console, clock);
    EXPECT_EQ(terminal.text(), c.line) << c.step;
  }
}

TEST_F(EchoTableTest, LoadAndSortWriteOneConsoleLine) {
  std::vector<EchoEntry> echoes =
      Load(Lines({"MESSAGE DISTRIBUTION", "E02/002 ->370/12, B", "E01/001 ->370/12, A", "END"}));
  test_support::FixedClock clock;
  SortEchoTable(echoes, console_, clock);
  // Both calls must share one console, with nothing written in between, for the two parts to form
  // this line.
  EXPECT_EQ(terminal_.text(), "  ECHOES  = 2 --SORTED-- (0 secs.)\n");
  EXPECT_EQ(echoes.front(), Padded("E01/001 ->., A"));
}

}  // namespace
}  // namespace kovisk::echo
