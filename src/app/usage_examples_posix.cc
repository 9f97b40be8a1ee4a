/*
 * Supplies the system-specific parts of the usage text for a POSIX shell. The two usage parts are
 * string literals, so the views stay valid for the whole run and need no owner; the data folder
 * comes from a macro fixed at build time.
 */
#include "app/usage_examples.h"
#include "kovisk_version.h"

namespace kovisk::app {

std::string_view DriveVariableUsage() {
  return "  KOVISK_DRIVE_X      the directory that stands for DOS drive X: (A to Z),\n"
         "                      e.g. KOVISK_DRIVE_C=/srv/dosbox/c; \\MAILOUT lies at\n"
         "                      the root of the drive holding the working directory,\n"
         "                      else of GTPATH's drive\n";
}

// The single quotes keep the shell from eating the backslash: unquoted, C:\GT would reach GTPATH
// as C:GT. Backslashes are doubled in the source, so count columns in the printed text.
std::string_view UsageExamples() {
  return "  export KOVISK_DRIVE_C=/srv/dosbox/c GTPATH='C:\\GT'\n"
         "  kovisk --dry-run                 see each reply first; no file is changed\n"
         "  kovisk --report 2:370/5@fidonet  the report node 370/5 would get now\n"
         "  kovisk --overview --html ~/overview.html\n"
         "  kovisk --dosbox-conf ~/.dosbox/dosbox-0.74-3.conf --show-drives\n"
         "  cd /srv/dosbox/c && kovisk       answer the requests\n"
         "  kovisk --quiet --exit-status --log /srv/dosbox/kovisk.log\n"
         "                                   from cron or a systemd timer: silent unless\n"
         "                                   something happened, status 1 on a failure\n"
         "  A crontab line and systemd units for a nightly run are in scheduling.md and\n"
         "  examples/ of /usr/share/doc/kovisk; see also crontab(5), systemd.timer(5).\n";
}

std::string KoviskComSource() { return KOVISK_DATA_DIR; }

}  // namespace kovisk::app
