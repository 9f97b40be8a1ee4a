#ifndef KOVISK_APP_RUN_SERVICES_H_
#define KOVISK_APP_RUN_SERVICES_H_

#include <functional>
#include <string_view>

#include "app/run_log.h"
#include "platform/console/console.h"
#include "platform/files/file_system.h"
#include "platform/files/user_files.h"
#include "platform/system/clock.h"
#include "platform/system/environment.h"
#include "platform/system/signals.h"

namespace kovisk::app {

// What a run reaches the outside world through.
struct RunServices {
  // The host's tree as the run's action sees it.
  platform::FileSystem& fs;
  platform::Console& console;
  platform::Clock& clock;
  const platform::Environment& environment;
  // The files the user names by their paths on this system: the overview's page.
  platform::UserFiles& user_files;
  // Standard error, for hints about failures; none in tests that only watch the console.
  platform::ErrorOutput* errors = nullptr;
  // Called whenever the run has something the sysop must see: a request answered or left
  // unanswered, a start-up message, the report or the overview asked for, an unhandled
  // failure, the error trap. May be empty.
  std::function<void()> attention;
  // The run's log; none when no log is kept.
  RunLog* log = nullptr;
  // Asked between requests whether the run must stop; may be null.
  const platform::StopRequest* stop = nullptr;
  // Standard output, when the overview's page goes there ("--html -"); null otherwise.
  platform::Terminal* page_output = nullptr;
};

// Calls for the sysop's attention (see RunServices::attention).
void CallForAttention(RunServices& services);

// Writes a line of the log, when the run keeps one.
void Log(RunServices& services, LogMark mark, std::string_view text);

// Says "kovisk: " and `text` on standard error, after the console lines before it.
void Notice(RunServices& services, std::string_view text);

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_SERVICES_H_
