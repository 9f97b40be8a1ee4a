#ifndef KOVISK_APP_RUN_H_
#define KOVISK_APP_RUN_H_

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "report/request_scan.h"

namespace kovisk::app {

inline constexpr std::string_view kProgramVersion = "1.52";

// What a run reaches the outside world through.
struct RunServices {
  platform::FileSystem& fs;
  platform::Console& console;
  platform::Clock& clock;
  const platform::Environment& environment;
  // Called after each answered request; may be empty.
  std::function<void(const report::MessageHeaderRecord&, int64_t message_number)> answered;
};

// One whole run: banner, host discovery, day number, control table, echo table, request scan,
// "  DONE". `arguments` are the command-line arguments after the program name. Every end of
// the run gives exit status 0, which this returns.
int Run(const std::vector<std::string>& arguments, RunServices& services);

// Writes the banner: the title line of 80 characters, the rule and an empty line.
void WriteBanner(platform::Console& console);

// The ending of an unhandled failure: a line end, the message and " in " and the operation,
// and the key wait when the console is interactive.
void EndWithUnhandledFailure(platform::Console& console, const platform::Failure& failure);

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_H_
