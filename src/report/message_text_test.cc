/*
 * Checks how message numbers map to bundles and slots, and how numbers become file names.
 */
#include "report/message_text.h"

#include <gtest/gtest.h>

namespace kovisk::report {
namespace {

// The largest number, 32767, has index 32766, which gives bundle 3276 + 1 and slot 6.
TEST(BundleSlotTest, TenMessagesToABundle) {
  struct Case {
    int64_t message;
    int64_t bundle;
    int slot;
  } cases[] = {{1, 1, 0},    {9, 1, 8},    {10, 1, 9},      {11, 2, 0},
               {300, 30, 9}, {301, 31, 0}, {32767, 3277, 6}};
  for (const Case& c : cases) {
    BundleSlot place = BundleSlotOf(c.message);
    EXPECT_EQ(place.bundle, c.bundle) << c.message;
    EXPECT_EQ(place.slot, c.slot) << c.message;
  }
  EXPECT_EQ(FiveDigitName(300), "00300");
  EXPECT_EQ(FiveDigitName(3277), "03277");
  EXPECT_EQ(FiveDigitName(123456), "123456");
}

}  // namespace
}  // namespace kovisk::report
