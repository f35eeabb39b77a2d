/*
 * Checks how OSInit picks the clock from the arguments, and how the host's reset and power buttons
 * reach their callbacks.
 */
#include "os_test_support.h"

namespace {

TEST(Init, HeadlessPicksTheVirtualClockOnceAndRecordsTheMainThread) {
  char program[] = "brisko";
  char headless[] = "--headless";
  char* argv[] = {program, headless, nullptr};
  OSHostSetArgs(2, argv);
  OSInit();
  EXPECT_EQ(OSHostGetClock(), OSHostClock::Virtual);
  EXPECT_TRUE(OSHostIsMainThread());
  // The arguments still hold --headless, so a second OSInit that chose again would go back to the
  // virtual clock.
  OSHostSetClock(OSHostClock::Real);
  OSInit();
  EXPECT_EQ(OSHostGetClock(), OSHostClock::Real) << "a second OSInit changes nothing";
}

int gResets = 0;
int gPowers = 0;
bool gCallbackUnderLock = false;
void OnReset() {
  ++gResets;
  // A false return means that interrupts were already disabled when the callback was entered.
  gCallbackUnderLock = !OSDisableInterrupts();
}
void OnPower() { ++gPowers; }

TEST(Buttons, ResetRunsItsCallbackOncePerPressAndPowerEachTime) {
  EXPECT_EQ(OSSetResetCallback(OnReset), nullptr);
  EXPECT_EQ(OSSetPowerCallback(OnPower), nullptr);
  OSHostSetResetButton(1);
  // A press counts on the change from up to down, so the states 1, 1, 0, 1 make two.
  OSHostSetResetButton(1);
  EXPECT_TRUE(OSGetResetButtonState());
  EXPECT_EQ(gResets, 1) << "held down is one press";
  EXPECT_TRUE(gCallbackUnderLock);
  OSHostSetResetButton(0);
  EXPECT_FALSE(OSGetResetButtonState());
  OSHostSetResetButton(1);
  EXPECT_EQ(gResets, 2);
  OSHostPressPowerButton();
  OSHostPressPowerButton();
  EXPECT_EQ(gPowers, 2);
  EXPECT_EQ(OSSetResetCallback(nullptr), OnReset);
}

}  // namespace
