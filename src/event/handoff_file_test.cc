/*
 * Checks the hand-off file's text format on strings alone, with no file behind them. A table gives
 * ReadHandoffFile the bytes of whole, unfinished, faulty, taken and answered files and compares
 * the state, the request's four fields and the problem. A second test goes the other way: it
 * compares what TakenText and AnswerText build byte for byte, then has ReadHandoffFile recognise
 * those texts by their state.
 */
#include "event/handoff_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kovisk::event {
namespace {

// The last line gets its CR LF too, so the result reads as fully written; a row that needs an
// unfinished file cuts bytes off the end instead.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The blank after 15 is deliberate: the expected text is "15 ", so a reader that trims ARG fails.
// The table also counts on GO being last: cutting 4 bytes removes the whole GO line, cutting 2
// leaves GO without its line end.
const std::string kRequest =
    Lines({"KOVISK RUN 1", "ID 2026123122170512001234", "WAIT 600", "DIR C:\\GT", "ARG 15 ", "GO"});

TEST(HandoffFileTest, ReadsWhatEachSideWrote) {
  const struct {
    const char* name;
    std::string bytes;
    FileState state;
    // What was read before the fault is expected too: "DIR C:GT" after ID 9 and WAIT 5 gives {"9",
    // 5, "", ""}, and a WAIT of 0 leaves wait_seconds at 0. The watcher needs the ID to address
    // its refusal.
    Request request;
    // A row that leaves this out demands an empty problem, since the loop compares it for all
    // rows. It is not tied to kMalformed: the row too long without GO expects one as well.
    std::string problem = {};
  } cases[] = {
      {"a whole request",
       kRequest,
       FileState::kRequest,
       {"2026123122170512001234", 600, "C:\\GT", "15 "}},
      {"what follows GO is no part of it",
       kRequest + "GARBAGE\r\n",
       FileState::kRequest,
       {"2026123122170512001234", 600, "C:\\GT", "15 "}},
      {"no text",
       Lines({"KOVISK RUN 1", "ID 7", "WAIT 1", "DIR D:\\", "ARG", "GO"}),
       FileState::kRequest,
       {"7", 1, "D:\\", ""}},
      {"an empty file, just made", "", FileState::kUnfinished, {}},
      {"no GO yet", kRequest.substr(0, kRequest.size() - 4), FileState::kUnfinished, {}},
      {"GO without its line end",
       kRequest.substr(0, kRequest.size() - 2),
       FileState::kUnfinished,
       {}},
      {"no readable ID",
       Lines({"KOVISK RUN 1", "ID x1", "WAIT 600", "DIR C:\\", "ARG", "GO"}),
       FileState::kNoId,
       {}},
      {"an ID too long",
       Lines({"KOVISK RUN 1", "ID " + std::string(33, '1'), "GO"}),
       FileState::kNoId,
       {}},
      {"no WAIT",
       Lines({"KOVISK RUN 1", "ID 9", "DIR C:\\", "ARG", "GO"}),
       FileState::kMalformed,
       {"9", 0, "", ""},
       "it has no WAIT line after its ID line"},
      {"a WAIT of 0",
       Lines({"KOVISK RUN 1", "ID 9", "WAIT 0", "DIR C:\\", "ARG", "GO"}),
       FileState::kMalformed,
       {"9", 0, "", ""},
       "its WAIT line holds no number of seconds from 1 to 65535"},
      {"a DIR without its root",
       Lines({"KOVISK RUN 1", "ID 9", "WAIT 5", "DIR C:GT", "ARG", "GO"}),
       FileState::kMalformed,
       {"9", 5, "", ""},
       "its DIR line names no drive and directory such as C:\\GT"},
      {"lines out of order",
       Lines({"KOVISK RUN 1", "WAIT 5", "ID 9", "DIR C:\\", "ARG", "GO"}),
       FileState::kMalformed,
       {"9", 0, "", ""},
       "the ID line is not the second line of the request"},
      {"a line too many",
       Lines({"KOVISK RUN 1", "ID 9", "WAIT 5", "DIR C:\\", "ARG", "MORE", "GO"}),
       FileState::kMalformed,
       {"9", 5, "C:\\", ""},
       "it has a line between its ARG line and its GO line"},
      {"too long",
       Lines({"KOVISK RUN 1", "ID 9", "WAIT 5", "DIR C:\\", "ARG " + std::string(1100, 'x'), "GO"}),
       FileState::kTooLong,
       {"9", 5, "C:\\", std::string(1100, 'x')}},
      {"too long without GO",
       Lines({"KOVISK RUN 1", "ID 9", std::string(1100, 'x')}),
       FileState::kTooLong,
       {"9", 0, "", ""},
       "it has no WAIT line after its ID line"},
      {"taken",
       Lines({"KOVISK TAKEN 1", "ID 42", "WAIT 600"}),
       FileState::kTaken,
       {"42", 600, "", ""}},
      {"answered",
       Lines({"KOVISK ANSWER 1", "ID 42", "x"}),
       FileState::kAnswered,
       {"42", 0, "", ""}},
      {"something else", Lines({"HELLO"}), FileState::kOther, {}},
  };
  for (const auto& c : cases) {
    const HandoffFile file = ReadHandoffFile(c.bytes);
    // EXPECT and not ASSERT, so that a failing row does not hide the rows after it; the name tells
    // which row failed.
    EXPECT_EQ(file.state, c.state) << c.name;
    EXPECT_EQ(file.request.id, c.request.id) << c.name;
    EXPECT_EQ(file.request.wait_seconds, c.request.wait_seconds) << c.name;
    EXPECT_EQ(file.request.dir, c.request.dir) << c.name;
    EXPECT_EQ(file.request.arg, c.request.arg) << c.name;
    EXPECT_EQ(file.problem, c.problem) << c.name;
  }
}

TEST(HandoffFileTest, TakenAndAnswerTextsReadBackAsWhatTheyAre) {
  // The directory and text are filled in to show that TakenText drops them and keeps the ID and
  // WAIT.
  const Request request{"42", 600, "C:\\GT", "16"};
  EXPECT_EQ(TakenText(request), "KOVISK TAKEN 1\r\nID 42\r\nWAIT 600\r\n");
  const HandoffFile taken = ReadHandoffFile(TakenText(request));
  EXPECT_EQ(taken.state, FileState::kTaken);
  EXPECT_EQ(taken.request.id, "42");
  // The lines go in unchanged, so they must bring their own CR LF. The errorlevel and the outcome
  // are separate arguments: 1 and false end the text with "END 42 1 FAILED".
  EXPECT_EQ(AnswerText("42", "a\r\nb\r\n", 1, false),
            "KOVISK ANSWER 1\r\nID 42\r\na\r\nb\r\nEND 42 1 FAILED\r\n");
  // With no lines the END line follows the ID line directly, without a blank line between.
  EXPECT_EQ(AnswerText("42", "", 0, true), "KOVISK ANSWER 1\r\nID 42\r\nEND 42 0 DONE\r\n");
  EXPECT_EQ(ReadHandoffFile(AnswerText("42", "", 0, true)).state, FileState::kAnswered);
}

}  // namespace
}  // namespace kovisk::event
