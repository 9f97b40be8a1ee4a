#ifndef KOVISK_APP_RUN_LOG_H_
#define KOVISK_APP_RUN_LOG_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/files/log_file.h"
#include "platform/system/clock.h"

namespace kovisk::app {

enum class LogMark : char {
  kEvent = '+',    // a run's start and end, each answer
  kFailure = '!',  // a failure
};

// The line of a log in the form mailers and tossers write theirs: the mark, a blank, the day
// and time ("03 Dec 14:05:03", English month, day zero-filled), a blank, the process id in
// brackets, a blank, the text, and the line end of the system's own text files ("\n", on
// Windows CR LF), as the other programs of the system end the lines of a log they share.
std::string LogLine(LogMark mark, const platform::LocalTime& time, long process_id,
                    std::string_view text);

// What a run writes to its log. Texts are UTF-8 (host texts as the console shows them). A
// line that cannot be written is reported once on standard error, in the failure's words, and
// never stops the run.
class RunLog {
 public:
  // `log` may be null: then nothing is logged. `trouble` is called when the log cannot be
  // written, before the report on `errors`.
  RunLog(platform::LogFile* log, std::string log_name, platform::Clock& clock, long process_id,
         platform::ErrorOutput& errors, std::function<void()> trouble);

  void Write(LogMark mark, std::string_view text);
  // True once a line could not be written.
  bool failed() const { return failed_; }

 private:
  platform::LogFile* log_;
  std::string log_name_;
  platform::Clock& clock_;
  long process_id_;
  platform::ErrorOutput& errors_;
  std::function<void()> trouble_;
  bool reported_ = false;
  bool failed_ = false;
};

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_LOG_H_
