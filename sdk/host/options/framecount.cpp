#include "sdk/host/options/framecount.h"

#include <atomic>

#include "sdk/host/options/options.h"

namespace {
std::atomic<int64_t> gFramesShown{0};
}  // namespace

void HostFrameDone() { gFramesShown.fetch_add(1, std::memory_order_relaxed); }

bool HostFrameLimitReached() {
  const int64_t limit = HostGetOptions().frames;
  return limit >= 0 && gFramesShown.load(std::memory_order_relaxed) >= limit;
}

int64_t HostFrameCount() { return gFramesShown.load(std::memory_order_relaxed); }

void HostFrameCountReset() { gFramesShown.store(0, std::memory_order_relaxed); }
