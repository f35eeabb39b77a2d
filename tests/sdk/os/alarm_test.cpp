/*
 * Checks alarms and the interrupt lock that their handlers run under. The alarm tests use the
 * virtual clock, where due handlers have run by the time OSHostAdvanceTicks returns, and leave
 * their marks in plain globals that a test clears first. The lock tests cover nested disabling.
 * One of them switches to the real clock, where a separate thread runs the handler, so its flags
 * are atomic and are waited for with Eventually.
 */
#include <thread>
#include <vector>

#include "os_test_support.h"
#include "sdk/os/internal.h"

namespace {

using namespace ostest;
using Alarms = VirtualClock;

constexpr OSTime P = 1000;

int gFired = 0;
void Count(OSAlarm*, OSContext*) { ++gFired; }

struct PeriodicCase {
  const char* what;
  OSTime startOffset;  // from now
  OSTime advance;
  int fires;
};

// Firings due before now are skipped, but one due exactly now isn't. With P = 1000, a start at
// -2500 leaves 500, 1500 and 2500 within the 3000 ticks advanced, so 3 firings; a start at -3000
// leaves 0, 1000, 2000 and 3000, so 4.
TEST_F(Alarms, PeriodicAlarmFiresOncePerPeriodThatIsNotInThePast) {
  const PeriodicCase cases[] = {
      {"starting now: fires now and after each period", 0, 3 * P, 4},
      {"started 2.5 periods ago: the missed firings are skipped", -5 * P / 2, 3 * P, 3},
      {"started exactly 3 periods ago: fires now", -3 * P, 3 * P, 4},
      {"starting later", 10 * P, 3 * P, 0},
      {"nothing before the first period ends", P / 2, P / 4, 0},
  };
  for (const PeriodicCase& c : cases) {
    SCOPED_TRACE(c.what);
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    gFired = 0;
    OSSetPeriodicAlarm(&alarm, OSGetTime() + c.startOffset, P, Count);
    OSHostAdvanceTicks(c.advance);
    EXPECT_EQ(gFired, c.fires);
    OSCancelAlarm(&alarm);
    OSHostAdvanceTicks(10 * P);
    EXPECT_EQ(gFired, c.fires) << "a cancelled alarm stays silent";
  }
}

void CancelOnSecond(OSAlarm* alarm, OSContext*) {
  if (++gFired == 2) OSCancelAlarm(alarm);
}

TEST_F(Alarms, HandlerCanCancelItsOwnPeriodicAlarm) {
  OSAlarm alarm;
  OSCreateAlarm(&alarm);
  gFired = 0;
  OSSetPeriodicAlarm(&alarm, OSGetTime() + P, P, CancelOnSecond);
  // Ten periods pass in a single advance, so the cancel has to take effect while that advance is
  // still running.
  OSHostAdvanceTicks(10 * P);
  EXPECT_EQ(gFired, 2);
}

struct Firing {
  uint32_t tag;
  OSTime at;
  bool interruptsHeld;
  bool operator==(const Firing&) const = default;
};
std::vector<Firing> gFirings;

void Record(OSAlarm* alarm, OSContext*) {
  // Disabling inside a handler reports them already disabled.
  const BOOL wasEnabled = OSDisableInterrupts();
  OSRestoreInterrupts(wasEnabled);
  gFirings.push_back({alarm->tag, OSGetTime(), !wasEnabled});
}

TEST_F(Alarms, SeveralAlarmsFireInTimeOrderAtTheirOwnTimesUnderTheLock) {
  gFirings.clear();
  const OSTime t0 = OSGetTime();
  OSAlarm a, b, c, d;
  for (OSAlarm* x : {&a, &b, &c, &d}) OSCreateAlarm(x);
  a.tag = 1;
  b.tag = 2;
  c.tag = 3;
  d.tag = 4;
  OSSetAlarm(&a, 300, Record);
  OSSetAlarm(&b, 100, Record);
  OSSetAlarm(&c, 100, Record);  // same time as b, set later: fires after it
  OSSetPeriodicAlarm(&d, t0 + 50, 200, Record);
  // The periodic alarm is due at 50, 250 and 450. Splitting the time at 250 checks that a firing
  // right on the boundary comes once, neither lost nor repeated.
  OSHostAdvanceTicks(250);
  OSHostAdvanceTicks(250);
  OSCancelAlarm(&d);
  const std::vector<Firing> expected = {
      {4, t0 + 50, true}, {2, t0 + 100, true}, {3, t0 + 100, true},
      {4, t0 + 250, true}, {1, t0 + 300, true}, {4, t0 + 450, true},
  };
  EXPECT_EQ(gFirings, expected);
  EXPECT_EQ(OSGetTime(), t0 + 500);
}

TEST_F(Alarms, SettingAnArmedAlarmAgainMovesIt) {
  OSAlarm alarm;
  OSCreateAlarm(&alarm);
  gFired = 0;
  OSSetAlarm(&alarm, 100, Count);
  OSSetAlarm(&alarm, 1000, Count);
  OSHostAdvanceTicks(999);
  EXPECT_EQ(gFired, 0);
  OSHostAdvanceTicks(1);
  EXPECT_EQ(gFired, 1);
  OSHostAdvanceTicks(5000);
  EXPECT_EQ(gFired, 1) << "one-shot";
}

std::atomic<bool> gRealFired{false};
std::atomic<bool> gRealFiredUnderLock{false};
void MarkReal(OSAlarm*, OSContext*) {
  // Stored before gRealFired, so a test that sees gRealFired set also reads the final value of
  // this flag.
  gRealFiredUnderLock = osi::HoldsInterrupts();
  gRealFired = true;
}

// Waits for the alarm thread to get to cond, yielding to it; the bound (a count
// of yields, not a time) only turns a broken lock into a failure instead of a hang.
template <typename F>
bool Eventually(F cond) {
  for (long yields = 0; yields < 100000000L; ++yields) {
    if (cond()) return true;
    std::this_thread::yield();
  }
  return cond();
}

TEST(InterruptLock, KeepsAnAlarmHandlerOutUntilRestored) {
  OSHostSetClock(OSHostClock::Real);
  gRealFired = false;
  OSAlarm alarm;
  OSCreateAlarm(&alarm);
  const BOOL level = OSDisableInterrupts();
  EXPECT_TRUE(level);
  EXPECT_FALSE(OSDisableInterrupts()) << "nested disable reports them disabled";
  EXPECT_FALSE(OSRestoreInterrupts(0)) << "restoring the nested level keeps them disabled";
  OSSetAlarm(&alarm, 0, MarkReal);
  // The alarm thread is due at once and must now be stuck on the lock.
  ASSERT_TRUE(Eventually([] { return osi::InterruptLockWaiters() > 0; }));
  // A waiter on the lock shows that the alarm thread has got this far, so the handler is being
  // held out and isn't merely late.
  EXPECT_FALSE(gRealFired);
  OSRestoreInterrupts(level);
  ASSERT_TRUE(Eventually([] { return gRealFired.load(); }));
  EXPECT_TRUE(gRealFiredUnderLock);
}

// The calls return the state before them and keep no count of depth: after two disables, one
// enable releases the lock.
TEST(InterruptLock, RestoreSetsTheLevelAndEnableReleasesAtAnyDepth) {
  EXPECT_TRUE(OSDisableInterrupts());
  EXPECT_FALSE(OSDisableInterrupts());
  EXPECT_FALSE(OSEnableInterrupts());
  EXPECT_FALSE(osi::HoldsInterrupts());
  EXPECT_TRUE(OSRestoreInterrupts(0)) << "restoring FALSE disables again";
  EXPECT_TRUE(osi::HoldsInterrupts());
  EXPECT_FALSE(OSRestoreInterrupts(1));
  EXPECT_FALSE(osi::HoldsInterrupts());
}

}  // namespace
