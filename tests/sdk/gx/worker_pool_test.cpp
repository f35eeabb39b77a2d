// The raster workers: how many threads drawing takes by default, and that a
// task offered to sleeping workers reaches every one of them.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/gx/worker_pool.h"

namespace {

using sdk::gx::DefaultThreads;
using sdk::gx::UsableCpus;
using sdk::gx::WorkersStart;
using sdk::gx::WorkersWait;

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

}  // namespace
