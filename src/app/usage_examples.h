#ifndef KOVISK_APP_USAGE_EXAMPLES_H_
#define KOVISK_APP_USAGE_EXAMPLES_H_

#include <string>
#include <string_view>

namespace kovisk::app {

// The parts of the usage text that speak of this system's own paths, shell and scheduler.
// Each is whole lines ending in "\n", none longer than 80 columns.

// The entry of KOVISK_DRIVE_X under "Environment:", with an example of this system's form.
std::string_view DriveVariableUsage();

// The lines under "Examples:": a run set up, a preview, a report, an overview page and a
// scheduled run, as this system writes them.
std::string_view UsageExamples();

// Where the sysop finds KOVISK.COM to copy into the host: the folder the installation keeps
// it in, or on Windows the folder of kovisk.exe.
std::string KoviskComSource();

}  // namespace kovisk::app

#endif  // KOVISK_APP_USAGE_EXAMPLES_H_
