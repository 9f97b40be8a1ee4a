#include "report/bag_table.h"

#include <algorithm>

#include "platform/errors/failure.h"

namespace kovisk::report {

std::vector<echo::ControlRecord> BuildBagTable(const std::vector<echo::ControlRecord>& control,
                                               uint16_t net, uint16_t node) {
  return ControlIndex(control).BagTable(net, node);
}

namespace {

// The control file holds net and node as signed 16-bit fields while addresses run to 65535,
// so a node above 32767 is stored negative: records match by the bit patterns.
uint32_t NodeKey(uint16_t net, uint16_t node) { return uint32_t{net} << 16 | node; }

}  // namespace

ControlIndex::ControlIndex(const std::vector<echo::ControlRecord>& control) : control_(control) {
  by_node_.reserve(control.size());
  for (size_t i = 0; i < control.size(); ++i) {
    by_node_.emplace_back(NodeKey(static_cast<uint16_t>(control[i].dest_net),
                                  static_cast<uint16_t>(control[i].dest_node)),
                          static_cast<uint32_t>(i));
  }
  std::sort(by_node_.begin(), by_node_.end());
}

std::vector<echo::ControlRecord> ControlIndex::BagTable(uint16_t net, uint16_t node) const {
  platform::OperationScope scope("BuildBagTable");
  const uint32_t key = NodeKey(net, node);
  auto at = std::lower_bound(by_node_.begin(), by_node_.end(), std::make_pair(key, uint32_t{0}));
  std::vector<echo::ControlRecord> bag;
  for (; at != by_node_.end() && at->first == key; ++at) bag.push_back(control_[at->second]);
  return bag;
}

}  // namespace kovisk::report
