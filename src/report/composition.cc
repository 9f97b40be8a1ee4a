#include "report/composition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "host/day_number.h"
#include "host/nodelist.h"
#include "kovisk_version.h"
#include "platform/errors/failure.h"
#include "report/echo_rating.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

using echo::ControlRecord;

// The row's description: private conferences (";") and conferences with a remark in
// parentheses are marked, and the text is cut to the column's 39 characters.
std::string FinishDescription(std::string_view description) {
  std::string finished(text::Trim(description));
  if (!finished.empty() && finished.front() == ';') {
    finished = "{Pvt} " + std::string(text::Mid(finished, 2));
  }
  if (!finished.empty() && finished.back() == ')') {
    // A ")" without any "(" is no remark; the text stays as it is.
    const int64_t open = text::Find(finished, "(");
    if (open != 0) finished = "{Scr} " + std::string(text::Left(finished, open - 1));
  }
  if (text::Left(finished, 11) == "{Scr} {Pvt}") {
    finished = "{Pvt/Scr} " + std::string(text::Mid(finished, 13));
  }
  if (finished.size() > 39) finished.resize(39);
  return finished;
}

std::string DayText(int64_t day) {
  std::string day_text = text::NumberText(day);
  return day_text == "0" ? "   0" : day_text;
}

// Old total / G-Bag count to the nearest whole number, halves to the even one. Worked on
// integers so that no halfway case is lost to a binary fraction.
int64_t RoundedAverage(int64_t total, int64_t count) {
  int64_t quotient = total / count;
  int64_t remainder = total % count;
  if (remainder < 0) {
    remainder += count;
    --quotient;
  }
  if (2 * remainder > count || (2 * remainder == count && quotient % 2 != 0)) ++quotient;
  return quotient;
}

// A G-Bag list field: the number zero-filled to its width. A number whose text is longer than
// the field does not fit the list's columns and fails with 5.
std::string GBagField(int64_t value, size_t width) {
  std::string field = text::NumberText(value);
  if (field.size() > width) {
    throw platform::Failure(platform::FailureCode::kIllegalFunctionCall);
  }
  return text::ZeroFill(field, static_cast<int>(width));
}

std::string TwoDigits(int64_t value) { return text::ZeroFill(text::NumberText(value), 2); }

// "<title><own address> - <BBS name>:" and its underline of "=", the BBS name taken from the
// nodelist at each heading.
void WriteOwnHeading(text::LineWriter& body, host::Nodelist& nodelist,
                     const host::HostSettings& settings, std::string_view title,
                     size_t underline_extra) {
  const host::NodelistEntry own = nodelist.Lookup(settings.own_address);
  body.Write(title);
  body.Write(settings.own_address);
  body.Write(" - ");
  body.Write(own.bbs_name);
  body.Write(":");
  body.EndLine();
  body.WriteLine(std::string(own.bbs_name.size() + underline_extra, '='));
}

void WriteHeadingBlock(text::LineWriter& body, host::Nodelist& nodelist,
                       const host::HostSettings& settings, const ReportInput& input) {
  body.Write("An Echomail status report for ");
  body.Write(input.sysop_name);
  body.Write(", the Sysop of ");
  body.Write(input.requester_address);
  body.Write(":");
  body.EndLine();
  body.EndLine();
  // Sized for a seven-character address, whatever the own address's length.
  WriteOwnHeading(body, nodelist, settings, "Conferences available on ", 36);
  body.EndLine();
  body.WriteLine("Echo     G-Bag  Day   Old   Rating   Description");
  body.WriteLine("-------  -----  ----  ----  -------  " + std::string(40, '-'));
}

// A value of a tag that a control record's 16-bit field can equal.
bool RecordField(double value) {
  return value == std::trunc(value) && value >= INT16_MIN && value <= INT16_MAX;
}

// A record's group and number as one key; Conference::record_key holds the same of the tag.
uint32_t RecordKey(int64_t group, int64_t number) {
  return static_cast<uint32_t>(static_cast<uint16_t>(group)) << 16 | static_cast<uint16_t>(number);
}

// The requester's G-Bag entries (the bag table's records with a day) by group and number, in
// table order within each, so that a conference finds its entries without a walk over the
// whole table.
class BagIndex {
 public:
  explicit BagIndex(const std::vector<ControlRecord>& bag_table) {
    for (size_t i = 0; i < bag_table.size(); ++i) {
      const ControlRecord& record = bag_table[i];
      if (record.day >= ControlRecord::kNoDay) continue;
      entries_.push_back({RecordKey(record.echo_group, record.echo_number), &record});
    }
    // Stable: among the entries of one key the last one stays last.
    std::stable_sort(entries_.begin(), entries_.end(), ByKey);
  }

