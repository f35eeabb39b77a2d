#include <atomic>
#include <string>
#include <thread>

#include "os_test_support.h"

namespace {

using namespace ostest;
using Clock = VirtualClock;

TEST(TimeBase, ConversionsUseTheConsoleRate) {
  static_assert(OS_TIMER_CLOCK == 60750000u);
  static_assert(kOSHostRetraceTicks == 1013512);
  struct Case {
    OSTime ticks;
    int64_t ms, us;
  } const cases[] = {
      {OSSecondsToTicks(1), 1000, 1000000},
      {OSMillisecondsToTicks(16), 16, 16000},
      {OSMicrosecondsToTicks(1), 0, 0},  // 60.75 ticks truncate to 60
      {OSMicrosecondsToTicks(8), 0, 8},
      {kOSHostRetraceTicks, 16, 16683},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OSTicksToMilliseconds(c.ticks), c.ms) << c.ticks;
    EXPECT_EQ(OSTicksToMicroseconds(c.ticks), c.us) << c.ticks;
  }
}

TEST_F(Clock, VirtualTimeMovesOnlyWhenAdvanced) {
  const OSTime t0 = OSGetTime();
  EXPECT_EQ(OSGetTime(), t0);
  OSHostAdvanceTicks(123);
  EXPECT_EQ(OSGetTime(), t0 + 123);
  EXPECT_EQ(gRetraces, 0) << "ticks alone run no retrace";
  OSHostAdvanceRetrace();
  EXPECT_EQ(OSGetTime(), t0 + 123 + kOSHostRetraceTicks);
  EXPECT_EQ(gRetraces, 1);
  EXPECT_EQ(OSGetTick(), OSTick(OSGetTime()));
}

TEST(RealClock, FollowsTheHostAndIgnoresAdvances) {
  OSHostSetClock(OSHostClock::Real);
  const OSTime t0 = OSGetTime();
  OSHostAdvanceTicks(OSSecondsToTicks(3600));
  EXPECT_LT(OSGetTime() - t0, OSSecondsToTicks(60));
  EXPECT_GE(OSGetTime(), t0);
  // It starts from the host's date: some time after this code was written.
  OSCalendarTime td;
  OSTicksToCalendarTime(t0, &td);
  EXPECT_GE(td.year, 2024);
}

