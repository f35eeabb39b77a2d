#include "sdk/gx/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace sdk::gx {
namespace {

// Long enough to span the set-up between one task and the next (a batch's
// vertices, a copy's rectangle), short enough that an idle pool goes to sleep
// soon and gives its processors back.
constexpr std::chrono::microseconds kSpin{50};
// Spans a woken thread's own wake-up on a busy machine: the thread the warmed
// workers wait for sleeps too, and a sleeper takes up to a few hundred
// microseconds to run again.
constexpr std::chrono::microseconds kWarmSpin{300};
// With this few processors the threads a spinning worker waits for (the one
// that starts tasks, the game beside it) need the processor it would spin
// on, so the pool sleeps at once.
constexpr uint32_t kSpinFromCpus = 3;
constexpr std::chrono::seconds kRecheckCpus{1};
// With this few processors the game's thread needs the one the processor's
// thread leaves, so by default the processor's thread draws alone: a worker
// beside them only takes turns with them, and its sleeping and waking costs
// processor time for nothing.
constexpr uint32_t kAloneFromCpus = 2;

// Spins until ready() holds (true) or `until` has passed (false).
template <typename F> bool SpinUntil(std::chrono::steady_clock::time_point until, F ready) {
  for (uint32_t i = 1;; ++i) {
    if (ready()) return true;
    CpuPause();
    if ((i & 63) == 0 && std::chrono::steady_clock::now() >= until) return ready();
  }
}

// A thread that sleeps and the flag that tells a waker so: only a sleeper
// costs its waker a system call.
struct Sleeper {
  std::atomic<uint32_t> asleep{0};
  bool helper = false;  // a worker, counted awake for the clock (OSHostHelpersAwake)

