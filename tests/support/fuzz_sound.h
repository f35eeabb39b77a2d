// The sound engine for fuzz targets that play what they read: started once,
// headless on the virtual clock, over memory pools that give exactly sized
// copies of an input in console memory, where the voices read their samples.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/engine/sndsys.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/support/fuzz_memory.h"

inline bool FuzzSoundUp() {
  FuzzBringUpMemory();
  HostOptions o = HostDefaultOptions();
  o.headless = true;
  HostSetOptions(o);
  OSHostSetClock(OSHostClock::Virtual);
  static std::vector<uint8_t> heap(0x40000);
  Snd::SndPlatformSettings settings;
  return Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings) == 0;
}

// Output for ms milliseconds, five at a time as the mixer renders it.
inline void FuzzSoundRun(int ms) {
  for (int t = 0; t < ms; t += 5) OSHostAdvanceTicks(OSMillisecondsToTicks(5));
}
