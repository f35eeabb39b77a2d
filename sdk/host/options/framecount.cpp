/*
 * Counts shown frames, passes each new count to the registered listeners, and answers whether the
 * run should end, either at the option's limit or on a stop request. Counter, stop flag and
 * listener slots are atomics.
 */
#include "sdk/host/options/framecount.h"

#include <atomic>

#include "sdk/host/options/options.h"

namespace {
std::atomic<int64_t> gFramesShown{0};
std::atomic<bool> gStopRequested{false};
constexpr int kMaxListeners = 4;
std::atomic<HostFrameListener> gListeners[kMaxListeners];
}  // namespace

void HostFrameDone() {
  const int64_t frame = gFramesShown.fetch_add(1, std::memory_order_relaxed) + 1;
  // Slots fill from the front and are not cleared, so a duplicate is found before a free slot.
  for (const std::atomic<HostFrameListener>& l : gListeners) {
    if (HostFrameListener listener = l.load()) listener(frame);
  }
}

bool HostFrameLimitReached() {
  if (gStopRequested.load(std::memory_order_relaxed)) return true;
  const int64_t limit = HostGetOptions().frames;
  // A negative limit means none; 0 is reached before the first frame.
  return limit >= 0 && gFramesShown.load(std::memory_order_relaxed) >= limit;
}

void HostFrameRequestStop() { gStopRequested.store(true, std::memory_order_relaxed); }

void HostFrameAddListener(HostFrameListener listener) {
  for (std::atomic<HostFrameListener>& l : gListeners) {
    HostFrameListener expected = nullptr;
    if (l.load() == listener || l.compare_exchange_strong(expected, listener)) return;
  }
}

int64_t HostFrameCount() { return gFramesShown.load(std::memory_order_relaxed); }

void HostFrameCountReset() {
  gFramesShown.store(0, std::memory_order_relaxed);
  gStopRequested.store(false, std::memory_order_relaxed);
}
