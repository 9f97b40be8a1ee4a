#ifndef KOVISK_REPORT_ERROR_TRAP_H_
#define KOVISK_REPORT_ERROR_TRAP_H_

#include <string_view>

#include "platform/console/console.h"
#include "platform/files/file_system.h"
#include "report/report_body.h"

namespace kovisk::report {

// The setting that names who gets the failed reply's file: KOVISK_MAINTAINER, else "370/12".
inline constexpr std::string_view kDefaultMaintainerAddress = "370/12";

// Records a failure that struck while a reply was stored, in the reply itself: sounds the
// bell, closes the message control file (the request's record is not written back), writes
// the seven error lines after what the body channel holds, and closes every file. When the
// body channel is not open the first write fails with 52, which the caller does not catch:
// the run then ends as an unhandled failure.
void ReportErrorTrap(platform::Console& console, platform::RecordChannel& message_control,
                     ReportBody& body, int failure_code, std::string_view maintainer_address);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_ERROR_TRAP_H_
