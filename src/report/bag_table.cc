#include "report/bag_table.h"

#include "platform/errors/failure.h"

namespace kovisk::report {

std::vector<echo::ControlRecord> BuildBagTable(const std::vector<echo::ControlRecord>& control,
                                               uint16_t net, uint16_t node) {
  platform::OperationScope scope("BuildBagTable");
  std::vector<echo::ControlRecord> bag;
  // The control file holds net and node as signed 16-bit fields while addresses run to
  // 65535, so a node above 32767 is stored negative: compare the bit patterns.
  for (const echo::ControlRecord& record : control) {
    if (static_cast<uint16_t>(record.dest_net) == net &&
        static_cast<uint16_t>(record.dest_node) == node) {
      bag.push_back(record);
    }
  }
  return bag;
}

}  // namespace kovisk::report
