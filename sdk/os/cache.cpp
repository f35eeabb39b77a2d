// The host's caches are coherent; the calls only keep memory accesses in order
// around the hand-over to another thread (the graphics and audio workers).
#include <atomic>

#include "sdk/os/os.h"

namespace {
void Fence() { std::atomic_thread_fence(std::memory_order_seq_cst); }
}  // namespace

void DCFlushRange(void*, uint32_t) { Fence(); }
void DCStoreRange(void*, uint32_t) { Fence(); }
void DCStoreRangeNoSync(void*, uint32_t) { Fence(); }
void DCInvalidateRange(void*, uint32_t) { Fence(); }
void ICInvalidateRange(void*, uint32_t) { Fence(); }
