/*
 * Pins down, character for character, the text that WriteReport produces from an echo table, a
 * requester's control records and the two consolidation flags. The fixture supplies an in-memory
 * file system holding a nodelist, the host settings and a fixed clock; its Write method runs
 * ReadConferences, hands the result to WriteReport and returns the body file's text, which the
 * helpers split into lines for comparison. Today is day 2000 in the report tests, so a record of
 * day 1995 shows an Old value of 5. Several tests pick lines by index, so a line added to or
 * removed from the heading block shifts what they look at. FooterTime is tested on its own at the
 * end.
 */
#include "report/composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors/failure.h"
#include "testing/fixed_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::report {
namespace {

using echo::ControlRecord;
using echo::EchoEntry;

// Has to lie in the home directory that the fixture's constructor sets, because host::Nodelist is
// given that directory and not this path.
constexpr char kNodelistPath[] = "C:\\GT\\NODELIST.BBS";
constexpr char kBodyPath[] = "C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG";

using test_support::NodelistFileLine;

// Pads the text with blanks to the fixed entry length, so the tests can write just the meaningful
// start of an entry. A text longer than that length would be cut by the same resize.
EchoEntry Entry(std::string text) {
  text.resize(echo::kEchoEntryLength, ' ');
  return text;
}

// Splits at CR LF and drops the terminators. Two terminators in a row give an empty element, so
// blank lines of the report stay visible: "a", CR LF, CR LF, "b" becomes "a", "", "b". A body that
// ends in CR LF gets no extra empty element at the end.
std::vector<std::string> SplitLines(const std::string& body) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(body.substr(start, end - start));
  }
  if (start != body.size()) lines.push_back(body.substr(start));  // an unfinished last line
  return lines;
}

void ExpectLines(const std::string& body, const std::vector<std::string>& expected) {
  const std::vector<std::string> actual = SplitLines(body);
  // Stops at the shorter of the two lists, so differing lines are reported by number without
  // reading past the end; the size check afterwards catches missing or surplus lines.
  for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
    EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
  }
  EXPECT_EQ(actual.size(), expected.size());
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& part : parts)
    lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Seven lines, so the first conference row is at index 7 of the split body. Tests that index into
// the lines depend on this.
const std::vector<std::string> kHeading = {
    "An Echomail status report for Bob Smith, the Sysop of 123/045:",
    "",
    "Conferences available on 370/12 - The Kov BBS:",
    "===============================================",
    "",
    "Echo     G-Bag  Day   Old   Rating   Description",
    "-------  -----  ----  ----  -------  ----------------------------------------",
};
const std::string kClosingUnderline =
    "-------  -----  ----  -------------------------------------------------------";
const std::string kFooter = "[Report created on 03-05-2024 at 14:07:09 by KOVISK V1.52.]";

class WriteReportTest : public ::testing::Test {
 protected:
  // The 20 hundredths are below 50, so the footer's time stays at 14:07:09 and kFooter can be a
  // constant.
  WriteReportTest() : clock_({2024, 3, 5, 14, 7, 9, 20}) {
    settings_.home_directory = "C:\\GT\\";
    settings_.own_address = "370/12";
    // The BBS names here feed the headings, looked up by own address. The greeting's "Bob Smith"
    // comes from ReportInput instead.
    fs_.AddFile(kNodelistPath, NodelistFileLine("123/045", "Far Away BBS", "Bob Smith") +
                                   NodelistFileLine("370/12", "The Kov BBS", "Ann Sysop") +
                                   NodelistFileLine("1/12", "Tiny BBS", "Tim") +
                                   NodelistFileLine("1234/5678", "Wide Area Net", "Wendy"));
    fs_.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  }

  // Writes the report and returns the body file's text.
  std::string Write(const std::vector<EchoEntry>& echoes, const std::vector<ControlRecord>& bag,
                    echo::BagConsolidation consolidation = {true, false}) {
    // The writer is still open when the return statement reads the file, so the text must have
    // reached the file system by the end of WriteReport and not just when the writer is destroyed.
    text::LineWriter body(fs_.OpenForWriting(kBodyPath));
    const ConferenceList conferences = ReadConferences(echoes);
    // ReportInput keeps references to the bag table and the conference list, so both must outlive
    // the WriteReport call. The last value is today's day number, from which the Old column is
    // counted.
    const ReportInput input{"123/045", "Bob Smith", consolidation, bag, conferences, 2000};
    host::Nodelist nodelist(fs_, settings_.home_directory);
    WriteReport(body, nodelist, settings_, input, clock_);
    return *fs_.Contents(kBodyPath);
  }

