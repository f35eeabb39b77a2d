// The raster workers: how many threads drawing takes by default, that a
// task offered to sleeping workers reaches every one of them, that a worker
// resting out of a task is not waited for, and that a warming takes the
// resting ones out of a closed task.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/gx/worker_pool.h"

namespace {

using sdk::gx::DefaultThreads;
using sdk::gx::UsableCpus;
using sdk::gx::WorkerRest;
using sdk::gx::WorkersResting;
using sdk::gx::WorkersStart;
using sdk::gx::WorkersWait;
using sdk::gx::WorkersSpin;
using sdk::gx::WorkersWakeResting;
using sdk::gx::WorkersWarm;

// Runs body with this thread on the first `count` of the given processors,
// then puts its processors back.
template <typename F> void OnFirst(const std::vector<int>& cpus, size_t count, F body) {
  cpu_set_t saved, set;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  CPU_ZERO(&set);
  for (size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &set);
  ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
  body();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

std::vector<int> MyCpus() {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

TEST(WorkerPool, DefaultThreadsLeaveTwoProcessorsToTheProcessorThreadAlone) {
  const std::vector<int> cpus = MyCpus();
  if (cpus.size() < 4) GTEST_SKIP() << "needs four processors";
  const struct {
    size_t cpus;
    uint32_t threads;
    const char* why;
  } cases[] = {
      {1, 1, "one processor: the processor's thread"},
      {2, 1, "two: the game's thread takes the other, so no worker beside them"},
      {3, 3, "three: one thread a processor"},
      {4, 4, "four: one thread a processor"},
  };
  for (const auto& c : cases) {
    OnFirst(cpus, c.cpus, [&] {
      EXPECT_EQ(UsableCpus(), c.cpus) << c.why;
      EXPECT_EQ(DefaultThreads(), c.threads) << c.why;
    });
  }
}

// Each worker counts itself in and waits for all the others, so the task ends
// only once every worker offered it is running it: a worker left asleep
// leaves the others waiting until the deadline.
struct Gathering {
  std::atomic<uint32_t> arrived{0};
  uint32_t expected = 0;
  std::chrono::steady_clock::time_point deadline;
};

void Gather(void* ctx, uint32_t) {
  Gathering& g = *static_cast<Gathering*>(ctx);
  g.arrived.fetch_add(1);
  while (g.arrived.load() < g.expected && std::chrono::steady_clock::now() < g.deadline) std::this_thread::yield();
}

TEST(WorkerPool, TaskAfterAPauseReachesEverySleepingWorker) {
  for (const uint32_t n : {1u, 3u, 7u}) {
    for (int round = 0; round < 5; ++round) {
      // Long past the spin: every worker has gone to sleep.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Gathering g;
      g.expected = n;
      g.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      WorkersStart(n, Gather, &g);
      // Waiting for the arrivals before closing the task: a worker that joins
      // late is not one that was never woken.
      while (g.arrived.load() < n && std::chrono::steady_clock::now() < g.deadline) std::this_thread::yield();
      WorkersWait();
      EXPECT_EQ(g.arrived.load(), n) << n << " workers, round " << round;
    }
  }
}

// Every worker rests once, with nothing that ends its rest but a waker, and
// counts how the rest ended.
struct Resting {
  std::atomic<uint32_t> rejoined{0}, left{0};
};

bool Never(void*) { return false; }

void RestOnce(void* ctx, uint32_t worker) {
  Resting& r = *static_cast<Resting*>(ctx);
  if (WorkerRest(worker, Never, nullptr)) r.rejoined.fetch_add(1);
  else r.left.fetch_add(1);
}

// Spins until `done` holds or two seconds pass.
template <typename F> bool Within2s(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done())
    if (std::chrono::steady_clock::now() >= deadline) return false;
    else std::this_thread::yield();
  return true;
}

TEST(WorkerPool, RestingWorkersRejoinWhenWokenAndAreNotWaitedForOnceClosed) {
  for (const uint32_t n : {1u, 3u, 7u}) {
    for (const bool wakeFirst : {true, false}) {
      Resting r;
      WorkersStart(n, RestOnce, &r);
      ASSERT_TRUE(Within2s([&] { return WorkersResting() == n; })) << n;
      // Woken before the close, every worker is back in the task; else they
      // have all left it, and the wait ends with them asleep.
      if (wakeFirst) {
        WorkersWakeResting(n);
        EXPECT_TRUE(Within2s([&] { return r.rejoined.load() == n; })) << n;
        EXPECT_EQ(WorkersResting(), 0u) << n;
      }
      WorkersWait();
      EXPECT_EQ(r.rejoined.load() + r.left.load(), wakeFirst ? n : 0u) << n;
      // The next task reaches them all: a resting worker wakes for it and
      // leaves the closed one.
      Gathering g;
      g.expected = n;
      g.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      WorkersStart(n, Gather, &g);
      EXPECT_TRUE(Within2s([&] { return g.arrived.load() == n; })) << n << (wakeFirst ? " woken" : " closed");
      WorkersWait();
      EXPECT_EQ(r.rejoined.load() + r.left.load(), n) << n;
      EXPECT_EQ(r.rejoined.load(), wakeFirst ? n : 0u) << n;
    }
  }
}

// Resting out of a closed task, the workers stay asleep until something
// wakes them: a warming does (unless the caller has too few processors), and
// they leave the task (they do not rejoin it), ready for the next one, which
// reaches them all.
TEST(WorkerPool, WarmingTakesRestingWorkersOutOfAClosedTask) {
  for (const uint32_t n : {1u, 3u, 7u}) {
    Resting r;
    WorkersStart(n, RestOnce, &r);
    ASSERT_TRUE(Within2s([&] { return WorkersResting() == n; })) << n;
    WorkersWait();
    // Known once a task started.
    if (WorkersSpin().count() == 0) {
      WorkersWakeResting(n);
      GTEST_SKIP() << "the pool does not spin on this machine";
    }
    // From a thread pinned to one processor since, a warming wakes none:
    // they would spin on the processor that thread needs.
    OnFirst(MyCpus(), 1, [] { WorkersWarm(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(r.left.load(), 0u) << n << ": nothing woke them yet";
    // A warming wakes at most one worker fewer than the processors.
    const uint32_t warmed = std::min<uint32_t>(n, uint32_t(MyCpus().size()) - 1);
    WorkersWarm();
    EXPECT_TRUE(Within2s([&] { return r.left.load() == warmed; })) << n;
    EXPECT_EQ(r.rejoined.load(), 0u) << n;
    EXPECT_EQ(WorkersResting(), n - warmed) << n;
    Gathering g;
    g.expected = n;
    g.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    WorkersStart(n, Gather, &g);
    EXPECT_TRUE(Within2s([&] { return g.arrived.load() == n; })) << n;
    WorkersWait();
    EXPECT_EQ(r.left.load(), n) << n;
  }
}

}  // namespace
