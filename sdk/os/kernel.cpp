// The wait machinery every blocking OS call goes through, and the runnable count
// that lets the virtual clock know when the process is idle.
//
// One lock guards all of it. A waker takes the waiting thread off its list and
// counts it runnable again before it lets go of the lock, so the count never drops
// to zero while a woken thread has yet to run.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "sdk/os/clock.h"
#include "sdk/os/internal.h"

namespace osi {
namespace {

struct Kernel {
  std::mutex lock;
  int runnable = 0;                          // OS threads running and not blocked
  std::vector<OSThreadHost*> idleWatchers;   // threads waiting for runnable to drop
  std::vector<OSThreadHost*> sleepers;       // virtual-clock sleepers
};

// Never destroyed: detached and parked threads may still use it while the process
// ends.
Kernel& K() {
  static Kernel* k = new Kernel;
  return *k;
}

std::atomic<OSThreadHost*> gMain{nullptr};

thread_local OSThreadHost* tSelf = nullptr;

// Records of threads the OS did not create are kept for good: code may call the OS
// from static destructors after the thread's own thread-locals are gone.
struct Adopted {
  std::mutex lock;
  std::vector<OSThreadHost*> hosts;
};

Adopted& TheAdopted() {
  static Adopted* a = new Adopted;
  return *a;
}

void Unlink(WaitList* list, OSThreadHost* host) {
  for (OSThreadHost** p = &list->head; *p; p = &(*p)->nextWaiter) {
    if (*p == host) {
      *p = host->nextWaiter;
      break;
    }
  }
  host->nextWaiter = nullptr;
}

void Append(WaitList* list, OSThreadHost* host) {
  OSThreadHost** p = &list->head;
  while (*p) p = &(*p)->nextWaiter;
  *p = host;
  host->nextWaiter = nullptr;
}

void RemoveSleeper(OSThreadHost* host) {
  if (!host->sleeping) return;
  auto& s = K().sleepers;
  s.erase(std::find(s.begin(), s.end(), host));
  host->sleeping = false;
}

void NotifyIdleWatchers() {
  for (OSThreadHost* w : K().idleWatchers) w->cv.notify_all();
}

void RemoveIdleWatcher(OSThreadHost* host) {
  auto& w = K().idleWatchers;
  w.erase(std::find(w.begin(), w.end(), host));
}

// Takes a blocked thread off whatever it waits on and makes it runnable.
void Unblock(OSThreadHost* host, WakeReason reason) {
  if (!host->blocked) return;
  if (host->waitingOn) Unlink(host->waitingOn, host);
  host->waitingOn = nullptr;
  RemoveSleeper(host);
  host->blocked = false;
  host->wake = reason;
  if (host->thread) host->thread->state = 2;
  if (!host->adopted && host->started && !host->terminated) {
    host->counted = true;
    ++K().runnable;
  }
  host->cv.notify_all();
}

void MarkBlocked(OSThreadHost* host, WaitList* list) {
  host->blocked = true;
  host->wake = WakeReason::None;
  host->waitingOn = list;
  if (list) Append(list, host);
  if (host->thread) host->thread->state = 4;
  if (host->counted) {
    host->counted = false;
    --K().runnable;
    NotifyIdleWatchers();
  }
}

}  // namespace

std::mutex& KernelLock() { return K().lock; }

OSThreadHost* Self() {
  if (tSelf) return tSelf;
  auto* h = NewHostRecord();
  {
    Adopted& a = TheAdopted();
    std::lock_guard<std::mutex> lk(a.lock);
    a.hosts.push_back(h);
  }
  h->adopted = true;
  h->initial = syscall(SYS_gettid) == getpid();
  h->thread = &h->adoptedRecord;
  h->adoptedRecord.priority = 16;
  h->adoptedRecord.state = 2;
  h->adoptedRecord.host = h;
  h->started = true;
  tSelf = h;
  return h;
}

void SetSelf(OSThreadHost* host) { tSelf = host; }

bool IsMain(const OSThreadHost* host) {
  const OSThreadHost* main = gMain.load();
  return main ? host == main : host->initial;
}

void CountStarted(OSThreadHost* host) {
  host->counted = true;
  ++K().runnable;
}

void CountStopped(OSThreadHost* host) {
  if (!host->counted) return;
  host->counted = false;
  --K().runnable;
  NotifyIdleWatchers();
}

WakeReason Block(std::unique_lock<std::mutex>& lk, WaitList* list, OSTime timeout) {
  OSThreadHost* self = Self();
  if (self->cancelled && !self->adopted) {
    lk.unlock();
    ExitCurrent(nullptr);
  }
  // A thread blocked on the console lets interrupts run whatever it had masked;
  // here that means letting go of the interrupt lock while it waits. Letting go
  // never waits, so the kernel lock stays held: were it dropped, what the caller
  // waits for (a mutex given back, a message) could come and its wake-up be
  // lost before this thread is on the wait list.
  const bool heldInterrupts = HoldsInterrupts();
  if (heldInterrupts) OSEnableInterrupts();
  const bool isVirtual = OSHostGetClock() == OSHostClock::Virtual;
  MarkBlocked(self, list);
  std::chrono::steady_clock::time_point realDeadline;
  if (timeout >= 0) {
    if (isVirtual) {
      self->deadline = VirtualNow() + timeout;
      self->sleeping = true;
      K().sleepers.push_back(self);
    } else {
      realDeadline = std::chrono::steady_clock::now() +
                     std::chrono::nanoseconds(TicksToNanoseconds(timeout));
    }
  }

  if (isVirtual && IsMain(self) && !self->counted) {
    // The main thread drives time: once nothing else can run, it advances.
    K().idleWatchers.push_back(self);
    while (self->blocked) {
      self->cv.wait(lk, [&] { return !self->blocked || K().runnable == 0; });
      if (!self->blocked) break;
      lk.unlock();
      // What a device held back may be what this thread waits for; time moves
      // on only once nothing is left to run.
      if (!RaiseHeldInterrupts()) OSHostAdvanceRetrace();
      lk.lock();
    }
    RemoveIdleWatcher(self);
  } else if (timeout >= 0 && !isVirtual) {
    while (self->blocked) {
      if (self->cv.wait_until(lk, realDeadline) == std::cv_status::timeout) {
        Unblock(self, WakeReason::Timeout);
      }
    }
  } else {
    self->cv.wait(lk, [&] { return !self->blocked; });
  }

  const WakeReason reason = self->wake;
  if (self->cancelled && !self->adopted) {
    lk.unlock();
    ExitCurrent(nullptr);
  }
  if (heldInterrupts) {
    lk.unlock();
    OSDisableInterrupts();
    lk.lock();
  }
  return reason;
}

void WakeAll(WaitList* list) {
  while (list->head) Unblock(list->head, WakeReason::Woken);
}

void CancelBlocked(OSThreadHost* host) { Unblock(host, WakeReason::Cancelled); }

void WaitIdle() {
  if (HoldsInterrupts()) return;
  OSThreadHost* self = Self();
  osi::KernelHold lk;
  K().idleWatchers.push_back(self);
  self->cv.wait(lk, [&] { return K().runnable - (self->counted ? 1 : 0) <= 0; });
  RemoveIdleWatcher(self);
}

bool EarliestSleeper(OSTime* deadline) {
  osi::KernelHold lk;
  const auto& s = K().sleepers;
  if (s.empty()) return false;
  OSTime best = s.front()->deadline;
  for (const OSThreadHost* h : s) best = std::min(best, h->deadline);
  *deadline = best;
  return true;
}

void WakeSleepers(OSTime now) {
  osi::KernelHold lk;
  // Copy first: waking edits the list.
  std::vector<OSThreadHost*> due;
  for (OSThreadHost* h : K().sleepers) {
    if (h->deadline <= now) due.push_back(h);
  }
  for (OSThreadHost* h : due) Unblock(h, WakeReason::Timeout);
}

}  // namespace osi

void OSHostSetMainThread() { osi::gMain.store(osi::Self()); }
bool OSHostIsMainThread() { return osi::IsMain(osi::Self()); }
void OSHostWaitIdle() { osi::WaitIdle(); }
