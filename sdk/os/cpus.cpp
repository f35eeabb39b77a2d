// The processors the host lets this process run on.
#include <sched.h>

#include <thread>

#include "sdk/os/os.h"

uint32_t OSHostUsableCpus() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return uint32_t(n);
  }
#endif
  const uint32_t n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}
