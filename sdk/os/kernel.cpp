// The wait machinery every blocking OS call goes through, and the runnable count
// that lets the virtual clock know when the process is idle.
//
// One lock guards all of it. A waker takes the waiting thread off its list and
// counts it runnable again before it lets go of the lock, so the count never drops
// to zero while a woken thread has yet to run.
//
// Each alarm the virtual clock fires hands the process to the thread it wakes
// and back: the clock waits until that thread waits again, a dozen times a
// retrace, and a host thread that went to sleep takes tens of microseconds to
// wake. So in that wait the clock first spins a little, unlocked, on a count
// the waker bumps, and sleeps only if nothing came before the spin ran out -
// but only with a processor to spare: three or more, and none of the device
// helpers awake (the raster workers would need it). Spinning changes nothing the
// game sees.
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

// Longer than a wake-up and the little work an alarm's thread does, short
// enough that a wait that turns out long soon gives its processor back.
constexpr std::chrono::microseconds kHandOffSpin{200};
constexpr uint32_t kSpinFromCpus = 3;
constexpr std::chrono::seconds kRecheckCpus{1};

struct Kernel {
  std::mutex lock;
  int runnable = 0;                          // OS threads running and not blocked
  std::vector<OSThreadHost*> idleWatchers;   // threads waiting for runnable to drop
  std::vector<OSThreadHost*> sleepers;       // virtual-clock sleepers
  // Bumped whenever a thread is let run (woken, started, or the main thread
  // out of a wait), and whether the main thread is inside a wait now: the
  // quiet mark (OSHostQuietMark).
  uint64_t activity = 1;
  bool mainWaiting = false;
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

// Holding the kernel lock.
void Poke(OSThreadHost* host) {
  host->pokes.fetch_add(1, std::memory_order_release);
  host->cv.notify_all();
}

void NotifyIdleWatchers() {
  for (OSThreadHost* w : K().idleWatchers) Poke(w);
}

std::atomic<int> gHelpersAwake{0};

// The processors the process may run on, checked again now and then as they
// may change.
int Cpus() {
  static std::atomic<int64_t> checkedAt{-kRecheckCpus.count()};
  static std::atomic<int> cpus{1};
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (now - checkedAt.load(std::memory_order_relaxed) >= kRecheckCpus.count()) {
    checkedAt.store(now, std::memory_order_relaxed);
    cpus.store(int(OSHostUsableCpus()), std::memory_order_relaxed);
  }
  return cpus.load(std::memory_order_relaxed);
}

bool MaySpin() {
  return gHelpersAwake.load(std::memory_order_relaxed) == 0 && Cpus() >= int(kSpinFromCpus);
}

// Spins, unlocked, until self is poked (true) or `until` passes or spinning
// may not go on (false); holding lk again on return.
bool SpinUntilPoked(std::unique_lock<std::mutex>& lk, OSThreadHost* self,
                    std::chrono::steady_clock::time_point until) {
  const uint32_t seen = self->pokes.load(std::memory_order_acquire);
  lk.unlock();
  bool poked = false;
  for (uint32_t i = 1;; ++i) {
    if (self->pokes.load(std::memory_order_acquire) != seen) {
      poked = true;
      break;
    }
    OSHostCpuPause();
    if ((i & 63) == 0 && (std::chrono::steady_clock::now() >= until || !MaySpin())) break;
  }
  lk.lock();
  return poked;
}

// Waits on self's condition variable until done() holds, holding lk whenever it
// looks; spins first when `spin` and MaySpin (see above).
template <typename F>
void HandOffWait(std::unique_lock<std::mutex>& lk, OSThreadHost* self, bool spin, F done) {
  if (done()) return;
  if (spin && MaySpin()) {
    const auto until = std::chrono::steady_clock::now() + kHandOffSpin;
    for (bool poked = true; poked;) {
      poked = SpinUntilPoked(lk, self, until);
      if (done()) return;
    }
  }
  self->cv.wait(lk, done);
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
  ++K().activity;
  Poke(host);
}

// The main thread inside a wait (holding the kernel lock): it runs nothing
// of the game's until it leaves.
template <typename F> void MainWaits(OSThreadHost* self, F wait) {
  const bool main = IsMain(self);
  if (main) K().mainWaiting = true;
  wait();
  if (!main) return;
  K().mainWaiting = false;
  ++K().activity;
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
  ++K().activity;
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
      MainWaits(self, [&] { self->cv.wait(lk, [&] { return !self->blocked || K().runnable == 0; }); });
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

void WaitIdle(bool handOff) {
  if (HoldsInterrupts()) return;
  OSThreadHost* self = Self();
  osi::KernelHold lk;
  K().idleWatchers.push_back(self);
  MainWaits(self, [&] { HandOffWait(lk, self, handOff, [&] { return K().runnable - (self->counted ? 1 : 0) <= 0; }); });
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
uint64_t OSHostQuietMark() {
  if (OSHostGetClock() != OSHostClock::Virtual) return 0;
  OSThreadHost* self = osi::Self();
  if (osi::IsMain(self)) return 0;
  osi::KernelHold lk;
  const auto& k = osi::K();
  if (!k.mainWaiting || k.runnable - (self->counted ? 1 : 0) != 0) return 0;
  return k.activity;
}

void OSHostHelpersAwake(int change) { osi::gHelpersAwake.fetch_add(change, std::memory_order_relaxed); }
