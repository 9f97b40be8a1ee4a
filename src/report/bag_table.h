#ifndef KOVISK_REPORT_BAG_TABLE_H_
#define KOVISK_REPORT_BAG_TABLE_H_

#include <cstdint>
#include <vector>

#include "echo/control_record.h"

namespace kovisk::report {

// The requester's bag table: every control record for that net and node, in control order,
// records with day 9999 included. Net and node match by their 16-bit pattern.
std::vector<echo::ControlRecord> BuildBagTable(const std::vector<echo::ControlRecord>& control,
                                               uint16_t net, uint16_t node);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_BAG_TABLE_H_