  // The G-Bag list: the lines between the G-Bag heading's empty line and the empty line before
  // the consolidation line.
  std::vector<std::string> GBagSection(const std::string& body) {
    std::vector<std::string> lines = SplitLines(body);
    auto heading = std::find(lines.begin(), lines.end(),
                             "Conferences coming to you in a G-Bag from 370/12 - The Kov BBS:");
    // Three lines precede the list (heading, underline, empty line) and four follow it (empty
    // line, consolidation line, empty line, footer). With fewer than seven lines the two iterators
    // below would cross; with exactly seven the list is empty.
    if (heading == lines.end() || lines.end() - heading < 7) return {};
    return std::vector<std::string>(heading + 3, lines.end() - 4);
  }

  // GoogleTest builds a new fixture for each test, so changed settings do not leak into the next
  // one. Within a test, repeated Write calls reuse the same body path.
  test_support::MemoryFileSystem fs_;
  host::HostSettings settings_;
  test_support::FixedClock clock_;
};

// None of these groups is "00" or a number from 1 to 99, so no entry gets a row. The totals line
// then reads 0 listed, 0 in the G-Bag, today's number 2000 and an Old total of 0; the average is
// left out because there is nothing to divide by. The empty bag table also leaves out the whole
// G-Bag list.
TEST_F(WriteReportTest, NoCandidatesGivesTheBareTable) {
  const std::vector<EchoEntry> echoes = {
      Entry("E0A/001 ->.,Zero and a letter"), Entry("EAB/002 ->.,Two letters"),
      Entry("E  /003 ->.,Two blanks"), Entry("E-5/004 ->.,Negative")};
  ExpectLines(Write(echoes, {}, {false, false}),
              Join({kHeading,
                    {kClosingUnderline, "  0        0    2000    0", "",
                     "    -You are *NOT* set up for Bag Consolidation.", "", kFooter}}));
}

// The second consolidation flag brings back the private echo, marked {Pvt}, and raises the listed
// count from 2 to 3. Group 99 stays hidden in both runs because no record matches it.
TEST_F(WriteReportTest, RequesterWithoutControlRecordsHides99AndPrivateWithoutTheFFlag) {
  const std::vector<EchoEntry> echoes = {
      Entry("E00/001 ->.,Zero group"), Entry("E05/002 ->.,;Private echo"),
      Entry("E05/003 ->.,Public echo"), Entry("E99/001 ->.,Backbone only")};
  const std::string zero_group = "E00/001                              Zero group";
  const std::string public_echo = "E05/003                              Public echo";

  ExpectLines(Write(echoes, {}, {true, false}),
              Join({kHeading,
                    {zero_group, public_echo, kClosingUnderline, "  2        0    2000    0", "",
                     "    -You *ARE* set up for Bag Consolidation.", "", kFooter}}));
  ExpectLines(Write(echoes, {}, {true, true}),
              Join({kHeading,
                    {zero_group, "E05/002                              {Pvt} Private echo",
                     public_echo, kClosingUnderline, "  3        0    2000    0", "",
                     "    -You *ARE* set up for Bag Consolidation.", "", kFooter}}));
}

