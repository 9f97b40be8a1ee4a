#include "report/error_trap.h"

#include "platform/errors/failure.h"
#include "text/text.h"

namespace kovisk::report {

void ReportErrorTrap(platform::Console& console, platform::RecordChannel& message_control,
                     ReportBody& body, int failure_code, std::string_view maintainer_address) {
  platform::OperationScope scope("ReportErrorTrap");
  console.Bell();
  // The request's record is left as it was read, so the next run answers it again.
  message_control.Close();

  // No statement carries a line number, so "Erl" is always 0. The first empty line also
  // ends a line the failure left half written.
  text::LineWriter& channel = body.channel();
  channel.WriteLine("");
  channel.WriteLine("");
  channel.WriteLine("Err: " + text::NumberText(failure_code));
  channel.WriteLine("Erl: 0");
  channel.WriteLine("");
  channel.WriteLine("Sysop: Please File Attach this file to Marek Tull at " +
                    std::string(maintainer_address));
  channel.WriteLine("       Thanks.");
  channel.Close();
  body.CloseAll();
}

}  // namespace kovisk::report
