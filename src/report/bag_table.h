#ifndef KOVISK_REPORT_BAG_TABLE_H_
#define KOVISK_REPORT_BAG_TABLE_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "echo/control_record.h"

namespace kovisk::report {

// The requester's bag table: every control record for that net and node, in control order,
// records with day 9999 included. Net and node match by their 16-bit pattern. For the bag
// tables of many nodes, a ControlIndex made once finds each.
std::vector<echo::ControlRecord> BuildBagTable(const std::vector<echo::ControlRecord>& control,
                                               uint16_t net, uint16_t node);

// The control records by net and node, for the bag tables of a whole run: each one is then
// found without a walk over the whole control file.
class ControlIndex {
 public:
  // `control` must outlive the index.
  explicit ControlIndex(const std::vector<echo::ControlRecord>& control);
  // The bag table of that net and node (see BuildBagTable).
  std::vector<echo::ControlRecord> BagTable(uint16_t net, uint16_t node) const;

 private:
  const std::vector<echo::ControlRecord>& control_;
  // Each record's net and node as one key and its place, by key and then place.
  std::vector<std::pair<uint32_t, uint32_t>> by_node_;
};

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_BAG_TABLE_H_