TEST_F(WriteReportTest, WholeReportWithAGBag) {
  const std::vector<EchoEntry> echoes = {
      Entry("E01/001 ->.,Fido_Net chat"),
      Entry("E01/002 ->."),
      Entry("E02/010 ->.,;Secret stuff (sysops only)"),
      Entry("E03/001 ->.,Pascal (moderated)"),
      Entry("E03/002 ->.,;Hidden"),
      Entry("E03/003 ->.,Abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG"),
      Entry("E03/004 ->.,Odd remark)"),
      Entry("E04/004 ->.,;Private_pvt"),
      Entry("E05/001 ->."),
      Entry("E99/001 ->.,Net admin"),
      Entry("E99/002 ->.,Net other"),
  };
  // Seven entries that all print; E02/010 twice, the later day counts; E06/006 lists no echo.
  const std::vector<ControlRecord> bag = {
      {123, 45, 1, 1, 1995},  {123, 45, 1, 2, 0},    {123, 45, 2, 10, 1990}, {123, 45, 2, 10, 1999},
      {123, 45, 99, 1, 2000}, {123, 45, 4, 4, 2003}, {123, 45, 6, 6, 1000},
  };
  ExpectLines(
      Write(echoes, bag),
      Join({kHeading,
            {
                "E01/001   Yes   1995     5   SLOW    Fido Net chat",
                "E01/002   Yes      0        UnRec'd  ",
                "E02/010   Yes   1999     1   GOOD    {Pvt/Scr} Secret stuff ",
                "E03/001                              {Scr} Pascal ",
                "E03/003                              Abcdefghijklmnopqrstuvwxyz0123456789ABC",
                "E03/004                              Odd remark)",
                "E04/004   Yes   2003    -3  FUTURE   {Pvt} Private pvt",
                "E05/001                              ",
                "E99/001   Yes   2000     0  PERFECT  Net admin",
                kClosingUnderline,
                "  9        6    2000    3   (Average is 0 days.)",
                "",
                "",
                "Conferences coming to you in a G-Bag from 370/12 - The Kov BBS:",
                "================================================================",
                "",
                "E01/001, 1995  E01/002, 0000  E02/010, 1990  ",
                "E02/010, 1999  E99/001, 2000  E04/004, 2003  E06/006, 1000  ",
                "",
                "    -You *ARE* set up for Bag Consolidation.",
                "",
                kFooter,
            }}));
}

// A record matches a conference when its group and number equal the tag's numeric values,
// whatever the record's place in the table: "1.5" and "40 " are numbers of a tag too, and a
// negative number is a record's 16-bit field as it stands.
TEST_F(WriteReportTest, RecordsMatchTheTagsNumericValuesInAnyOrder) {
  const std::vector<EchoEntry> echoes = {
      Entry("E02/001 ->.,Two one"), Entry("E01/1.5 ->.,Fraction"),
      Entry("E01/40  ->.,Forty"),   Entry("E01/-12 ->.,Minus twelve"),
      Entry("E01/001 ->.,One one"), Entry("E01/002 ->.,One two")};
  // Day 9999 leaves E01/002 with a plain row and out of the count. Number 244 is what -12 would be
  // in eight bits, so it must not match E01/-12. The remaining six records match, and their shown
  // days give 5 + 2 + 3 + 0 = 10, so the average 10 / 6 rounds to 2.
  const std::vector<ControlRecord> bag = {
      {123, 45, 2, 1, 1990},   {123, 45, 1, 1, 1999},   {123, 45, 2, 1, 1995},
      {123, 45, 1, 2, 9999},   {123, 45, 1, 1, 2000},   {123, 45, 1, 40, 1998},
      {123, 45, 1, -12, 1997}, {123, 45, 1, 244, 1996},
  };
  const std::vector<std::string> lines = SplitLines(Write(echoes, bag));
  ASSERT_GT(lines.size(), 15u);
  // Stands for the blank G-Bag, Day, Old and Rating columns between the seven-character tag and
  // the description, which starts at offset 37.
  const std::string blank(30, ' ');
  // Takes indices 7 to 14: the six rows, the closing underline and the totals line.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 15),
            (std::vector<std::string>{
                "E02/001   Yes   1995     5   SLOW    Two one",
                "E01/1.5" + blank + "Fraction",
                "E01/40    Yes   1998     2    OK     Forty",
                "E01/-12   Yes   1997     3    OK     Minus twelve",
                "E01/001   Yes   2000     0  PERFECT  One one",
                "E01/002" + blank + "One two",
                kClosingUnderline,
                "  6        6    2000    10   (Average is 2 days.)",
            }));
}