TEST_F(Clock, MainThreadSleepAdvancesExactlyTheRetracesNeeded) {
  const OSTime R = kOSHostRetraceTicks;
  struct Case {
    OSTime ticks;
    int retraces;
  } const cases[] = {{0, 0}, {1, 1}, {R - 1, 1}, {R, 1}, {R + 1, 2}, {5 * R, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    gRetraces = 0;
    const OSTime t0 = OSGetTime();
    OSSleepTicks(c.ticks);
    EXPECT_EQ(gRetraces, c.retraces);
    EXPECT_EQ(OSGetTime() - t0, c.retraces * R);
  }
}

struct Busy {
  Queue start{1};
  std::atomic<OSTime> seen{-1};
};

// Keeps busy for a while after the start signal, then notes the time it sees.
void* WorkThenNote(void* p) {
  auto* b = static_cast<Busy*>(p);
  OSReceiveMessage(&b->start.mq, nullptr, OS_MESSAGE_BLOCK);
  volatile uint64_t sink = 0;
  for (int i = 0; i < 2000; ++i) {
    OSYieldThread();
    for (int j = 0; j < 100; ++j) sink = sink + j;
  }
  b->seen = OSGetTime();
  return nullptr;
}

TEST_F(Clock, MainThreadSleepWaitsForABusyThreadBeforeTimeMoves) {
  Busy b;
  Worker w;
  ASSERT_TRUE(w.Start(WorkThenNote, &b));
  const OSTime t0 = OSGetTime();
  OSSendMessage(&b.start.mq, nullptr, OS_MESSAGE_BLOCK);
  OSSleepTicks(1);
  EXPECT_EQ(b.seen, t0) << "time moved while the worker was still running";
  EXPECT_EQ(gRetraces, 1);
  w.Join();
}

// Alarms in quick succession within one advance, and one in the next, each
// relayed from thread to thread: however a waiting thread waits (spinning
// while the clock advances, or asleep), each one sees the time of the alarm
// that started it, and the relay never stalls.
constexpr int kRelayAlarms = 9;
struct Relay {
  Queue first{16}, second{16};
  OSAlarm alarms[kRelayAlarms];
  OSTime seenFirst[kRelayAlarms] = {}, seenSecond[kRelayAlarms] = {};
};
Relay* gRelay = nullptr;

void PostToFirst(OSAlarm* a, OSContext*) {
  OSSendMessage(&gRelay->first.mq, Msg(a - gRelay->alarms), OS_MESSAGE_NOBLOCK);
}

void* FirstHop(void*) {
  for (int n = 0; n < kRelayAlarms; ++n) {
    OSMessage m;
    OSReceiveMessage(&gRelay->first.mq, &m, OS_MESSAGE_BLOCK);
    gRelay->seenFirst[Val(m)] = OSGetTime();
    // Every third one works for longer than a waiter spins.
    if (n % 3 == 2) {
      const OSTick start = OSGetTick();
      volatile uint64_t sink = 0;
      for (int i = 0; i < 300000; ++i) sink = sink + i;
      EXPECT_EQ(OSGetTick(), start) << "time moved while this thread ran";
    }
    OSSendMessage(&gRelay->second.mq, m, OS_MESSAGE_BLOCK);
  }
  return nullptr;
}

void* SecondHop(void*) {
  for (int n = 0; n < kRelayAlarms; ++n) {
    OSMessage m;
    OSReceiveMessage(&gRelay->second.mq, &m, OS_MESSAGE_BLOCK);
    gRelay->seenSecond[Val(m)] = OSGetTime();
  }
  return nullptr;
}

TEST_F(Clock, ThreadsWokenOneAfterAnotherWithinAnAdvanceSeeEachAlarmsTime) {
  Relay relay;
  gRelay = &relay;
  Worker first, second;
  ASSERT_TRUE(first.Start(FirstHop, nullptr));
  ASSERT_TRUE(second.Start(SecondHop, nullptr));
  OSHostWaitIdle();
  const OSTime t0 = OSGetTime();
  // Eight 1,000 ticks apart in the first retrace, the last one in the second.
  OSTime due[kRelayAlarms];
  for (int i = 0; i < kRelayAlarms; ++i) {
    due[i] = i < kRelayAlarms - 1 ? 1000 * (i + 1) : kOSHostRetraceTicks + 500;
    OSCreateAlarm(&relay.alarms[i]);
    OSSetAlarm(&relay.alarms[i], due[i], PostToFirst);
  }
  OSHostAdvanceRetrace();
  OSHostAdvanceRetrace();
  first.Join();
  second.Join();
  for (int i = 0; i < kRelayAlarms; ++i) {
    EXPECT_EQ(relay.seenFirst[i], t0 + due[i]) << i;
    EXPECT_EQ(relay.seenSecond[i], t0 + due[i]) << i;
  }
  EXPECT_EQ(OSGetTime(), t0 + 2 * kOSHostRetraceTicks);
  gRelay = nullptr;
}

// The quiet mark, taken on a thread while the main thread waits: the same
// while nothing else runs, another once a thread was let run, and never one
// on the main thread.
struct Marks {
  Queue toMain{1}, toOther{1};
  uint64_t first = 0, again = 0, afterOther = 0;
};

void* MarkAroundAWake(void* arg) {
  auto* m = static_cast<Marks*>(arg);
  // 0 until the main thread is inside its wait.
  while ((m->first = OSHostQuietMark()) == 0) std::this_thread::yield();
  m->again = OSHostQuietMark();
  OSSendMessage(&m->toOther.mq, Msg(1), OS_MESSAGE_BLOCK);
  m->afterOther = OSHostQuietMark();
  OSSendMessage(&m->toMain.mq, Msg(2), OS_MESSAGE_BLOCK);
  return nullptr;
}

void* ReceiveOne(void* arg) {
  OSMessage msg;
  OSReceiveMessage(&static_cast<Marks*>(arg)->toOther.mq, &msg, OS_MESSAGE_BLOCK);
  return nullptr;
}

TEST_F(Clock, TheQuietMarkChangesOnceAThreadIsLetRun) {
  Marks m;
  Worker other, marker;
  ASSERT_TRUE(other.Start(ReceiveOne, &m));
  OSHostWaitIdle();
  ASSERT_TRUE(marker.Start(MarkAroundAWake, &m));
  OSMessage msg;
  OSReceiveMessage(&m.toMain.mq, &msg, OS_MESSAGE_BLOCK);
  marker.Join();
  other.Join();
  EXPECT_NE(m.first, 0u);
  EXPECT_EQ(m.again, m.first);
  EXPECT_NE(m.afterOther, m.first);
  EXPECT_EQ(OSHostQuietMark(), 0u);
}

std::atomic<bool> gHookUnderLock{false};
void HookUnderLock() {
  const BOOL wasEnabled = OSDisableInterrupts();
  OSRestoreInterrupts(wasEnabled);
  gHookUnderLock = !wasEnabled;
}

TEST_F(Clock, RetraceHookRunsHoldingTheInterruptLock) {
  OSHostSetRetraceHook(HookUnderLock);
  OSHostAdvanceRetrace();
  EXPECT_TRUE(gHookUnderLock);
}

// Two devices that hold their interrupts until the process is idle, each
// releasing its own to a thread of its own that runs the handler.
struct HeldDevice {
  explicit HeldDevice(char n) : name(n) {}
  char name;
  HeldDevice* raises = nullptr;  // made to hold an interrupt by this one's handler
  std::atomic<bool> held{false};
  Queue release{1};
  Worker thread;
};
std::string gHandled;  // written under the interrupt lock
HeldDevice gFirst('A');
HeldDevice gSecond('B');

void* RunHeldDevice(void* p) {
  auto* d = static_cast<HeldDevice*>(p);
  for (;;) {
    OSMessage m = nullptr;
    OSReceiveMessage(&d->release.mq, &m, OS_MESSAGE_BLOCK);
    if (Val(m) == 0) return nullptr;
    const BOOL level = OSDisableInterrupts();
    gHandled += d->name;
    if (d->raises != nullptr) d->raises->held = true;
    OSRestoreInterrupts(level);
  }
}

bool ReleaseHeld(HeldDevice& d) {
  if (!d.held.exchange(false)) return false;
  OSSendMessage(&d.release.mq, Msg(1), OS_MESSAGE_NOBLOCK);
  return true;
}
bool ReleaseFirst() { return ReleaseHeld(gFirst); }
bool ReleaseSecond() { return ReleaseHeld(gSecond); }

TEST_F(Clock, AYieldLetsEveryDeviceRaiseWhatItHeldOneAtATimeInTheOrderAdded) {
  OSHostAddIdleHook(ReleaseFirst);
  OSHostAddIdleHook(ReleaseSecond);
  ASSERT_TRUE(gFirst.thread.Start(RunHeldDevice, &gFirst));
  ASSERT_TRUE(gSecond.thread.Start(RunHeldDevice, &gSecond));
  struct Case {
    bool first, second, firstRaisesSecond;
    const char* handled;
  } const cases[] = {
      {true, true, false, "AB"},
      {false, true, false, "B"},
      {true, false, true, "AB"},  // raised by a handler: still before the yield returns
      {false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handled);
    gHandled.clear();
    gFirst.raises = c.firstRaisesSecond ? &gSecond : nullptr;
    gFirst.held = c.first;
    gSecond.held = c.second;
    const OSTime t0 = OSGetTime();
    OSYieldThread();
    const BOOL level = OSDisableInterrupts();
    EXPECT_EQ(gHandled, c.handled);
    OSRestoreInterrupts(level);
    EXPECT_EQ(OSGetTime(), t0);
  }
  for (HeldDevice* d : {&gFirst, &gSecond}) {
    OSSendMessage(&d->release.mq, Msg(0), OS_MESSAGE_BLOCK);
    d->thread.Join();
  }
}

}  // namespace
