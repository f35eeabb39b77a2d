// Equal-sized slots handed out from one block allocated once, in constant time:
// for fixed sets of objects constructed in place in the slots.
#pragma once

#include <cstdint>

class SlotPool {
 public:
  SlotPool();
  virtual ~SlotPool();

  // Takes the storage and its two index arrays from the bottom of pool 0. False
  // (with a line on the print channel) when a block could not be had; the pool
  // then stays uninitialised.
  bool Initialize(int slotSize, int count, const char* label);
  void UnInitialize();
  // A free slot, or null when all are taken or the pool is not initialised. The
  // slot holds whatever it last held.
  void* Malloc();
  // Gives back a slot from Malloc. A pointer that is not a slot in use stops the
  // program through the abort path.
  void Free(void* p);

  int GetUsed() const { return mUsed; }
  int GetCapacity() const { return mCapacity; }
  int GetSlotSize() const { return mSlotSize; }
  void* GetStorage() const { return mStorage; }
  const uint16_t* GetOrder() const { return mOrder; }

 private:
  uint8_t* mStorage;
  uint16_t* mOrder;     // in-use slot numbers first, then the free ones
  uint16_t* mPosition;  // for a slot in use, its position in mOrder
  int32_t mUsed;
  int32_t mSlotSize;
  int32_t mCapacity;
};