TEST_F(WriteReportTest, DescriptionsAreCutToTheColumnsThirtyNineCharacters) {
  const std::string letters = "Abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";
  // The lengths 38, 39 and 40 sit on both sides of the limit. In the last entry the six characters
  // of "{Pvt} " leave room for 33 of the 34 letters; the F flag passed below is what makes that
  // private entry appear at all.
  const std::vector<EchoEntry> echoes = {
      Entry("E03/001 ->.," + letters.substr(0, 38)),
      Entry("E03/002 ->.," + letters.substr(0, 39)),
      Entry("E03/003 ->.," + letters.substr(0, 40)),
      // The mark counts: 6 + 34 characters are 40.
      Entry("E03/004 ->.,;" + letters.substr(0, 34)),
  };
  const std::string blank(30, ' ');
  ExpectLines(
      Write(echoes, {}, {true, true}),
      Join({kHeading,
            {"E03/001" + blank + letters.substr(0, 38), "E03/002" + blank + letters.substr(0, 39),
             "E03/003" + blank + letters.substr(0, 39),
             "E03/004" + blank + "{Pvt} " + letters.substr(0, 33), kClosingUnderline,
             "  4        0    2000    0", "", "    -You *ARE* set up for Bag Consolidation.", "",
             kFooter}}));
}

TEST_F(WriteReportTest, AverageRoundsHalvesToEven) {
  // Both records share one day and count as 2, but the Old total takes that conference once. Day
  // 1995 gives 5 / 2 = 2.5, rounded to 2; 1993 gives 3.5, rounded to 4; 2005 gives -2.5, rounded
  // to -2.
  struct Case {
    int16_t day;  // today is 2000; two entries for the one conference, so the count is 2
    const char* totals;
  } cases[] = {
      {1995, "  1        2    2000    5   (Average is 2 days.)"},
      {1993, "  1        2    2000    7   (Average is 4 days.)"},
      {2005, "  1        2    2000    -5   (Average is -2 days.)"},
  };
  for (const Case& c : cases) {
    const std::vector<ControlRecord> bag = {{123, 45, 1, 1, c.day}, {123, 45, 1, 1, c.day}};
    const std::vector<std::string> lines = SplitLines(Write({Entry("E01/001 ->.,X")}, bag));
    ASSERT_GT(lines.size(), 9u);
    // With a single conference the row is at index 7, the underline at 8 and the totals line at 9.
    EXPECT_EQ(lines[9], c.totals) << "day " << c.day;
  }
}

