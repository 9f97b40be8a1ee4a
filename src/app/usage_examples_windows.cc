/*
 * Gives the system-specific usage parts in the form of the Windows command prompt, as string
 * literals whose views stay valid for the whole run.
 */
#include "app/usage_examples.h"

namespace kovisk::app {

std::string_view DriveVariableUsage() {
  return "  KOVISK_DRIVE_X      the folder that stands for DOS drive X: (A to Z),\n"
         "                      e.g. set KOVISK_DRIVE_C=C:\\DOSBox\\c; a drive that is\n"
         "                      not set is the Windows drive of that letter; \\MAILOUT\n"
         "                      lies at the root of the drive holding the working\n"
         "                      directory\n";
}

// The values after set carry no quotes, since cmd would keep them as part of the value. cd needs
// /d to change the drive as well as the folder; without it a prompt on D: would stay on D:.
std::string_view UsageExamples() {
  return "  set KOVISK_DRIVE_C=C:\\DOSBox\\c\n"
         "  set GTPATH=C:\\GT\n"
         "  kovisk --dry-run                 see each reply first; no file is changed\n"
         "  kovisk --report 2:370/5@fidonet  the report node 370/5 would get now\n"
         "  kovisk --overview --html %USERPROFILE%\\overview.html\n"
         "  cd /d C:\\DOSBox\\c && kovisk      answer the requests\n"
         "  kovisk --quiet --exit-status --log C:\\DOSBox\\kovisk.log\n"
         "                                   in a batch file that Task Scheduler starts:\n"
         "                                   silent unless something happened, status 1\n"
         "                                   (the task's Last Run Result) on a failure\n"
         "  schtasks /create /tn kovisk /sc daily /st 04:30 /tr C:\\kovisk\\kovisk-run.bat\n"
         "                                   starts that batch file every night at 04:30\n";
}

// Words for a message, not a path: nothing can be opened under this string.
std::string KoviskComSource() { return "the folder of kovisk.exe"; }

}  // namespace kovisk::app
