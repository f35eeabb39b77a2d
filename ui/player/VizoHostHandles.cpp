/*
 * Maps small numbers to host pointers in a fixed array, with a search that resumes after the last
 * number handed out.
 */
#include "ui/player/VizoHostHandles.h"

namespace VizoHostHandles {
namespace {

// Slot 0 is never used, so a number is also its index.
void* sHandles[kCapacity] = {};
uint32_t sSearchFrom = 1;
int sLive = 0;

}  // namespace

uint32_t Add(void* handle) {
  if (handle == nullptr) return 0;
  for (uint32_t n = 0; n + 1 < kCapacity; ++n) {
    // Wraps over 1 to 4095, skipping slot 0: with sSearchFrom at 4095, n = 0 tries 4095 and n = 1
    // tries 1.
    const uint32_t i = 1 + (sSearchFrom - 1 + n) % (kCapacity - 1);
    if (sHandles[i] == nullptr) {
      sHandles[i] = handle;
      sSearchFrom = i + 1 < kCapacity ? i + 1 : 1;
      ++sLive;
      return i;
    }
  }
  return 0;
}

void* Get(uint32_t number) { return number > 0 && number < kCapacity ? sHandles[number] : nullptr; }

void* Remove(uint32_t number) {
  void* h = Get(number);
  if (h != nullptr) {
    sHandles[number] = nullptr;
    --sLive;
  }
  return h;
}

int LiveCount() { return sLive; }

}  // namespace VizoHostHandles
