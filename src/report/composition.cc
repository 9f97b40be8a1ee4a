#include "report/composition.h"

#include <cstdint>
#include <string>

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

// The rows of RateConferences; a report, which writes the texts from `conferences` itself,
// leaves them out of the rows.
enum class RowTexts { kCopied, kLeftOut };
ConferenceTable RateRows(const std::vector<Conference>& conferences,
                         const std::vector<ControlRecord>& bag_table,
                         const echo::BagConsolidation& bag, host::DayNumber today, RowTexts texts) {
  ConferenceTable table;
  table.rows.reserve(conferences.size());
  for (const Conference& conference : conferences) {
    ConferenceRow& row = table.rows.emplace_back();
    if (texts == RowTexts::kCopied) {
      row.tag = conference.tag;
      row.description = conference.description;
    }
    row.group = static_cast<int64_t>(conference.group);
    if (!conference.candidate) continue;

    // Every matching entry counts, and the last one is the one shown.
    for (const ControlRecord& record : bag_table) {
      if (record.echo_group == conference.group && record.echo_number == conference.number &&
          record.day < ControlRecord::kNoDay) {
        row.bag_entry = record;
        ++row.bag_matches;
      }
    }
    table.g_bag += row.bag_matches;
    row.shown = ConferenceShown::kListed;
    if (!row.bag_entry) {
      if (conference.group == 99 || (conference.is_private && !bag.f_flag)) {
        row.shown = ConferenceShown::kHidden;
        continue;
      }
    } else {
      row.rating = RateEcho(today, row.bag_entry->day);
      table.old_total += row.rating.old_total;
    }
    ++table.listed;
  }
  if (table.g_bag > 0) table.average = RoundedAverage(table.old_total, table.g_bag);
  return table;
}

// The G-Bag, Day, Old and Rating columns of a conference that is not in the G-Bag.
constexpr std::string_view kNoBagColumns = "                              ";
static_assert(kNoBagColumns.size() == 30);

void WriteConferenceRows(text::LineWriter& body, const std::vector<Conference>& conferences,
                         const ConferenceTable& table) {
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const ConferenceRow& row = table.rows[i];
    if (row.shown != ConferenceShown::kListed) continue;
    const Conference& conference = conferences[i];
    if (row.bag_entry) {
      body.Write({conference.tag, "   Yes ", "  ", DayText(row.bag_entry->day), "  ",
                  row.rating.old_text, "  ", row.rating.word, "  ", conference.description,
                  "\r\n"});
    } else {
      body.Write({conference.tag, kNoBagColumns, conference.description, "\r\n"});
    }
  }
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
  const std::vector<Conference>& conferences = input.conferences;
  const ConferenceTable table =
      RateRows(conferences, input.bag_table, input.bag, input.today, RowTexts::kLeftOut);
  WriteHeadingBlock(body, nodelist, settings, input);
  WriteConferenceRows(body, conferences, table);
  WriteClosingBlock(body, input, table);
  if (!input.bag_table.empty()) WriteGBagSection(body, nodelist, settings, input);
  WriteFinalBlock(body, input, clock);
}

std::vector<Conference> ReadConferences(const std::vector<echo::EchoEntry>& echo_table) {
  std::vector<Conference> conferences;
  conferences.reserve(echo_table.size());
  for (const echo::EchoEntry& raw_entry : echo_table) {
    const std::string entry = text::FitRight(raw_entry, static_cast<int>(echo::kEchoEntryLength));
    Conference& conference = conferences.emplace_back();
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
  }
  return conferences;
}

ConferenceTable RateConferences(const std::vector<Conference>& conferences,
                                const std::vector<ControlRecord>& bag_table,
                                const echo::BagConsolidation& bag, host::DayNumber today) {
  return RateRows(conferences, bag_table, bag, today, RowTexts::kCopied);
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
