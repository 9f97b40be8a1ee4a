#ifndef KOVISK_REPORT_REPORT_H_
#define KOVISK_REPORT_REPORT_H_

#include <string_view>
#include <vector>

#include "echo/bag_consolidation.h"
#include "echo/control_record.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/host_settings.h"
#include "host/nodelist.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "text/line_writer.h"

namespace kovisk::report {

// The program's version text, on the banner and in every report's footer.
inline constexpr std::string_view kProgramVersion = "1.52";

// What one reply's report is made of.
struct ReportInput {
  std::string_view requester_address;  // zero-filled, "123/045"
  std::string_view sysop_name;         // the requester's Sysop
  echo::BagConsolidation bag;
  const std::vector<echo::ControlRecord>& bag_table;
  const std::vector<echo::EchoEntry>& echo_table;  // sorted
  host::DayNumber today;
};

// Writes the whole report to `body`, line by line, each piece as soon as it is formed: the
// greeting, the conference table, the totals line, the G-Bag list when the bag table is not
// empty, the consolidation line and the dated footer. Looks up the own address in `nodelist`
// for the headings. A G-Bag list number that does not fit its field (a group longer than two
// characters, a number longer than three, a day longer than four) fails with 5; what was
// written before stays in `body`, up to the last piece of the entry that failed.
void WriteReport(text::LineWriter& body, host::Nodelist& nodelist,
                 const host::HostSettings& settings, const ReportInput& input,
                 platform::Clock& clock);

// The footer's time of day "hh:mm:ss", seconds rounded up from 50 hundredths with the carry
// into minutes and hours; from 23:59:59.50 on it stays 23:59:59.
std::string FooterTime(const platform::LocalTime& now);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_REPORT_H_
