#include "report/bag_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kovisk::report {
namespace {

using echo::ControlRecord;

TEST(BuildBagTableTest, KeepsTheNodesRecordsInOrderDaylessOnesIncluded) {
  const std::vector<ControlRecord> control = {
      {123, 45, 1, 1, 100},  {123, 46, 1, 2, 100}, {124, 45, 1, 3, 100},
      {123, 45, 2, 4, 9999}, {123, 45, 3, 5, 0},
  };
  // The second record fails on node 46 and the third on net 124; a last field of 9999 or 0
  // excludes nothing.
  const std::vector<ControlRecord> expected = {
      {123, 45, 1, 1, 100}, {123, 45, 2, 4, 9999}, {123, 45, 3, 5, 0}};
  EXPECT_EQ(BuildBagTable(control, 123, 45), expected);
  EXPECT_TRUE(BuildBagTable(control, 99, 45).empty());
}

TEST(BuildBagTableTest, MatchesNumbersAbove32767ByTheirBitPattern) {
  // 65535 and 40000 are stored as -1 and -25536 in the signed fields.
  const std::vector<ControlRecord> control = {
      {-1, -25536, 1, 1, 10}, {-1, 25536, 1, 2, 10}, {32767, -25536, 1, 3, 10}};
  // 40000 - 65536 is -25536, so the first record matches; 25536 and 32767 are other bit patterns
  // and drop the remaining two.
  const std::vector<ControlRecord> expected = {{-1, -25536, 1, 1, 10}};
  EXPECT_EQ(BuildBagTable(control, 65535, 40000), expected);
}

// The records of one net and node in control order, by a walk over the whole file.
std::vector<ControlRecord> WalkedBagTable(const std::vector<ControlRecord>& control, uint16_t net,
                                          uint16_t node) {
  std::vector<ControlRecord> bag;
  for (const ControlRecord& record : control) {
    if (static_cast<uint16_t>(record.dest_net) == net &&
        static_cast<uint16_t>(record.dest_node) == node) {
      bag.push_back(record);
    }
  }
  return bag;
}

// The run's index gives every node the bag table a walk over the control file gives: its
// records in control order, dayless ones and 16-bit patterns alike.
TEST(ControlIndexTest, GivesWhatTheWalkGives) {
  std::mt19937 random(20240305);
  std::vector<ControlRecord> control;
  for (int i = 0; i < 3000; ++i) {
    const int16_t nets[] = {123, -1, 0, 32767};
    control.push_back({nets[random() % 4], static_cast<int16_t>(random() % 40 - 20),
                       static_cast<int16_t>(i % 7), static_cast<int16_t>(i),
                       static_cast<int16_t>(random() % 2 ? 9999 : i % 100)});
  }
  const ControlIndex index(control);
  for (uint16_t net : {123, 65535, 0, 32767, 5}) {
    for (int node = -25; node < 25; ++node) {
      const uint16_t n = static_cast<uint16_t>(node);
      EXPECT_EQ(index.BagTable(net, n), WalkedBagTable(control, net, n)) << net << "/" << n;
    }
  }
  EXPECT_TRUE(ControlIndex({}).BagTable(123, 45).empty());
}

}  // namespace
}  // namespace kovisk::report
