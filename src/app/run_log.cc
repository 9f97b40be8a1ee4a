/*
 * Builds a log line from a mark, a local time, a process id and a text, and appends it to a log
 * file that may be absent. A failed append is kept from the caller: it sets a flag that stays set,
 * and the first one also calls the trouble callback and then reports on the error output. Later
 * lines are still tried, so a log that can be written again goes on being filled.
 */
#include "app/run_log.h"

#include <cstdio>

#include "app/failure_words.h"
#include "platform/errors/failure.h"
#include "platform/system/line_end.h"

namespace kovisk::app {

namespace {

// English whatever the locale, as log analysers expect.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string LogLine(LogMark mark, const platform::LocalTime& time, long process_id,
                    std::string_view text) {
  // A month outside 1 to 12 is written as Jan, which keeps the index into the table within 0 to
  // 11.
  const int month = time.month >= 1 && time.month <= 12 ? time.month : 1;
  char head[64];
  std::snprintf(head, sizeof head, "%c %02d %s %02d:%02d:%02d [%ld] ", static_cast<char>(mark),
                time.day, kMonths[month - 1], time.hour, time.minute, time.second, process_id);
  std::string line = head;
  line.append(text);
  line.append(platform::SystemLineEnd());
  return line;
}

RunLog::RunLog(platform::LogFile* log, std::string log_name, platform::Clock& clock,
               long process_id, platform::ErrorOutput& errors, std::function<void()> trouble)
    : log_(log),
      log_name_(std::move(log_name)),
      clock_(clock),
      process_id_(process_id),
      errors_(errors),
      trouble_(std::move(trouble)) {}

void RunLog::Write(LogMark mark, std::string_view text) {
  if (log_ == nullptr) return;
  std::string problem, hint;
  try {
    log_->Append(LogLine(mark, clock_.Now(), process_id_, text));
    return;
  } catch (const platform::Failure& failure) {
    // The reason is tested before the failure's own words are used, so a full disk that cut the
    // line short is reported as a cut line.
    problem = failure.facts().reason == platform::FailureReason::kCutShort
                  ? "the line was cut short"
                  : FailureWords(failure);
    hint = FailureHint(failure);
  }
  failed_ = true;
  if (reported_) return;
  reported_ = true;
  if (trouble_) trouble_();
  errors_.Emit("kovisk: cannot write the log " + log_name_ + ": " + problem +
               "; the run goes on without it\n" +
               (hint.empty() ? std::string() : "kovisk:   " + hint + "\n"));
}

}  // namespace kovisk::app