  // How many entries the conference has, and the last of them in table order.
  std::pair<const ControlRecord*, int64_t> Find(const Conference& conference) const {
    if (!conference.record_key || entries_.empty()) return {nullptr, 0};
    const auto [first, last] = std::equal_range(entries_.begin(), entries_.end(),
                                                Entry{*conference.record_key, nullptr}, ByKey);
    if (first == last) return {nullptr, 0};
    return {(last - 1)->record, last - first};
  }

 private:
  struct Entry {
    uint32_t key;
    const ControlRecord* record;
  };
  static bool ByKey(const Entry& a, const Entry& b) { return a.key < b.key; }
  std::vector<Entry> entries_;
};

// How one conference stands in one requester's report.
struct RowFacts {
  ConferenceShown shown = ConferenceShown::kNever;
  const ControlRecord* bag_entry = nullptr;  // the last matching entry, the one shown
  int64_t bag_matches = 0;                   // every matching entry counts
  EchoRating rating;                         // set with bag_entry
};

// Rates every conference, in table order, and hands each one's facts to `on_row`; adds up
// the totals in `table` (its rows are left to `on_row`).
template <typename OnRow>
void RateEach(const std::vector<Conference>& conferences,
              const std::vector<ControlRecord>& bag_table, const echo::BagConsolidation& bag,
              host::DayNumber today, ConferenceTable& table, OnRow&& on_row) {
  const BagIndex index(bag_table);
  RowFacts facts;
  for (const Conference& conference : conferences) {
    facts.shown = ConferenceShown::kNever;
    facts.bag_entry = nullptr;
    facts.bag_matches = 0;
    if (conference.candidate) {
      std::tie(facts.bag_entry, facts.bag_matches) = index.Find(conference);
      table.g_bag += facts.bag_matches;
      facts.shown = ConferenceShown::kListed;
      if (!facts.bag_entry) {
        if (conference.group == 99 || (conference.is_private && !bag.f_flag)) {
          facts.shown = ConferenceShown::kHidden;
        }
      } else {
        facts.rating = RateEcho(today, facts.bag_entry->day);
        table.old_total += facts.rating.old_total;
      }
      if (facts.shown == ConferenceShown::kListed) ++table.listed;
    }
    on_row(conference, facts);
  }
  if (table.g_bag > 0) table.average = RoundedAverage(table.old_total, table.g_bag);
}

// The G-Bag, Day, Old and Rating columns of a conference that is not in the G-Bag.
constexpr std::string_view kNoBagColumns = "                              ";
static_assert(kNoBagColumns.size() == 30);

// Writes the conference rows and returns the totals. Rows without a G-Bag entry that follow
// one another go out in one piece from the list's plain rows.
ConferenceTable WriteConferenceRows(text::LineWriter& body, const ReportInput& input) {
  const std::string_view plain_rows = input.conferences.plain_rows;
  size_t run_begin = 0;
  size_t run_end = 0;
  const auto write_run = [&] {
    if (run_end > run_begin) body.Write(plain_rows.substr(run_begin, run_end - run_begin));
  };
  ConferenceTable table;
  std::string bag_row;
  RateEach(input.conferences.entries, input.bag_table, input.bag, input.today, table,
           [&](const Conference& conference, const RowFacts& facts) {
             if (facts.shown != ConferenceShown::kListed) return;
             if (!facts.bag_entry) {
               if (conference.plain_begin != run_end) {
                 write_run();
                 run_begin = conference.plain_begin;
               }
               run_end = conference.plain_end;
               return;
             }
             write_run();
             run_begin = run_end = conference.plain_end;
             bag_row = conference.tag;
             bag_row += "   Yes   ";
             bag_row += DayText(facts.bag_entry->day);
             bag_row += "  ";
             bag_row += facts.rating.old_text;
             bag_row += "  ";
             bag_row += facts.rating.word;
             bag_row += "  ";
             bag_row += conference.description;
             bag_row += "\r\n";
             body.Write(bag_row);
           });
  write_run();
  return table;
}

void WriteClosingBlock(text::LineWriter& body, const ReportInput& input,
                       const ConferenceTable& table) {
  body.WriteLine("-------  -----  ----  " + std::string(55, '-'));
  body.Write("  ");
  body.Write(text::PadRight(text::NumberText(table.listed), 9));
  body.Write(text::PadRight(text::NumberText(table.g_bag), 5));
  body.Write(text::PadRight(text::NumberText(input.today), 8));
  body.Write(text::NumberText(table.old_total));
  if (table.average) {
    body.Write("   (Average is ");
    body.Write(text::NumberText(*table.average));
    body.Write(" days.)");
  }
  body.EndLine();
  body.EndLine();
}

