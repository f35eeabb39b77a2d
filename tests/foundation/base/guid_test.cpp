/*
 * Checks the 32-bit handle, with the serial in the low half and the slot in the high half, and the
 * manager that issues serials from one counter shared by the slots.
 */
#include <gtest/gtest.h>

#include "foundation/base/GUID.h"
#include "foundation/base/guidmanager.h"

namespace {

TEST(GUID, HalvesAndTheBadHandle) {
  EXPECT_EQ(GUID_BAD.GetValue(), 0x0000FFFFu);
  EXPECT_EQ(GUID(0xFFFF, 0), GUID_BAD);
  const GUID g(0x1234, 0x0005);
  EXPECT_EQ(g.GetValue(), 0x00051234u);
  EXPECT_EQ(g.GetSlot(), 5);
  EXPECT_EQ(g.GetSerial(), 0x1234);
  const GUID copy(g);
  EXPECT_EQ(copy, g);
  EXPECT_NE(GUID(0x1234, 6), g);
}

TEST(GUIDManager, OneCounterServesEverySlot) {
  GUIDManager m;
  EXPECT_EQ(m.GetNewGuid(3).GetValue(), 0x00030000u);
  EXPECT_EQ(m.GetNewGuid(5).GetValue(), 0x00050001u);
}

TEST(GUIDManager, WrapsAfter0xFFFDAndNeverIssuesTheBadSerials) {
  GUIDManager m;
  GUID last;
  // These 0xFFFE calls use up the serials 0 to 0xFFFD, so the next handle starts again at serial
  // 0.
  for (int i = 0; i < 0xFFFE; ++i) {
    last = m.GetNewGuid(0);
    ASSERT_NE(last, GUID_BAD);
    ASSERT_LT(last.GetSerial(), 0xFFFE);
  }
  EXPECT_EQ(last.GetSerial(), 0xFFFD);
  EXPECT_EQ(m.GetNewGuid(7).GetValue(), 0x00070000u);
}

TEST(GUIDManager, StaleHandleFindsNothing) {
  // The owner pattern: a lookup compares the whole handle stored in the slot.
  GUIDManager m;
  GUID slots[4];
  const GUID first = slots[2] = m.GetNewGuid(2);
  slots[2] = m.GetNewGuid(2);  // the slot was released and reused
  // Both handles name slot 2, but the serials 0 and 1 differ.
  EXPECT_NE(slots[first.GetSlot()], first);
}

}  // namespace
