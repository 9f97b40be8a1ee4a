#ifndef KOVISK_APP_RUN_SETTINGS_H_
#define KOVISK_APP_RUN_SETTINGS_H_

#include <optional>

#include "app/options.h"
#include "platform/console/code_page.h"
#include "platform/console/console.h"
#include "platform/system/environment.h"

namespace kovisk::app {

// What the environment adds to the options, read before anything else.
struct RunSettings {
  platform::CodePage code_page;
};

// The code page (--codepage, else KOVISK_CODEPAGE, else 437) and the exit-status setting
// (--exit-status, else KOVISK_EXIT_STATUS, which sets options.exit_status); nothing, after
// saying why on `errors`, when a setting cannot be read or the system cannot convert the code
// page.
std::optional<RunSettings> ReadRunSettings(Options& options,
                                           const platform::Environment& environment,
                                           platform::ErrorOutput& errors);

// Colours, the clear-screen and the bell go to a terminal only, and not when NO_COLOR is set or
// the terminal says it is dumb.
platform::Colours ConsoleColours(const platform::Terminal& terminal,
                                 const platform::Environment& environment);

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_SETTINGS_H_
