// What the parts of sdk/os share and nothing outside sdk/os (and its tests) uses:
// the kernel lock, the thread records, the wait machinery and the runnable count
// the virtual clock waits on.
#pragma once

#include "sdk/mem/mem.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "sdk/os/os.h"

namespace osi {

// Threads waiting on one object, in the order they started waiting. Plain data,
// so it can live inside the console's structures (their impl bytes).
struct WaitList {
  OSThreadHost* head;
};

enum class WakeReason : uint8_t { None, Woken, Timeout, Cancelled };

}  // namespace osi

// The host side of one OSThread. Every field is guarded by the kernel lock.
struct OSThreadHost {
  OSThread* thread = nullptr;  // the console record
  OSThread adoptedRecord{};    // the record of a thread not made with OSCreateThread
  OSThreadFunc func = nullptr;
  void* param = nullptr;
  void* result = nullptr;
  int32_t suspend = 1;
  uint32_t stackSize = 0;
  bool adopted = false;     // a host thread the OS did not create (the main thread, tests)
  bool initial = false;     // the process's first thread
  bool started = false;
  bool counted = false;     // part of the runnable count: started, not blocked, not ended
  bool blocked = false;
  bool cancelled = false;
  bool terminated = false;
  osi::WakeReason wake = osi::WakeReason::None;
  osi::WaitList joiners{};
  osi::WaitList* waitingOn = nullptr;
  OSThreadHost* nextWaiter = nullptr;
  bool sleeping = false;    // in the virtual clock's sleeper list
  OSTime deadline = 0;      // virtual-clock deadline while sleeping
  OSMutex* ownedMutexes = nullptr;
  std::condition_variable cv;
  // Bumped with every notify of cv, so that a waiter may spin on it unlocked.
  std::atomic<uint32_t> pokes{0};
};

namespace osi {

// Guards every OS object (queues, mutexes, thread records) and the accounting.
// Order: the clock's advance lock, then the interrupt lock, then this one.
std::mutex& KernelLock();

// A hold of the kernel lock. While it lasts, allocations made on this thread go to
// the host's allocator: the program's global new takes a pool mutex, which is an
// OS mutex, so allocating under the kernel lock must never reach the game's pools.
using HostAllocScope = MEMHostAllocScope;
// Thread records are freed under the kernel lock, so they come from the host too.
inline OSThreadHost* NewHostRecord() {
  const HostAllocScope scope;
  return new OSThreadHost;
}

class KernelHold : private HostAllocScope, public std::unique_lock<std::mutex> {
 public:
  KernelHold() : std::unique_lock<std::mutex>(KernelLock()) {}
};

// The calling thread's record; threads the OS did not create get one on first use.
OSThreadHost* Self();
bool IsMain(const OSThreadHost* host);

// Blocks the calling thread on list (may be null) until a waker takes it off, the
// timeout in ticks of the current clock passes (negative: none) or, for the main
// thread under the virtual clock, the process is idle, in which case it advances
// one retrace and keeps waiting. Releases lk while it waits, and the interrupt lock
// if the caller held it, so callers re-check their condition afterwards. A
// cancelled thread never returns from here.
WakeReason Block(std::unique_lock<std::mutex>& lk, WaitList* list, OSTime timeout = -1);
// Takes every thread off list and lets it run again. Holding the kernel lock.
void WakeAll(WaitList* list);
// Takes a thread being cancelled out of its wait. Holding the kernel lock.
void CancelBlocked(OSThreadHost* host);
// Makes host the calling thread's record (the first thing an OS thread does).
void SetSelf(OSThreadHost* host);

// Ends the calling OS thread: releases what it holds, hands result to a joiner and
// parks the host thread.
[[noreturn]] void ExitCurrent(void* result);
// Releases the OS mutexes a thread still holds as it ends. Holding the kernel lock.
void ReleaseOwnedMutexes(OSThreadHost* host);

// The runnable count, holding the kernel lock: a thread starts to count when it is
// resumed and stops when it ends.
void CountStarted(OSThreadHost* host);
void CountStopped(OSThreadHost* host);
// Returns once the runnable count, the caller left out, is 0 (at once when the
// caller holds the interrupt lock). A hand-off (the clock waiting for what an
// event it fired woke) spins a little first where processors are spare.
void WaitIdle(bool handOff = false);
// Under the virtual clock, once the process is idle: lets the devices raise what
// they hold (OSHostAddIdleHook); true if something was let run. Never while the
// caller holds the interrupt lock.
bool RaiseHeldInterrupts();
// WaitIdle, then the held interrupts and what they wake, until nothing is left.
void Settle(bool handOff = false);

// Virtual-clock sleepers: the earliest deadline, and waking all that are due.
bool EarliestSleeper(OSTime* deadline);
void WakeSleepers(OSTime now);

// Alarms, holding the interrupt lock: the earliest firing time, and firing the
// earliest alarm if it is due at now (periodic ones are set again after now).
bool EarliestAlarm(OSTime* fire);
bool FireEarliestAlarm(OSTime now);
// Lets the alarm thread see a new alarm or a change of clock.
void NotifyAlarmThread();

// The interrupt lock as seen by the calling thread, and a probe for tests: how many
// threads are waiting to take it.
bool HoldsInterrupts();
int InterruptLockWaiters();

// The virtual clock's time, and the host's time base mapped onto the steady clock.
OSTime VirtualNow();
void SetVirtualNow(OSTime now);
int64_t TicksToNanoseconds(OSTime ticks);

// The arguments the program was started with (null-terminated), for OSInit and OSRestart.
char** ProgramArgs(int* argc);
// Ctrl+C and SIGTERM end the program from a thread of their own, through the
// exit handlers; called once, before any other thread starts.
void StartSignalThread();

}  // namespace osi