TEST_F(WriteReportTest, GBagListBreaksLinesByTheCounterFromTheTableSize) {
  // Numbers the records from 1 in order, skipped ones included, so the expected text shows which
  // records were left out. Day 9999 marks a dayless record.
  auto records = [](std::initializer_list<int16_t> days) {
    std::vector<ControlRecord> bag;
    int16_t number = 1;
    for (int16_t day : days) bag.push_back({123, 45, 7, number++, day});
    return bag;
  };
  // The expected lists fit a counter that starts at the table size, goes up by one per listed
  // entry and ends the line at multiples of five. Four records with two dayless start at 4, so the
  // first listed entry already reaches 5 and breaks the line. Three dayless ones stop at 3 and
  // still get a line end, hence one empty line; five dayless ones stand at 5 and get none. The
  // last case fills the group, number and day fields exactly, minus signs included.
  struct Case {
    const char* name;
    std::vector<ControlRecord> bag;
    std::vector<std::string> list;
  } cases[] = {
      {"five",
       records({1, 2, 3, 4, 5}),
       {"E07/001, 0001  E07/002, 0002  E07/003, 0003  E07/004, 0004  E07/005, 0005  "}},
      {"ten",
       records({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
       {"E07/001, 0001  E07/002, 0002  E07/003, 0003  E07/004, 0004  E07/005, 0005  ",
        "E07/006, 0006  E07/007, 0007  E07/008, 0008  E07/009, 0009  E07/010, 0010  "}},
      // Dayless records are not listed but still count towards the first line break.
      {"two dayless of four", records({9999, 1, 9999, 2}), {"E07/002, 0001  ", "E07/004, 0002  "}},
      {"three dayless", records({9999, 9999, 9999}), {""}},
      {"five dayless", records({9999, 9999, 9999, 9999, 9999}), {}},
      {"full-width texts", {{123, 45, -5, -10, -100}}, {"E-5/-10, -100  "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GBagSection(Write({}, c.bag)), c.list) << c.name;
  }
}

TEST_F(WriteReportTest, HeadingsTakeTheOwnAddressAndItsBbsName) {
  // The underline's length follows the BBS name but not the address, for which it allows seven
  // characters: it is longer than the heading for 1/12 and shorter for 1234/5678. Address 9/9 is
  // not in the nodelist, so its name is empty and the report is still written.
  struct Case {
    const char* own_address;
    std::vector<std::string> headings;
  } cases[] = {
      {"1/12",
       {"Conferences available on 1/12 - Tiny BBS:", "============================================",
        "Conferences coming to you in a G-Bag from 1/12 - Tiny BBS:",
        "============================================================="}},
      {"1234/5678",
       {"Conferences available on 1234/5678 - Wide Area Net:",
        "=================================================",
        "Conferences coming to you in a G-Bag from 1234/5678 - Wide Area Net:",
        "=================================================================="}},
      {"9/9",
       {"Conferences available on 9/9 - :", "====================================",
        "Conferences coming to you in a G-Bag from 9/9 - :",
        "====================================================="}},
  };
  for (const Case& c : cases) {
    settings_.own_address = c.own_address;
    // One record is needed even without echoes, because an empty bag table would leave out the
    // second heading at indices 11 and 12.
    const std::vector<std::string> lines = SplitLines(Write({}, {{123, 45, 1, 1, 1999}}));
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ((std::vector<std::string>{lines[2], lines[3], lines[11], lines[12]}), c.headings)
        << c.own_address;
  }
}

TEST_F(WriteReportTest, FieldThatDoesNotFitStopsTheListAfterItsPieces) {
  // Each failing value is one character too wide for its field, and the text before that field
  // remains: day 10000 fails after "E04/004, ", group 100 or -10 after "E", number 1000 after
  // "E04/". The valid first record shows that complete entries stay too.
  struct Case {
    ControlRecord failing;
    const char* last_line;
  } cases[] = {
      {{123, 45, 4, 4, 10000}, "E01/001, 0005  E04/004, "},
      {{123, 45, 100, 4, 5}, "E01/001, 0005  E"},
      {{123, 45, -10, 4, 5}, "E01/001, 0005  E"},
      {{123, 45, 4, 1000, 5}, "E01/001, 0005  E04/"},
  };
  for (const Case& c : cases) {
    // Opens the body directly instead of calling Write, because the failure has to be caught and
    // the partial file examined. Each round must start from an empty file, or the line count below
    // would be wrong.
    text::LineWriter body(fs_.OpenForWriting(kBodyPath));
    const std::vector<ControlRecord> bag = {{123, 45, 1, 1, 5}, c.failing};
    const std::vector<EchoEntry> echoes;
    const ConferenceList conferences = ReadConferences(echoes);
    const ReportInput input{"123/045", "Bob Smith", {}, bag, conferences, 2000};
    host::Nodelist nodelist(fs_, settings_.home_directory);
    const test_support::CaughtFailure failure =
        test_support::FailureOf([&] { WriteReport(body, nodelist, settings_, input, clock_); });
    EXPECT_EQ(failure.code, 5) << c.last_line;
    EXPECT_EQ(failure.operation, "WriteReport") << c.last_line;
    const std::vector<std::string> lines = SplitLines(*fs_.Contents(kBodyPath));
    // Fourteen finished lines run up to the empty line under the G-Bag heading; the fifteenth is
    // the unfinished list line, which SplitLines keeps. The exact count also shows that no
    // consolidation line or footer follows the failure.
    ASSERT_EQ(lines.size(), 15u) << c.last_line;
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], c.last_line);
  }
}

// At 12:34:59.50 the second becomes 60 and carries into the minute; at 10:59:59.50 the carry goes
// on into the hour. At 23:59:59.60 the time is held, since a carry would pass midnight while the
// footer also prints the date. 49 hundredths leave the second as it is.
TEST(FooterTimeTest, RoundsSecondsUpFromFiftyHundredthsAndCarries) {
  struct Case {
    int hour, minute, second, hundredths;
    const char* text;
  } cases[] = {
      {23, 59, 59, 60, "23:59:59"},
      {12, 34, 59, 50, "12:35:00"},
      {9, 5, 3, 49, "09:05:03"},
      {10, 59, 59, 50, "11:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FooterTime({2024, 3, 5, c.hour, c.minute, c.second, c.hundredths}), c.text) << c.text;
  }
}

}  // namespace
}  // namespace kovisk::report