void WriteGBagSection(text::LineWriter& body, host::Nodelist& nodelist,
                      const host::HostSettings& settings, const ReportInput& input) {
  body.EndLine();
  WriteOwnHeading(body, nodelist, settings, "Conferences coming to you in a G-Bag from ", 53);
  body.EndLine();
  // The counter starts at the table's size, records without a day included, so the first
  // line holds fewer than five entries unless that size is a multiple of five.
  int64_t line_counter = static_cast<int64_t>(input.bag_table.size());
  for (const ControlRecord& record : input.bag_table) {
    if (record.day == ControlRecord::kNoDay) continue;
    body.Write("E");
    body.Write(GBagField(record.echo_group, 2));
    body.Write("/");
    body.Write(GBagField(record.echo_number, 3));
    body.Write(", ");
    body.Write(GBagField(record.day, 4));
    body.Write("  ");
    ++line_counter;
    if (line_counter % 5 == 0) body.EndLine();
  }
  if (line_counter % 5 != 0) body.EndLine();
  body.EndLine();
}

void WriteFinalBlock(text::LineWriter& body, const ReportInput& input, platform::Clock& clock) {
  body.WriteLine(!input.bag.consolidated ? "    -You are *NOT* set up for Bag Consolidation."
                                         : "    -You *ARE* set up for Bag Consolidation.");
  body.EndLine();
  const platform::LocalTime now = clock.Now();
  body.Write("[Report created on ");
  body.Write(host::DateText(now));
  body.Write(" at ");
  body.Write(FooterTime(now));
  body.Write(" by KOVISK V");
  body.Write(KOVISK_VERSION);
  body.Write(".]");
  body.EndLine();
}

}  // namespace

void WriteReport(text::LineWriter& body, host::Nodelist& nodelist,
                 const host::HostSettings& settings, const ReportInput& input,
                 platform::Clock& clock) {
  platform::OperationScope scope("WriteReport");
  WriteHeadingBlock(body, nodelist, settings, input);
  const ConferenceTable table = WriteConferenceRows(body, input);
  WriteClosingBlock(body, input, table);
  if (!input.bag_table.empty()) WriteGBagSection(body, nodelist, settings, input);
  WriteFinalBlock(body, input, clock);
}

ConferenceList ReadConferences(const std::vector<echo::EchoEntry>& echo_table) {
  ConferenceList list;
  list.entries.reserve(echo_table.size());
  for (const echo::EchoEntry& raw_entry : echo_table) {
    const std::string entry = text::FitRight(raw_entry, static_cast<int>(echo::kEchoEntryLength));
    Conference& conference = list.entries.emplace_back();
    conference.tag = std::string(text::Left(entry, 7));
    const std::string_view group_text = text::Mid(conference.tag, 2, 2);
    conference.group = text::NumericValue(group_text);
    conference.number = text::NumericValue(text::Mid(conference.tag, 5, 3));
    conference.candidate = group_text == "00" || (conference.group > 0 && conference.group <= 99);
    // The description follows the first comma at or after the ">" of the first "->"; the
    // routing text between the arrow and the comma is not part of it.
    const int64_t arrow = text::Find(entry, "->");
    const int64_t comma = text::Find(entry, ",", arrow == 0 ? 1 : arrow + 1);
    std::string found;
    if (comma == 0) {
      found = " ";
    } else {
      found = std::string(text::TrimLeft(text::Mid(entry, comma + 1)));
      for (char& c : found) {
        if (c == '_') c = ' ';
      }
    }
    conference.is_private = !found.empty() && found.front() == ';';
    conference.description = FinishDescription(found);
    if (RecordField(conference.group) && RecordField(conference.number)) {
      conference.record_key = RecordKey(static_cast<int64_t>(conference.group),
                                        static_cast<int64_t>(conference.number));
    }
    conference.plain_begin = list.plain_rows.size();
    if (conference.candidate) {
      list.plain_rows.append(conference.tag);
      list.plain_rows.append(kNoBagColumns);
      list.plain_rows.append(conference.description);
      list.plain_rows.append("\r\n");
    }
    conference.plain_end = list.plain_rows.size();
  }
  return list;
}

ConferenceTable RateConferences(const std::vector<Conference>& conferences,
                                const std::vector<ControlRecord>& bag_table,
                                const echo::BagConsolidation& bag, host::DayNumber today) {
  ConferenceTable table;
  table.rows.reserve(conferences.size());
  RateEach(conferences, bag_table, bag, today, table,
           [&](const Conference& conference, const RowFacts& facts) {
             ConferenceRow& row = table.rows.emplace_back();
             row.tag = conference.tag;
             row.description = conference.description;
             row.group = static_cast<int64_t>(conference.group);
             row.shown = facts.shown;
             row.bag_matches = facts.bag_matches;
             if (facts.bag_entry) {
               row.bag_entry = *facts.bag_entry;
               row.rating = facts.rating;
             }
           });
  return table;
}

std::string FooterTime(const platform::LocalTime& now) {
  int64_t seconds = now.hour * 3600 + now.minute * 60 + now.second;
  if (now.hundredths >= 50) ++seconds;
  // Rounding up must not run into the next day: the last half second stays 23:59:59.
  constexpr int64_t kLastSecond = 24 * 3600 - 1;
  if (seconds > kLastSecond) seconds = kLastSecond;
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

}  // namespace kovisk::report
