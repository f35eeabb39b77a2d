// The system layer's mutex record: a marker word and an OS mutex (recursive).
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

constexpr uint32_t MUTEX_DESTROYED = 0xDEADBEEFu;

struct MUTEX {
  uint32_t marker;
  OSMutex mutex;
};

int MUTEX_create(MUTEX* m);  // returns 1
void MUTEX_lock(MUTEX* m);
void MUTEX_unlock(MUTEX* m);
// Marks the record destroyed; the OS mutex itself is left as it is.
void MUTEX_destroy(MUTEX* m);
