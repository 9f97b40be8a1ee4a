#ifndef KOVISK_OVERVIEW_OVERVIEW_H_
#define KOVISK_OVERVIEW_OVERVIEW_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "echo/bag_consolidation.h"
#include "echo/control_record.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/nodelist.h"
#include "platform/console/console.h"
#include "report/composition.h"
#include "report/echo_rating.h"

namespace kovisk::overview {

// One node with records in the control table, with the figures its report would give now.
struct OverviewNode {
  uint16_t net = 0;
  uint16_t node = 0;
  std::string address;     // zero-filled, as its report names it ("370/005")
  std::string sysop_name;  // as a reply to it would be addressed
  bool consolidated = false;
  int64_t g_bag = 0;               // the totals line's G-Bag count
  std::optional<int64_t> average;  // the totals line's average, none when g_bag is 0
  // The echo of its report with the oldest G-Bag day (the first of equals in table order) and
  // that echo's rating, which is the node's worst; none when no echo comes in its G-Bag.
  std::optional<size_t> oldest;  // an index into Overview::echoes
  report::EchoRating worst;
  // One cell for each echo of Overview::echoes, in the same order.
  std::vector<report::ConferenceRow> cells;
};

// One echo that a report can list, with what reaches the nodes of the control table.
struct OverviewEcho {
  std::string tag;
  std::string description;  // as a report row writes it
  int64_t nodes = 0;        // how many nodes get it in a G-Bag
  std::optional<int64_t> newest_day;
  std::optional<int64_t> oldest_day;
  report::EchoRating worst;  // the rating of oldest_day, set with it
};

struct Overview {
  host::DayNumber today = 0;
  // Worst first: the worst rating, then the oldest age, then net and node. Nodes that get no
  // echo in a G-Bag come last.
  std::vector<OverviewNode> nodes;
  // The conferences of the echo table in table order; entries whose tag carries no group
  // number are no conference of any report and are left out.
  std::vector<OverviewEcho> echoes;
};

// Works out every node's report figures: the nodelist gives each node's Sysop and the routing
// file's bag-consolidation section its bag consolidation, exactly as for a request from that
// node.
Overview BuildOverview(host::Nodelist& nodelist, echo::BagConsolidationSection& bag_section,
                       const std::vector<echo::ControlRecord>& control_table,
                       const std::vector<echo::EchoEntry>& echo_table, host::DayNumber today);

// Writes the node table and the echo table, each line within 80 columns.
void WriteOverview(platform::Console& console, const Overview& overview);

}  // namespace kovisk::overview

#endif  // KOVISK_OVERVIEW_OVERVIEW_H_
