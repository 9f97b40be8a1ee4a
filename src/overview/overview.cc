/*
 * Works out how old each conference in each node's G-Bag is and prints the result as two console
 * tables. BuildOverview first fixes the list of echoes with an empty bag table, then rates each
 * node against that list and folds the same rows into the echo totals. A position in
 * overview.echoes is the key shared by node.cells, node.oldest and conference_rows, so the echoes
 * must keep their order once a node has been filled in. WriteOverview only reads the finished
 * figures.
 */
#include "overview/overview.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/errors/failure.h"
#include "report/bag_table.h"
#include "report/message_header.h"
#include "text/text.h"

namespace kovisk::overview {

using report::Conference;
using report::ConferenceRow;
using report::ConferenceShown;
using report::ConferenceTable;
using report::EchoRating;
using report::Grade;

namespace {

using platform::Colour;

// With 22 here the node table is 76 columns wide: 11 before the Sysop column and 43 after it.
// Anything above 26 would break the 80-column limit.
constexpr int kSysopWidth = 22;

// The colour of a grade's word in the console tables: green for the fresh, red for the old.
Colour GradeColour(Grade grade) {
  switch (grade) {
    case Grade::kFuture:
      return Colour::kLightMagenta;
    case Grade::kPerfect:
    case Grade::kGood:
      return Colour::kLightGreen;
    case Grade::kOk:
    case Grade::kSlow:
      return Colour::kLightCyan;
    case Grade::kBad:
    case Grade::kOld:
    case Grade::kWarning:
      return Colour::kYellow;
    case Grade::kStale:
    case Grade::kUnrecd:
      break;
  }
  return Colour::kLightRed;
}
// The echo table takes 43 columns before the description, so 36 brings it to 79.
constexpr int kDescriptionWidth = 36;

// A grade's place in the worst-first order; a node without any G-Bag echo sorts after all.
int SortRank(const OverviewNode& node) {
  // The enum value serves as the rank, so the order of Grade's enumerators decides the order of
  // the nodes; -1 stays below even the first of them.
  return node.oldest ? static_cast<int>(node.worst.grade) : -1;
}

// Grade outweighs age: a node rated kStale comes before one rated kOld whatever their ages. Net
// and node settle the rest, and as BuildOverview makes one entry for each pair, no two nodes tie.
bool WorstFirst(const OverviewNode& a, const OverviewNode& b) {
  if (SortRank(a) != SortRank(b)) return SortRank(a) > SortRank(b);
  if (a.oldest && b.oldest && a.worst.age != b.worst.age) return a.worst.age > b.worst.age;
  if (a.net != b.net) return a.net < b.net;
  return a.node < b.node;
}

std::string RightAligned(std::string_view text, int width) {
  return text::BlankFillLeft(text, width);
}

std::string NumberOrDash(const std::optional<int64_t>& value, int width) {
  return RightAligned(value ? text::NumberText(*value) : "-", width);
}

enum class LineEnd { kFollows, kHere };

// The rating column; a line that ends with it keeps no trailing blanks.
void WriteWorst(platform::Console& console, bool rated, const EchoRating& worst, LineEnd end) {
  std::string_view column = "   -   ";
  console.SetColour(Colour::kBrightWhite);
  if (rated) {
    column = worst.word;
    console.SetColour(GradeColour(worst.grade));
  }
  console.Write(end == LineEnd::kHere ? text::TrimRight(column) : column);
}

void WriteNodeTable(platform::Console& console, const Overview& overview) {
  console.SetColour(Colour::kBrightWhite);
  console.WriteLine("  Node     " + text::PadRight("Sysop", kSysopWidth) +
                    "  G-Bag  Avg.  Oldest     Age  Worst    Bag");
  console.WriteLine("  -------  " + std::string(kSysopWidth, '-') +
                    "  -----  ----  -------  -----  -------  ---");
  for (const OverviewNode& node : overview.nodes) {
    console.Write("  ");
    console.SetColour(Colour::kLightRed);
    console.Write(text::PadRight(node.address, 7));
    console.SetColour(Colour::kBrightWhite);
    console.Write("  ");
    console.SetColour(Colour::kLightGreen);
    console.Write(text::FitRight(node.sysop_name, kSysopWidth));
    console.SetColour(Colour::kBrightWhite);
    console.Write("  " + RightAligned(text::NumberText(node.g_bag), 5) + "  " +
                  NumberOrDash(node.average, 4) + "  ");
    if (node.oldest) {
      console.Write(overview.echoes[*node.oldest].tag + "  " +
                    RightAligned(text::NumberText(node.worst.age), 5) + "  ");
    } else {
      // Sixteen columns, as many as a seven-column tag, a five-column age and their two gaps take
      // in the other branch.
      console.Write("   -         -  ");
    }
    WriteWorst(console, node.oldest.has_value(), node.worst, LineEnd::kFollows);
    console.SetColour(Colour::kBrightWhite);
    console.WriteLine(node.consolidated ? "  Yes" : "  No");
  }
}

void WriteEchoTable(platform::Console& console, const Overview& overview) {
  console.SetColour(Colour::kBrightWhite);
  console.WriteLine("  Echo     Nodes  Newest  Oldest  Worst    Description");
  console.WriteLine("  -------  -----  ------  ------  -------  " +
                    std::string(kDescriptionWidth, '-'));
  for (const OverviewEcho& echo : overview.echoes) {
    console.SetColour(Colour::kBrightWhite);
    console.Write("  " + echo.tag + "  " + RightAligned(text::NumberText(echo.nodes), 5) + "  " +
                  NumberOrDash(echo.newest_day, 6) + "  " + NumberOrDash(echo.oldest_day, 6) +
                  "  ");
    // Cut first and trimmed after, so a description whose first 36 characters are blanks counts as
    // empty, and the line then ends with the rating.
    const std::string_view description =
        text::Trim(text::Left(echo.description, kDescriptionWidth));
    WriteWorst(console, echo.oldest_day.has_value(), echo.worst,
               description.empty() ? LineEnd::kHere : LineEnd::kFollows);
    console.SetColour(Colour::kBrightWhite);
    console.WriteLine(description.empty() ? "" : "  " + std::string(description));
  }
}

}  // namespace

Overview BuildOverview(host::Nodelist& nodelist, echo::BagConsolidationSection& bag_section,
                       const std::vector<echo::ControlRecord>& control_table,
                       const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today) {
  platform::OperationScope scope("BuildOverview");
  Overview overview;
  overview.today = today;

  // The nodes by their 16-bit net and node, as the bag table matches them.
  std::set<std::pair<uint16_t, uint16_t>> addresses;
  // The set folds a node's records into one entry and orders the entries by net, then node. The
  // casts keep the low 16 bits, so values that differ by 65536 count as the same.
  for (const echo::ControlRecord& record : control_table) {
    addresses.insert(
        {static_cast<uint16_t>(record.dest_net), static_cast<uint16_t>(record.dest_node)});
  }

  // Which echo table entries are conferences depends on the tag alone, the same for every
  // node: an empty bag table tells them apart.
  const std::vector<Conference> conferences = report::ReadConferences(echo_table).entries;
  const report::ControlIndex control_index(control_table);
  // Maps a position in overview.echoes to a row of a rated table. With three rows of which the
  // second is kNever it holds 0 and 2, so echo 1 is read from row 2 of each node's table. That
  // needs RateConferences to keep the same row order for every node.
  std::vector<size_t> conference_rows;
  {
    const ConferenceTable shape = report::RateConferences(conferences, {}, {}, today);
    for (size_t i = 0; i < shape.rows.size(); ++i) {
      if (shape.rows[i].shown == ConferenceShown::kNever) continue;
      conference_rows.push_back(i);
      OverviewEcho& echo = overview.echoes.emplace_back();
      echo.tag = shape.rows[i].tag;
      echo.description = shape.rows[i].description;
    }
  }

  for (const auto& [net, node_number] : addresses) {
    OverviewNode& node = overview.nodes.emplace_back();
    node.net = net;
    node.node = node_number;
    node.address = report::RequesterAddress(node.net, node.node);
    node.sysop_name = nodelist.Lookup(node.address).sysop_name;
    const echo::BagConsolidation bag = bag_section.Check(node.address);
    node.consolidated = bag.consolidated;
    const ConferenceTable table = report::RateConferences(
        conferences, control_index.BagTable(node.net, node.node), bag, today);
    node.g_bag = table.g_bag;
    node.average = table.average;
    for (size_t e = 0; e < conference_rows.size(); ++e) {
      const ConferenceRow& row = table.rows[conference_rows[e]];
      // Stored before the check for a bag entry, so cells has one element for every echo even when
      // the node does not get it.
      node.cells.push_back(row);
      if (!row.bag_entry) continue;
      // The first echo in the bag is taken whatever its age; after that only a greater age
      // replaces it. Ages 5, 12 and 12 leave oldest at the second.
      if (!node.oldest || row.rating.age > node.worst.age) {
        node.oldest = e;
        node.worst = row.rating;
      }
      OverviewEcho& echo = overview.echoes[e];
      ++echo.nodes;
      const int64_t day = row.bag_entry->day;
      if (!echo.newest_day || day > *echo.newest_day) echo.newest_day = day;
      // The rating comes from the node with the smallest day, the first in net and node order
      // among equals. Days 100, 97 and 97 give newest 100, oldest 97 and the second node's rating.
      if (!echo.oldest_day || day < *echo.oldest_day) {
        echo.oldest_day = day;
        echo.worst = row.rating;
      }
    }
  }
  // Only the nodes move; each carries along its cells and its index into the unsorted echoes.
  std::stable_sort(overview.nodes.begin(), overview.nodes.end(), WorstFirst);
  return overview;
}

// With no nodes or no echoes the headings and rules still come out, just without rows.
void WriteOverview(platform::Console& console, const Overview& overview) {
  console.SetColour(Colour::kYellow);
  console.WriteLine("  OVERVIEW: " + text::NumberText(static_cast<int64_t>(overview.nodes.size())) +
                    " nodes, " + text::NumberText(static_cast<int64_t>(overview.echoes.size())) +
                    " conferences");
  console.EndLine();
  WriteNodeTable(console, overview);
  console.EndLine();
  WriteEchoTable(console, overview);
  console.EndLine();
}

}  // namespace kovisk::overview
