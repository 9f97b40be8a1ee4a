/*
 * Checks which records BuildBagTable picks, in what order, and how it compares signed fields with
 * unsigned addresses.
 */
#include "report/bag_table.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kovisk::report
