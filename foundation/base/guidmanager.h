// Issues the serials of one owner's handles; every owner embeds its own.
#pragma once

#include <cstdint>

#include "foundation/base/GUID.h"

class GUIDManager {
 public:
  GUIDManager() : mCounter(0) {}

  // Serials run 0 .. 0xFFFD and wrap, so 0xFFFE and 0xFFFF are never issued.
  GUID GetNewGuid(unsigned short slot) {
    const GUID g(mCounter, slot);
    ++mCounter;
    if (mCounter >= 0xFFFE) mCounter = 0;
    return g;
  }

 private:
  uint16_t mCounter;
};
