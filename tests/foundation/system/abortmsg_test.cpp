/*
 * Exercises the exit list, which runs registered functions last to first, and the abort calls that
 * print a message, run that list and exit with code 1.
 */
#include "foundation/system/abortmsg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

std::string gOrder;
void ExitA() { gOrder += 'A'; }
void ExitB() { gOrder += 'B'; }
void ExitC() { gOrder += 'C'; }

// Each N gives a distinct function, so the list can be filled without its duplicate check merging
// the entries.
template <int N> void Counted() { gOrder += 'x'; }
template <int... N> void AddMany(std::integer_sequence<int, N...>) { (HALX_addexit(Counted<N>), ...); }

TEST(HalxExit, RunsInReverseOrderOfRegistration) {
  gOrder.clear();
  HALX_addexit(ExitA);
  HALX_addexit(ExitB);
  HALX_addexit(ExitA);  // already there: one slot
  HALX_addexit(ExitC);
  HALX_restore();
  EXPECT_EQ(gOrder, "CBA");
  HALX_restore();  // the slots were cleared
  EXPECT_EQ(gOrder, "CBA");
}

TEST(HalxExit, RemoveAndOverflow) {
  gOrder.clear();
  HALX_addexit(ExitA);
  HALX_addexit(ExitB);
  HALX_removeexit(ExitA);
  HALX_restore();
  EXPECT_EQ(gOrder, "B");

  gOrder.clear();
  AddMany(std::make_integer_sequence<int, HALX_MAXEXITS>());
  HALX_addexit(ExitA);  // a 65th function is ignored
  HALX_restore();
  // Had ExitA been accepted, an 'A' would come first.
  EXPECT_EQ(gOrder, std::string(HALX_MAXEXITS, 'x'));
}

void SayRestored() { std::fputs("restored\n", stderr); }

TEST(HalxAbortDeathTest, PrintsRunsTheExitListAndStops) {
  // The statement runs in a child process, so its registration does not leak into later tests.
  EXPECT_EXIT(
      {
        HALX_addexit(SayRestored);
        SYSTEM_abortmessage("boom %d", 7);
      },
      ::testing::ExitedWithCode(1), "ERROR: boom 7\n.*restored");
}

TEST(HalxAbortDeathTest, MessageIsCutTo512Bytes) {
  const std::string longText(2000, 'x');
  EXPECT_EXIT(HALX_abortmessage("%s", longText.c_str()), ::testing::ExitedWithCode(1),
              "ERROR: " + std::string(511, 'x') + "\n");
  EXPECT_EXIT(HALX_abortmessage(nullptr), ::testing::ExitedWithCode(1), "ERROR: \n");
}

}  // namespace
