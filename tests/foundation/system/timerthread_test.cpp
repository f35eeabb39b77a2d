#include "foundation/system/timerthread.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/system/systask.h"
#include "sdk/os/clock.h"

namespace {

constexpr OSTime kTickTicks = 607500;  // 60.75 MHz / 100, in single precision

class Timer : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    THREAD_init();
    if (!sStarted) {
      sStarted = true;
      sTicks0 = TIMER_gettick();
      sStart = OSGetTime();
      ASSERT_EQ(TIMER_init(0), 100);
    }
    OSHostAdvanceTicks(kTickTicks);
    Sync();
    base = TIMER_gettick();
  }
  // The periodic alarm fires at its start and then once a period; once the
  // timer thread has counted every firing so far, the count is exact.
  static int Expected() { return sTicks0 + static_cast<int>((OSGetTime() - sStart) / kTickTicks) + 1; }
  static void Sync() {
    OSHostWaitIdle();
    ASSERT_EQ(TIMER_gettick(), Expected());
  }
  // Advances the clock by whole ticks and waits until the timer thread counted them.
  void Advance(int n) {
    OSHostAdvanceTicks(kTickTicks * n);
    Sync();
    ASSERT_EQ(TIMER_gettick(), base + n);
    base += n;
  }
  int base = 0;
  static inline bool sStarted = false;
  static inline int sTicks0 = 0;
  static inline OSTime sStart = 0;
};

TEST_F(Timer, CountsOneTickPerPeriod) {
  EXPECT_EQ(TIMER_getfrequency(), 100);
  EXPECT_EQ(TIMER_init(50), 100);  // once only
  const int t0 = base;
  Advance(3);
  EXPECT_EQ(TIMER_gettick(), t0 + 3);
  EXPECT_EQ(TIMER_getlibtick(), TIMER_gettick());
  OSHostAdvanceTicks(kTickTicks - 1);  // not yet a whole period
  Sync();
  EXPECT_EQ(TIMER_gettick(), t0 + 3);
  OSHostAdvanceTicks(1);
  Sync();
  EXPECT_EQ(TIMER_gettick(), t0 + 4);
}

TEST_F(Timer, ThreadHelpers) {
  EXPECT_TRUE(THREAD_iscurrent(THREAD_MAIN));
  EXPECT_TRUE(THREAD_iscurrent(THREAD_SELF));
  EXPECT_TRUE(THREAD_iscurrent(OSGetCurrentThread()));
  THREAD_yield(0);  // only yields: no clock movement
  EXPECT_EQ(TIMER_gettick(), base);
  // On the main thread a timed wait moves the virtual clock itself.
  const OSTime before = OSGetTime();
  THREAD_yield(20);
  EXPECT_GE(OSGetTime() - before, OSMillisecondsToTicks(20));
}

TEST_F(Timer, Signal) {
  SIGNAL s;
  ASSERT_EQ(SIGNAL_create(&s), 1);
  SIGNAL_set(&s);
  SIGNAL_set(&s);  // dropped: a binary event
  SIGNAL_wait(&s);
  OSMessage m;
  EXPECT_FALSE(OSReceiveMessage(&s.queue, &m, OS_MESSAGE_NOBLOCK));
}

// ---- the periodic task list ------------------------------------------------

std::vector<int> gRuns;
int gLate = 0;
int gRecorded(int arg, int late) {
  gRuns.push_back(TIMER_getlibtick());
  gLate = late;
  return arg;
}
int gEvery(int, int) {
  gRuns.push_back(-1);
  return 2;
}

using SyncTask = Timer;

TEST_F(SyncTask, PeriodZeroRunsAtMostOncePerTick) {
  gRuns.clear();
  SYNCTASK_add(gRecorded, 0, 0);
  EXPECT_EQ(SYNCTASK_run(5), 5);
  EXPECT_EQ(SYNCTASK_run(5), 0);  // due again one tick after its call returned
  Advance(1);
  EXPECT_EQ(SYNCTASK_run(1), 1);
  EXPECT_EQ(gRuns, (std::vector<int>{base - 1, base}));
  SYNCTASK_del(gRecorded);
  Advance(1);
  EXPECT_EQ(SYNCTASK_run(1), 0);
}

TEST_F(SyncTask, PeriodMinusOneRunsEveryTime) {
  gRuns.clear();
  SYNCTASK_add(gEvery, -1, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SYNCTASK_run(0), 2);
  EXPECT_EQ(gRuns.size(), 4u);
  SYNCTASK_del(gEvery);
}

TEST_F(SyncTask, KeepsItsPeriodUnderTheVirtualClock) {
  gRuns.clear();
  const int start = base;
  SYNCTASK_add(gRecorded, 10, 3);  // first due three ticks from now
  for (int i = 0; i < 40; ++i) {
    SYNCTASK_run(0);
    Advance(1);
  }
  EXPECT_EQ(gRuns, (std::vector<int>{start + 3, start + 13, start + 23, start + 33}));
  EXPECT_EQ(gLate, 0);
  // A late run reports how late it is and keeps the period from its own end.
  gRuns.clear();
  Advance(15);
  SYNCTASK_run(0);
  EXPECT_EQ(gLate, base - (start + 43));
  SYNCTASK_del(gRecorded);
}

int gOuterCalls = 0, gOtherCalls = 0;
int gOther(int, int) {
  ++gOtherCalls;
  return 0;
}
int gReentrant(int, int) {
  ++gOuterCalls;
  SYNCTASK_run(0);  // a blocking wait inside a task runs the list again
  return 0;
}

TEST_F(SyncTask, IsNeverReentered) {
  SYNCTASK_add(gReentrant, -1, 0);
  SYNCTASK_add(gOther, -1, 0);
  SYNCTASK_run(0);
  EXPECT_EQ(gOuterCalls, 1);
  EXPECT_EQ(gOtherCalls, 2);  // once from inside, once from the outer pass
  SYNCTASK_del(gReentrant);
  SYNCTASK_del(gOther);
}

template <int N> int Numbered(int, int) { return 1 << (N % 31); }
template <int... N> void AddNumbered(std::integer_sequence<int, N...>) { (SYNCTASK_add(Numbered<N>, -1, 0), ...); }

TEST_F(SyncTask, UpdateInPlaceAndFullTable) {
  gRuns.clear();
  SYNCTASK_add(gRecorded, -1, 0);
  SYNCTASK_add(gRecorded, 0, 5);  // the same function: changed in place
  AddNumbered(std::make_integer_sequence<int, SYNCTASK_MAXTASKS - 1>());
  SYNCTASK_add(gEvery, -1, 0);  // a 17th task: not added, not reported
  gRuns.clear();
  SYNCTASK_run(0);
  EXPECT_TRUE(gRuns.empty());  // neither the delayed one nor the 17th ran
  Advance(5);
  SYNCTASK_run(0);
  EXPECT_EQ(gRuns, std::vector<int>{base});
}

}  // namespace