  // Sleeps until Wake unless ready() holds once the flag is up. A waker makes
  // ready() true before it calls Wake, so either this sees ready() or the
  // waker sees the flag (and clears it, which ends the wait).
  template <typename F> void SleepUnless(F ready) {
    asleep.store(1, std::memory_order_seq_cst);
    if (ready() && asleep.exchange(0, std::memory_order_seq_cst) == 1) return;
    if (helper) OSHostHelpersAwake(-1);
    asleep.wait(1, std::memory_order_seq_cst);
    if (helper) OSHostHelpersAwake(1);
  }
  void Wake() {
    if (asleep.exchange(0, std::memory_order_seq_cst) == 1) asleep.notify_one();
  }
};

// Spins until `until`, then sleeps, until ready() holds.
template <typename F> void WaitUntil(Sleeper& s, std::chrono::steady_clock::time_point until, F ready) {
  if (SpinUntil(until, ready)) return;
  while (!ready()) s.SleepUnless(ready);
}

struct alignas(64) Worker {
  Sleeper sleeper;
  uint32_t index = 0;
  uint64_t generation = 0;  // of the last task this worker saw
  uint32_t warmth = 0;      // the last warming this worker saw
  bool left = false;  // rested out of its task: counted finished already
};

constexpr uint64_t kClosed = uint64_t(1) << 31;

struct Pool {
  Worker workers[kMaxWorkers];
  std::atomic<uint32_t> created{0};
  // The current task: its number above the low byte, its worker count in it.
  // One word, so a worker reads both at once whatever the next task writes.
  alignas(64) std::atomic<uint64_t> task{0};
  WorkerTask fn = nullptr;
  void* ctx = nullptr;
  bool open = false;  // started and not yet waited for
  // Who took part: the task's number (low 32 bits) above bit 32, kClosed once
  // WorkersWait stopped others joining, and the count of those who joined.
  // A worker that wakes after its task closed leaves it alone, so the task
  // waits only for workers that were there in time to take work.
  alignas(64) std::atomic<uint64_t> entry{0};
  alignas(64) std::atomic<uint32_t> finished{0};  // of those who joined
  // A bit per worker resting in a task (WorkerRest); cleared by whoever wakes it.
  alignas(64) std::atomic<uint32_t> resting{0};
  alignas(64) std::atomic<uint32_t> warm{0};  // bumped by WorkersWarm
  Sleeper waiter;  // the thread in WorkersWait
  // How long a thread spins before it sleeps, from the processors the
  // process may run on (checked again now and then, as they may change).
  std::atomic<std::chrono::microseconds::rep> spin{0};
  std::chrono::steady_clock::time_point checked{};
};

// The workers are never joined and may still be running when the process
// exits, so their tasks outlive the static destructors.
Pool& ThePool() {
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool& pool = *new (storage) Pool;
  return pool;
}

// Joins task `generation`; false once it has closed (or a later one began).
bool Join(Pool& pool, uint64_t generation) {
  uint64_t e = pool.entry.load(std::memory_order_seq_cst);
  do {
    if ((e >> 32) != (generation & 0xFFFFFFFFu) || (e & kClosed) != 0) return false;
  } while (!pool.entry.compare_exchange_weak(e, e + 1, std::memory_order_seq_cst));
  return true;
}

// Wakes workers first and first + 1 (of n). Workers wake in a tree: the
// starting thread wakes 0 and 1, worker i wakes 2i + 2 and 2i + 3, so no
// thread pays for more than two system calls.
void WakeChildren(Pool& pool, uint32_t first, uint32_t n) {
  for (uint32_t c = first; c < first + 2 && c < n; ++c) pool.workers[c].sleeper.Wake();
}

// A joined worker is done with the task (or rests out of it): the waiter
// wakes once the last is.
void Finish(Pool& pool) {
  const uint32_t done = pool.finished.fetch_add(1, std::memory_order_seq_cst) + 1;
  const uint64_t e = pool.entry.load(std::memory_order_seq_cst);
  if ((e & kClosed) != 0 && (e & (kClosed - 1)) == done) pool.waiter.Wake();
}

void WorkerMain(Worker& w) {
  // Allocates from the host, as the processor's thread does (ProcessorMain).
  const MEMHostAllocScope hostMemory;
  Pool& pool = ThePool();
  // A worker spins only after a task it ran: tasks meant for fewer workers
  // pass it by without keeping it awake, so the pool's spinning follows the
  // work rather than the number of processors.
  auto spinUntil = std::chrono::steady_clock::now();
  while (true) {
    uint64_t word = 0;
    uint32_t warm = 0;
    WaitUntil(w.sleeper, spinUntil, [&] {
      word = pool.task.load(std::memory_order_acquire);
      if (word >> 8 != w.generation) return true;
      warm = pool.warm.load(std::memory_order_acquire);
      return warm != w.warmth;
    });
    if (word >> 8 == w.generation) {
      w.warmth = warm;
      spinUntil = std::chrono::steady_clock::now() + kWarmSpin;
      continue;
    }
    w.warmth = pool.warm.load(std::memory_order_relaxed);
    w.generation = word >> 8;
    const uint32_t n = uint32_t(word & 255);
    if (w.index >= n || !Join(pool, w.generation)) continue;
    WakeChildren(pool, 2 * w.index + 2, n);
    pool.fn(pool.ctx, w.index);
    spinUntil = std::chrono::steady_clock::now() + WorkersSpin();
    if (w.left) w.left = false;
    else Finish(pool);
  }
}

void EnsureWorkers(uint32_t n) {
  Pool& pool = ThePool();
  for (uint32_t i = pool.created.load(std::memory_order_relaxed); i < n; ++i) {
    Worker& w = pool.workers[i];
    w.index = i;
    w.generation = pool.task.load(std::memory_order_relaxed) >> 8;
    w.warmth = pool.warm.load(std::memory_order_relaxed);
    w.sleeper.helper = true;
    OSHostHelpersAwake(1);
    std::thread(WorkerMain, std::ref(w)).detach();
    pool.created.store(i + 1, std::memory_order_release);
  }
}

}  // namespace

uint32_t UsableCpus() { return OSHostUsableCpus(); }

uint32_t DefaultThreads() {
  const uint32_t cpus = UsableCpus();
  return cpus <= kAloneFromCpus ? 1 : std::min(cpus, kMaxWorkers);
}

