#ifndef KOVISK_APP_WATCH_H_
#define KOVISK_APP_WATCH_H_

#include "app/options.h"
#include "app/run.h"
#include "platform/console/code_page.h"
#include "platform/files/file_system.h"
#include "platform/system/environment.h"

namespace kovisk::app {

// kovisk --watch: answers each request of the host's event program in GTPATH\KOVISK.RUN with a
// run of its own (event::Watcher), each run a child process of `services.program` with the
// options' --log, --dosbox-conf and --codepage; its own lines go to standard error and to the
// log. `environment` is the run's, GTPATH of the DOSBox configuration among it. Returns when
// `services.stop` asks it to: 0; 1, after saying why, when it cannot start (no GTPATH, no such
// home directory, nothing to run the requests with).
int Watch(const Options& options, const platform::CodePage& code_page,
          const platform::Environment& environment, platform::FileSystem& host_tree,
          const ProgramServices& services);

}  // namespace kovisk::app

#endif  // KOVISK_APP_WATCH_H_
