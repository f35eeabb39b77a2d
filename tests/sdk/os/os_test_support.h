// Shared by the OS tests: a fixture on the virtual clock that counts retraces,
// and a small wrapper for a worker thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace ostest {

inline std::atomic<int> gRetraces{0};
inline void CountRetrace() { ++gRetraces; }

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetRetraceHook(CountRetrace);
    gRetraces = 0;
  }
  void TearDown() override { OSHostSetRetraceHook(nullptr); }
};

// A joinable OS thread running fn(param).
struct Worker {
  OSThread thread{};
  bool Start(OSThreadFunc fn, void* param, OSPriority priority = 16) {
    if (!OSCreateThread(&thread, fn, param, nullptr, 0x4000, priority, 0)) return false;
    OSResumeThread(&thread);
    return true;
  }
  void* Join() {
    void* result = nullptr;
    EXPECT_TRUE(OSJoinThread(&thread, &result));
    return result;
  }
};

struct Queue {
  explicit Queue(int32_t n = 8) { OSInitMessageQueue(&mq, slots, n); }
  OSMessageQueue mq;
  OSMessage slots[16];
};

inline OSMessage Msg(intptr_t v) { return reinterpret_cast<OSMessage>(v); }
inline intptr_t Val(OSMessage m) { return reinterpret_cast<intptr_t>(m); }

}  // namespace ostest
