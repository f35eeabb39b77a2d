// Console threads as host threads. Priorities are only kept: the host schedules.
#include <condition_variable>
#include <thread>

#include "sdk/os/clock.h"
#include "sdk/os/internal.h"

namespace {

constexpr uint16_t kStateReady = 1;
constexpr uint16_t kStateRunning = 2;
constexpr uint16_t kStateMoribund = 8;

bool ValidPriority(OSPriority p) { return p >= OS_PRIORITY_MAX && p <= OS_PRIORITY_MIN; }

// Holding the kernel lock.
void Release(OSThread* thread) {
  delete thread->host;
  thread->host = nullptr;
  thread->state = 0;
}

// Holding the kernel lock: the thread has ended with result.
void Finish(OSThreadHost* host, void* result) {
  osi::ReleaseOwnedMutexes(host);
  host->result = result;
  host->terminated = true;
  host->thread->state = kStateMoribund;
  osi::CountStopped(host);
  osi::WakeAll(&host->joiners);
  if (host->thread->attr & OS_THREAD_ATTR_DETACH) Release(host->thread);
}

// A thread that ends from inside its own calls cannot unwind them, so its host
// thread waits here for good on a condition no one signals.
[[noreturn]] void Park() {
  static std::condition_variable* never = new std::condition_variable;
  osi::KernelHold lk;
  for (;;) never->wait(lk);
}

void Run(OSThreadHost* host) {
  osi::SetSelf(host);
  void* result = host->func(host->param);
  if (osi::HoldsInterrupts()) OSEnableInterrupts();
  osi::KernelHold lk;
  Finish(host, result);
}

}  // namespace

namespace osi {

void ExitCurrent(void* result) {
  OSThreadHost* self = Self();
  if (self->adopted) OSFatal("OSExitThread: only threads made with OSCreateThread can exit");
  if (HoldsInterrupts()) OSEnableInterrupts();
  {
    osi::KernelHold lk;
    Finish(self, result);
  }
  Park();
}

}  // namespace osi

BOOL OSCreateThread(OSThread* thread, OSThreadFunc func, void* param, void* /*stackTop*/,
                    uint32_t stackSize, OSPriority priority, uint16_t attr) {
  if (!thread || !func || !ValidPriority(priority)) return 0;
  auto* host = osi::NewHostRecord();
  host->thread = thread;
  host->func = func;
  host->param = param;
  host->stackSize = stackSize;
  osi::KernelHold lk;
  thread->priority = priority;
  thread->attr = attr;
  thread->state = kStateReady;
  thread->host = host;
  return 1;
}

int32_t OSResumeThread(OSThread* thread) {
  osi::KernelHold lk;
  OSThreadHost* host = thread->host;
  if (!host || host->adopted || host->terminated) return 0;
  const int32_t previous = host->suspend;
  if (host->suspend > 0) --host->suspend;
  if (host->suspend == 0 && !host->started) {
    host->started = true;
    thread->state = kStateRunning;
    // Counted before it exists, so an idle wait cannot slip past a thread that
    // has yet to be scheduled.
    osi::CountStarted(host);
    std::thread([host] { Run(host); }).detach();
  }
  return previous;
}

void OSCancelThread(OSThread* thread) {
  OSThreadHost* self = osi::Self();
  osi::KernelHold lk;
  OSThreadHost* host = thread->host;
  if (!host || host->terminated) return;
  if (host->adopted) {
    lk.unlock();
    OSReport("OSCancelThread: only threads made with OSCreateThread can be cancelled\n");
    return;
  }
  host->cancelled = true;
  if (host == self) {
    lk.unlock();
    osi::ExitCurrent(nullptr);
  }
  if (!host->started) {
    Finish(host, nullptr);
  } else if (host->blocked) {
    osi::CancelBlocked(host);
  }
}

BOOL OSJoinThread(OSThread* thread, void** result) {
  OSThreadHost* self = osi::Self();
  osi::KernelHold lk;
  OSThreadHost* host = thread->host;
  if (!host || host == self || host->adopted || (thread->attr & OS_THREAD_ATTR_DETACH)) return 0;
  while (!host->terminated) {
    osi::Block(lk, &host->joiners);
    // Another joiner may have taken it, or it was detached meanwhile.
    if (thread->host != host || (thread->attr & OS_THREAD_ATTR_DETACH)) return 0;
  }
  if (result) *result = host->result;
  Release(thread);
  return 1;
}

void OSDetachThread(OSThread* thread) {
  osi::KernelHold lk;
  OSThreadHost* host = thread->host;
  if (!host || host->adopted) return;
  thread->attr |= OS_THREAD_ATTR_DETACH;
  if (host->terminated) Release(thread);
}

OSThread* OSGetCurrentThread() { return osi::Self()->thread; }

BOOL OSIsThreadTerminated(OSThread* thread) {
  osi::KernelHold lk;
  return thread->state == kStateMoribund || thread->state == 0;
}

void OSYieldThread() {
  OSThreadHost* self = osi::Self();
  bool cancelled;
  {
    osi::KernelHold lk;
    cancelled = self->cancelled && !self->adopted;
  }
  if (cancelled) osi::ExitCurrent(nullptr);
  // A main thread that yields under the virtual clock is polling for another
  // thread's work: let that work run to its end first, so that what the poll
  // sees does not depend on how fast the host ran the other threads.
  if (OSHostGetClock() == OSHostClock::Virtual && osi::IsMain(self)) {
    osi::Settle();
    return;
  }
  std::this_thread::yield();
}

void OSExitThread(void* result) { osi::ExitCurrent(result); }

void OSSleepTicks(OSTime ticks) {
  if (ticks <= 0) {
    OSYieldThread();
    return;
  }
  osi::KernelHold lk;
  osi::Block(lk, nullptr, ticks);
}

OSPriority OSGetThreadPriority(OSThread* thread) {
  osi::KernelHold lk;
  return thread->priority;
}

BOOL OSSetThreadPriority(OSThread* thread, OSPriority priority) {
  if (!ValidPriority(priority)) return 0;
  osi::KernelHold lk;
  thread->priority = priority;
  return 1;
}
