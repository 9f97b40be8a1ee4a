#ifndef KOVISK_APP_SHOW_DRIVES_H_
#define KOVISK_APP_SHOW_DRIVES_H_

#include <string>

#include "app/drive_mapping.h"
#include "platform/console/code_page.h"
#include "platform/console/console.h"
#include "platform/files/file_system.h"
#include "platform/system/environment.h"

namespace kovisk::app {

// The answer to --show-drives: each mapped drive and GTPATH, with where each came from, on
// `terminal`. Then each is checked in `host_tree` (a drive must be a directory; GTPATH must be
// set and lead to GT's MM\MM.CNF): what is wrong goes to `errors`, and the status is then 1.
// `environment` is the process's own, without the configuration's GTPATH.
int ShowDrives(const DriveMapping& mapping, const platform::Environment& environment,
               const std::string& gtpath, const platform::CodePage& code_page,
               platform::Terminal& terminal, platform::FileSystem& host_tree,
               platform::ErrorOutput& errors);

}  // namespace kovisk::app

#endif  // KOVISK_APP_SHOW_DRIVES_H_
