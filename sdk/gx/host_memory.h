// The processor's memory comes from the host, never from the game's pools.
//
// In the program the global new goes to the game's pools, which an OS mutex
// guards. The processor is a device beside the game: its batches, scratch rows
// and decoded textures are not the game's memory, and its threads must not wait
// for the game's pool mutex. A raster worker is a host thread that the virtual
// clock does not count, so a processor thread blocked on the pool mutex while a
// worker held it looked idle to the clock, and time moved on with the frame half
// drawn: a headless run's frames then depended on the host's speed.
#pragma once

#include "sdk/mem/mem.h"

namespace sdk::gx {

// While it lives, what the calling thread allocates comes from the host. A
// thread of the processor holds one for its whole life.
struct HostMemoryScope {
  HostMemoryScope() { MEMHostEnterHostAllocScope(); }
  ~HostMemoryScope() { MEMHostLeaveHostAllocScope(); }
  HostMemoryScope(const HostMemoryScope&) = delete;
  HostMemoryScope& operator=(const HostMemoryScope&) = delete;
};

}  // namespace sdk::gx