std::chrono::microseconds WorkersSpin() {
  return std::chrono::microseconds(ThePool().spin.load(std::memory_order_relaxed));
}

void WorkersStart(uint32_t n, WorkerTask task, void* ctx) {
  Pool& pool = ThePool();
  if (n == 0) return;
  if (n > kMaxWorkers) n = kMaxWorkers;
  EnsureWorkers(n);
  if (const auto now = std::chrono::steady_clock::now(); now - pool.checked >= kRecheckCpus) {
    pool.checked = now;
    pool.spin.store(UsableCpus() >= kSpinFromCpus ? kSpin.count() : 0, std::memory_order_relaxed);
  }
  pool.fn = task;
  pool.ctx = ctx;
  pool.open = true;
  pool.finished.store(0, std::memory_order_relaxed);
  // Workers still resting out of the last task are no part of this one (its
  // start wakes those it is for); each clears its own bit only after it had it.
  pool.resting.store(0, std::memory_order_relaxed);
  const uint64_t next = (pool.task.load(std::memory_order_relaxed) >> 8) + 1;
  pool.entry.store((next & 0xFFFFFFFFu) << 32, std::memory_order_seq_cst);
  pool.task.store(next << 8 | n, std::memory_order_seq_cst);
  WakeChildren(pool, 0, n);
}

bool WorkerRest(uint32_t worker, bool (*ready)(void* ctx), void* ctx) {
  Pool& pool = ThePool();
  Worker& w = pool.workers[worker];
  const uint32_t bit = 1u << worker;
  // A warming from now on wakes it too: once the task has closed it then
  // waits for the next one in WorkerMain, spinning.
  const uint32_t warmth = pool.warm.load(std::memory_order_seq_cst);
  pool.resting.fetch_or(bit, std::memory_order_seq_cst);
  Finish(pool);
  const auto woken = [&] {
    return (pool.resting.load(std::memory_order_seq_cst) & bit) == 0 ||
           pool.task.load(std::memory_order_acquire) >> 8 != w.generation ||
           pool.warm.load(std::memory_order_acquire) != warmth || ready(ctx);
  };
  while (!woken()) w.sleeper.SleepUnless(woken);
  pool.resting.fetch_and(~bit, std::memory_order_seq_cst);
  if (Join(pool, w.generation)) return true;
  w.left = true;
  return false;
}

uint32_t WorkersResting() { return uint32_t(std::popcount(ThePool().resting.load(std::memory_order_seq_cst))); }

void WorkersWakeResting(uint32_t n) {
  Pool& pool = ThePool();
  for (uint32_t r = pool.resting.load(std::memory_order_seq_cst); n > 0 && r != 0;) {
    const uint32_t bit = r & (~r + 1);
    const uint32_t before = pool.resting.fetch_and(~bit, std::memory_order_seq_cst);
    r = before & ~bit;
    if ((before & bit) == 0) continue;  // another waker, or the worker itself, was first
    pool.workers[std::countr_zero(bit)].sleeper.Wake();
    --n;
  }
}

void WorkersWarm() {
  Pool& pool = ThePool();
  // Looked at afresh: the pool's own count of processors is only brought up
  // to date by the tasks, and the process may have been pinned to fewer since.
  const uint32_t cpus = UsableCpus();
  if (cpus < kSpinFromCpus) return;
  const uint32_t n = std::min(pool.created.load(std::memory_order_acquire), std::min(cpus, kMaxWorkers) - 1);
  if (n == 0) return;
  pool.warm.fetch_add(1, std::memory_order_seq_cst);
  for (uint32_t i = 0; i < n; ++i) pool.workers[i].sleeper.Wake();
}

void WorkersWait() {
  Pool& pool = ThePool();
  if (!pool.open) return;
  pool.open = false;
  const uint64_t e = pool.entry.fetch_or(kClosed, std::memory_order_seq_cst);
  const uint32_t joined = uint32_t(e & (kClosed - 1));
  WaitUntil(pool.waiter, std::chrono::steady_clock::now() + WorkersSpin(), [&] { return pool.finished.load(std::memory_order_seq_cst) == joined; });
}

}  // namespace sdk::gx
