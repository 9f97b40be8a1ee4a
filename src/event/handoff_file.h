#ifndef KOVISK_EVENT_HANDOFF_FILE_H_
#define KOVISK_EVENT_HANDOFF_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

// The hand-off file KOVISK.RUN in the host's home directory, through which the host's event
// program KOVISK.COM hands a run to `kovisk --watch` and gets its answer back. Its lines are
// CP437 ending CR LF; a last line without its CR LF is not written yet. docs/handoff-file.md
// draws the whole exchange.
//
//   KOVISK RUN 1          a request, written by the DOS side
//   ID 2026123122170512001234
//   WAIT 600
//   DIR C:\GT
//   ARG 16
//   GO
//
//   KOVISK TAKEN 1        written over it when the run starts
//   ID 2026123122170512001234
//   WAIT 600
//
//   KOVISK ANSWER 1       written over it when the run has ended
//   ID 2026123122170512001234
//   ...                   the run's console and standard-error lines
//   END 2026123122170512001234 0 DONE
namespace kovisk::event {

// The file's name in the host's home directory.
inline constexpr std::string_view kHandoffFileName = "KOVISK.RUN";

// The most a request may hold up to its GO line.
inline constexpr size_t kLongestRequest = 1024;

// What a request asks for.
struct Request {
  std::string id;        // 1 to 32 decimal digits
  int wait_seconds = 0;  // 1 to 65535; 0 when the file has no readable WAIT line
  std::string dir;       // the DOS current drive and directory, "C:\GT"
  std::string arg;       // the run's command-line text, trailing blanks kept
};

enum class FileState {
  kUnfinished,  // a request whose GO line is not written yet, or an empty file
  kRequest,     // a whole request, as `request` holds it
  kMalformed,   // a request ending in GO, whose ID is readable and the rest not (see problem)
  kNoId,        // a request ending in GO without a readable ID line
  kTooLong,     // a request that holds more than kLongestRequest bytes before its GO, or has
                // none within them
  kTaken,       // a request a watcher has taken: `request` holds its ID and WAIT
  kAnswered,    // the answer, whole or in part
  kOther,       // none of these
};

struct HandoffFile {
  FileState state = FileState::kOther;
  // kRequest: the request; kMalformed and kTooLong: its ID (and WAIT, when readable); kTaken:
  // its ID and WAIT.
  Request request;
  // kMalformed: what is wrong, one sentence without its end.
  std::string problem;
};

// Reads the file's bytes as the DOS side or a watcher wrote them.
HandoffFile ReadHandoffFile(std::string_view bytes);

// The file once a watcher has taken the request.
std::string TakenText(const Request& request);

// The answer: `lines` (the run's console and standard error, each line ending CR LF) between
// the ID line and the END line with the errorlevel and DONE or FAILED.
std::string AnswerText(std::string_view id, std::string_view lines, int errorlevel, bool done);

}  // namespace kovisk::event

#endif  // KOVISK_EVENT_HANDOFF_FILE_H_
