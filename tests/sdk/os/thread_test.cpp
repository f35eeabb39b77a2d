/*
 * Takes threads through creation, resume, exit, cancel, detach and join, and then through mutexes,
 * sleeps and thread queues. Most tests start a worker on a function that gets its shared state
 * through the void pointer, and that state lives on the test's stack, so the thread must have
 * ended before the test returns. OSHostWaitIdle is the step that brings a worker to its blocking
 * point or its end before the test looks at what it left. Sleeps are measured on the virtual
 * clock, so the expected times are exact.
 */
#include <atomic>

#include "os_test_support.h"

namespace {

using namespace ostest;
using Threads = VirtualClock;

void* ReturnParam(void* p) { return p; }

TEST_F(Threads, CreatedSuspendedRunsOnResumeAndJoinGivesTheResult) {
  OSThread t;
  ASSERT_TRUE(OSCreateThread(&t, ReturnParam, Msg(42), nullptr, 0x1000, 8, 0));
  EXPECT_FALSE(OSIsThreadTerminated(&t));
  EXPECT_EQ(OSGetThreadPriority(&t), 8);
  // The returned 1 shows that creation itself leaves the thread suspended once, so nothing runs
  // before this call.
  EXPECT_EQ(OSResumeThread(&t), 1) << "the suspend count before the call";
  void* result = nullptr;
  EXPECT_TRUE(OSJoinThread(&t, &result));
  EXPECT_EQ(Val(result), 42);
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  EXPECT_FALSE(OSJoinThread(&t, &result)) << "a thread is joined once";
}

TEST_F(Threads, PrioritiesOutsideTheRangeAreRefused) {
  OSThread t;
  EXPECT_FALSE(OSCreateThread(&t, ReturnParam, nullptr, nullptr, 0, 32, 0));
  EXPECT_FALSE(OSCreateThread(&t, ReturnParam, nullptr, nullptr, 0, -1, 0));
  // Priorities run from 0 to 31. The calls above try the values just outside, 32 and -1, and this
  // one the upper end.
  ASSERT_TRUE(OSCreateThread(&t, ReturnParam, nullptr, nullptr, 0, 31, 0));
  EXPECT_FALSE(OSSetThreadPriority(&t, 40));
  EXPECT_TRUE(OSSetThreadPriority(&t, 0));
  EXPECT_EQ(OSGetThreadPriority(&t), 0);
  // The thread was never resumed, so the cancel is what ends it and lets the join return.
  OSCancelThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
}

void ExitInner() { OSExitThread(Msg(7)); }
void ExitMiddle() {
  ExitInner();
}
void* ExitFromInside(void*) {
  ExitMiddle();
  return Msg(1);  // never reached
}

TEST_F(Threads, ExitFromNestedCallsEndsTheThreadWithItsResult) {
  Worker w;
  ASSERT_TRUE(w.Start(ExitFromInside, nullptr));
  // The 7 comes from the innermost call. A result of 1 would mean that OSExitThread had returned
  // to its callers.
  EXPECT_EQ(Val(w.Join()), 7);
  OSHostWaitIdle();  // an ended thread no longer counts as runnable
}

// No message is ever sent to the queue, so a thread that receives from it while holding the mutex
// stays blocked until it is cancelled.
struct Hostage {
  OSMutex mutex;
  Queue never{1};
  std::atomic<bool> pastTheWait{false};
};

void* HoldAndWait(void* p) {
  auto* h = static_cast<Hostage*>(p);
  OSLockMutex(&h->mutex);
  OSReceiveMessage(&h->never.mq, nullptr, OS_MESSAGE_BLOCK);
  h->pastTheWait = true;
  return Msg(1);
}

TEST_F(Threads, CancelEndsABlockedThreadAndReleasesItsMutex) {
  Hostage h;
  OSInitMutex(&h.mutex);
  Worker w;
  ASSERT_TRUE(w.Start(HoldAndWait, &h));
  // Without this wait the worker might not have locked the mutex yet, and the try below could
  // succeed.
  OSHostWaitIdle();
  EXPECT_FALSE(OSTryLockMutex(&h.mutex));
  OSCancelThread(&w.thread);
  EXPECT_EQ(w.Join(), nullptr);
  // The flag is set right after the blocking receive, so false shows that the cancel ended the
  // thread inside the wait instead of waking it to carry on.
  EXPECT_FALSE(h.pastTheWait);
  EXPECT_TRUE(OSTryLockMutex(&h.mutex));
  OSUnlockMutex(&h.mutex);
}

std::atomic<bool> gRan{false};
void* MarkRan(void*) {
  gRan = true;
  return nullptr;
}

TEST_F(Threads, ThreadCancelledBeforeResumeNeverRuns) {
  OSThread t;
  ASSERT_TRUE(OSCreateThread(&t, MarkRan, nullptr, nullptr, 0, 4, 0));
  OSCancelThread(&t);
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  // Resuming a thread that was cancelled first must not start it; MarkRan would set gRan.
  OSResumeThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_FALSE(gRan);
}

TEST_F(Threads, DetachedThreadCannotBeJoinedAndCleansUpAfterItself) {
  Queue done(1);
  OSThread t;
  ASSERT_TRUE(OSCreateThread(
      &t, [](void* q) -> void* {
        OSSendMessage(&static_cast<Queue*>(q)->mq, Msg(1), OS_MESSAGE_BLOCK);
        return nullptr;
      },
      &done, nullptr, 0, 4, OS_THREAD_ATTR_DETACH));
  EXPECT_FALSE(OSJoinThread(&t, nullptr));
  OSResumeThread(&t);
  ASSERT_TRUE(OSReceiveMessage(&done.mq, nullptr, OS_MESSAGE_BLOCK));
  // The message is sent before the thread function returns, so receiving it does not yet mean that
  // the thread has ended.
  OSHostWaitIdle();
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  EXPECT_EQ(t.host, nullptr);
}

struct Shared {
  OSMutex mutex;
  std::atomic<int> depth{0};
};

void* TryFromOtherThread(void* p) {
  auto* s = static_cast<Shared*>(p);
  // A successful try is not unlocked here. The mutex is released by the end of the thread, which
  // the last checks of the test depend on.
  return Msg(OSTryLockMutex(&s->mutex));
}

TEST_F(Threads, MutexIsRecursiveAndExcludesOtherThreadsUntilFullyUnlocked) {
  Shared s;
  OSInitMutex(&s.mutex);
  OSLockMutex(&s.mutex);
  EXPECT_TRUE(OSTryLockMutex(&s.mutex));
  // This is the third hold, as the successful try above counts too. Two unlocks bring it from 3 to
  // 1, still closed to others, and the third frees it.
  OSLockMutex(&s.mutex);
  auto tryElsewhere = [&] {
    Worker w;
    EXPECT_TRUE(w.Start(TryFromOtherThread, &s));
    return Val(w.Join()) != 0;
  };
  EXPECT_FALSE(tryElsewhere());
  OSUnlockMutex(&s.mutex);
  OSUnlockMutex(&s.mutex);
  EXPECT_FALSE(tryElsewhere()) << "still held once";
  OSUnlockMutex(&s.mutex);
  EXPECT_TRUE(tryElsewhere());
  EXPECT_TRUE(OSTryLockMutex(&s.mutex)) << "the worker ended holding it, which released it";
  OSUnlockMutex(&s.mutex);
}

// Serves two workers: HoldWhileSleeping uses the mutex, SleepThenReport the queue, and both sleep
// for the given ticks.
struct Sleeper {
  OSMutex mutex;
  OSTime ticks;
  Queue report{1};
};

void* HoldWhileSleeping(void* p) {
  auto* s = static_cast<Sleeper*>(p);
  OSLockMutex(&s->mutex);
  OSSleepTicks(s->ticks);
  OSUnlockMutex(&s->mutex);
  return nullptr;
}

TEST_F(Threads, MainThreadWaitingOnAMutexLetsTheHolderSleepItOut) {
  Sleeper s;
  OSInitMutex(&s.mutex);
  s.ticks = 2 * kOSHostRetraceTicks;
  const OSTime t0 = OSGetTime();
  Worker w;
  ASSERT_TRUE(w.Start(HoldWhileSleeping, &s));
  // Lets the worker take the mutex and fall asleep first, so that the lock below really has to
  // wait.
  OSHostWaitIdle();
  OSLockMutex(&s.mutex);
  EXPECT_EQ(OSGetTime() - t0, 2 * kOSHostRetraceTicks);
  EXPECT_EQ(gRetraces, 2);
  OSUnlockMutex(&s.mutex);
  w.Join();
}

void* SleepThenReport(void* p) {
  auto* s = static_cast<Sleeper*>(p);
  OSSleepTicks(s->ticks);
  OSSendMessage(&s->report.mq, Msg(OSGetTime()), OS_MESSAGE_BLOCK);
  return nullptr;
}

TEST_F(Threads, WorkerSleepEndsExactlyAtItsVirtualDeadline) {
  Sleeper s;
  s.ticks = 1000;
  const OSTime t0 = OSGetTime();
  Worker w;
  ASSERT_TRUE(w.Start(SleepThenReport, &s));
  OSMessage m;
  ASSERT_TRUE(OSReceiveMessage(&s.report.mq, &m, OS_MESSAGE_BLOCK));
  // The worker reads the clock at its own deadline, 1000 ticks on, although the main thread moves
  // a whole retrace at a time.
  EXPECT_EQ(Val(m), t0 + 1000);
  EXPECT_EQ(OSGetTime(), t0 + kOSHostRetraceTicks) << "the main thread advanced one retrace";
  w.Join();
}

struct Wakeups {
  OSThreadQueue queue;
  std::atomic<int> count{0};
};

void* SleepThreeTimes(void* p) {
  auto* s = static_cast<Wakeups*>(p);
  for (int i = 0; i < 3; ++i) {
    OSSleepThread(&s->queue);
    ++s->count;
  }
  return nullptr;
}

TEST_F(Threads, ThreadQueueWakesTheSleeperEachTime) {
  Wakeups s;
  OSInitThreadQueue(&s.queue);
  Worker w;
  ASSERT_TRUE(w.Start(SleepThreeTimes, &s));
  for (int i = 1; i <= 3; ++i) {
    // The sleeper must be in the queue before the wakeup. The second wait gives it time to raise
    // the count and go back to sleep or end.
    OSHostWaitIdle();
    OSWakeupThread(&s.queue);
    OSHostWaitIdle();
    EXPECT_EQ(s.count, i);
  }
  w.Join();
}

TEST(CurrentThread, MainThreadHasAStableRecord) {
  OSThread* self = OSGetCurrentThread();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(OSGetCurrentThread(), self);
  EXPECT_TRUE(OSHostIsMainThread());
  Worker w;
  ASSERT_TRUE(w.Start([](void*) -> void* { return Msg(OSHostIsMainThread()); }, nullptr));
  EXPECT_EQ(Val(w.Join()), 0);
}

}  // namespace
