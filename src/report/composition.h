#ifndef KOVISK_REPORT_COMPOSITION_H_
#define KOVISK_REPORT_COMPOSITION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "echo/bag_consolidation.h"
#include "echo/control_record.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/host_settings.h"
#include "host/nodelist.h"
#include "platform/files/file_system.h"
#include "platform/system/clock.h"
#include "report/echo_rating.h"
#include "text/line_writer.h"

namespace kovisk::report {

// An echo table entry as the conference rows read it: the same for every report of a run.
struct Conference {
  std::string tag;          // the entry's first seven characters
  double group = 0;         // numeric value of tag characters 2 and 3
  double number = 0;        // numeric value of tag characters 5 to 7
  std::string description;  // as the row writes it: marked and cut to 39 characters
  bool candidate = false;   // a conference of the reports: group "00", or 1 to 99
  bool is_private = false;  // the description found in the entry begins with ";"
  // The group and number as a control record holds them (both whole numbers of 16 bits), or
  // none when no record can match them.
  std::optional<uint32_t> record_key;
  // Where the conference's plain row stands in its list's plain_rows: empty for an entry that
  // is no conference of the reports.
  size_t plain_begin = 0;
  size_t plain_end = 0;
};

// The echo table as the reports of a run read it.
struct ConferenceList {
  std::vector<Conference> entries;  // every entry, in table order
  // The row of each conference as a report writes it when the requester's G-Bag has no entry
  // of it (the tag, the blank G-Bag, Day, Old and Rating columns, the description and CR LF),
  // one after another in table order, so that rows that follow one another in a report are
  // written in one piece.
  std::string plain_rows;
};

// Reads every entry of `echo_table`, in table order.
ConferenceList ReadConferences(const std::vector<echo::EchoEntry>& echo_table);

// What one reply's report is made of.
struct ReportInput {
  std::string_view requester_address;  // zero-filled, "123/045"
  std::string_view sysop_name;         // the requester's Sysop
  echo::BagConsolidation bag;
  const std::vector<echo::ControlRecord>& bag_table;
  // The sorted echo table as ReadConferences reads it, once for the reports of a whole run.
  const ConferenceList& conferences;
  host::DayNumber today;
};

// How one echo of the echo table stands in one requester's report.
enum class ConferenceShown {
  kNever,   // not a conference of any report: its tag carries no group number
  kHidden,  // not in the G-Bag and left out (group 99, or private without the F flag)
  kListed,  // a row of the report
};

struct ConferenceRow {
  std::string tag;          // the entry's first seven characters
  std::string description;  // as the row writes it: marked and cut to 39 characters
  int64_t group = 0;        // the numeric value of tag characters 2 and 3
  ConferenceShown shown = ConferenceShown::kNever;
  // The G-Bag entry the row shows (the last of those that match), when there is one.
  std::optional<echo::ControlRecord> bag_entry;
  int64_t bag_matches = 0;  // every matching entry counts towards the G-Bag count
  EchoRating rating;        // set with bag_entry
};

// The figures of a report's conference table: a row for every echo of the echo table, in
// table order, and the totals line's counts.
struct ConferenceTable {
  std::vector<ConferenceRow> rows;
  int64_t listed = 0;
  int64_t g_bag = 0;
  int64_t old_total = 0;
  // The totals line's average: the Old total over the G-Bag count, rounded to the nearest
  // whole number, halves to the even one; none when the G-Bag count is 0.
  std::optional<int64_t> average;
};

// Rates every conference against `bag_table` as the requester's report does.
ConferenceTable RateConferences(const std::vector<Conference>& conferences,
                                const std::vector<echo::ControlRecord>& bag_table,
                                const echo::BagConsolidation& bag, host::DayNumber today);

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

#endif  // KOVISK_REPORT_COMPOSITION_H_
