#ifndef KOVISK_APP_FAILURE_WORDS_H_
#define KOVISK_APP_FAILURE_WORDS_H_

#include <string>
#include <string_view>

#include "platform/console/code_page.h"
#include "platform/console/console.h"
#include "platform/errors/failure.h"

// How a failure is told: on the console, in the log and on standard error.
namespace kovisk::app {

// A text for a line of standard error or the log, such as a host path: control bytes would move
// the cursor, so each shows as "?".
std::string PrintableText(std::string_view text);

// A path as a line shows it: in double quotes when one of its names begins or ends with a
// blank ("C:\GT \MM\MM.CNF"), so that the blank is seen.
std::string ShownPath(std::string path);

// The failure's message, then what the system said of it in parentheses where that says more
// ("Path not found (No such file or directory)", "Disk full"): the one wording of a failure with
// the system's own words.
std::string FailureWords(const platform::Failure& failure);

enum class FailureDetail {
  kConsole,  // the message, " in " and the operation: "File not found in LoadEchoTable"
  kFull,     // the same with what the system said and the DOS path of the file
};

// The failure in one line. With kFull: its words (FailureWords), " in " and the operation, ": "
// and the DOS path of its file, host texts shown in `code_page`.
std::string FailureText(const platform::Failure& failure, FailureDetail detail,
                        const platform::CodePage& code_page = platform::CodePage::Cp437());

// The failure as the log keeps it, on one line: FailureText with kFull, the host path of its
// file and its hint (FailureHint), each after "; "; then the same of the failure it struck
// while handling another (its cause).
std::string FailureLogText(const platform::Failure& failure, const platform::CodePage& code_page);

// What the sysop can do about a failure, one sentence or empty: from the file layer's facts
// where it found some (a drive not mapped, a directory missing on the current drive, a file in
// use), else the hint of the layer that knew better, else for a name that is a DOS device what
// DOS does with it, else for a failure on a file what its code means in general; then what
// became of the run's work, when a layer said.
std::string FailureHint(const platform::Failure& failure);

// Writes what a failure concerns and what to do about it, for the sysop: the failure, the host
// path of its file and its hint (FailureHint), on lines beginning "kovisk: "; then the same of
// its cause. Nothing when the failure names no file, has no hint and the system said nothing
// of it. Host texts are shown in `code_page`.
void WriteFailureHint(platform::ErrorOutput& errors, const platform::Failure& failure,
                      const platform::CodePage& code_page);

enum class KeyWait {
  kWhenInteractive,  // "Hit any key to return to system" when the console is interactive
  kNever,            // a scheduled run, which must end by itself
};

// The ending of an unhandled failure: a line end, the console's failure text, then the hint on
// `errors` when given, and the key wait that `key_wait` allows.
void EndWithUnhandledFailure(platform::Console& console, const platform::Failure& failure,
                             platform::ErrorOutput* errors = nullptr,
                             KeyWait key_wait = KeyWait::kWhenInteractive);

}  // namespace kovisk::app

#endif  // KOVISK_APP_FAILURE_WORDS_H_
