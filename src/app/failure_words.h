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

enum class FailureDetail {
  kConsole,  // the message, " in " and the operation: "File not found in LoadEchoTable"
  kFull,     // the same with what the system said and the DOS path of the file
};

// The failure in one line. With kFull: its message, what the system said of it in parentheses
// where that says more ("Disk full (No space left on device)"), " in " and the operation, ": "
// and the DOS path of its file, host texts shown in `code_page`.
std::string FailureText(const platform::Failure& failure, FailureDetail detail,
                        const platform::CodePage& code_page = platform::CodePage::Cp437());

// The failure as the log keeps it: FailureText with kFull, then the failure it struck while
// handling another (its cause).
std::string FailureLogText(const platform::Failure& failure, const platform::CodePage& code_page);

// Writes what a failure concerns and what to do about it, for the sysop: the failure, the host
// path of its file and a hint (its own, else the general one of its code), on lines beginning
// "kovisk: "; then the same of its cause. Nothing when the failure names no file, has no hint
// and the system said nothing of it. Host texts are shown in `code_page`.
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
