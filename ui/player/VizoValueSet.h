// A fixed-capacity set of values, each member holding one reference: the key and
// mouse listeners. The slot array comes from the player's small-block pool.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoValue.h"

template <typename T> class VizoValueSet {
 public:
  // Null when the pool has no room.
  static VizoValueSet* Create(int capacity) {
    if (gpNonGCPoolManager == nullptr || capacity < 0 || capacity > 0xFFFF) return nullptr;
    void* record = gpNonGCPoolManager->Allocate(sizeof(VizoValueSet));
    if (record == nullptr) return nullptr;
    auto* set = ::new (record) VizoValueSet();
    if (capacity > 0) {
      set->mpItems = static_cast<T*>(gpNonGCPoolManager->Allocate(Bytes(capacity)));
      if (set->mpItems == nullptr) {
        gpNonGCPoolManager->Deallocate(record, sizeof(VizoValueSet));
        return nullptr;
      }
      std::memset(static_cast<void*>(set->mpItems), 0, Bytes(capacity));
    }
    set->mCapacity = static_cast<uint16_t>(capacity);
    return set;
  }
  // Releases every member and gives the blocks back.
  static void Destroy(VizoValueSet* set) {
    if (set == nullptr) return;
    set->Clear();
    if (set->mpItems != nullptr) gpNonGCPoolManager->Deallocate(set->mpItems, Bytes(set->mCapacity));
    set->~VizoValueSet();
    gpNonGCPoolManager->Deallocate(set, sizeof(VizoValueSet));
  }

  // Every slot is looked at, not only the first count ones.
  bool has(T value) const {
    for (int i = 0; i < mCapacity; ++i) {
      if (mpItems[i] == value) return true;
    }
    return false;
  }
  // Into the first empty slot at or after the new count, wrapping to 0; a full
  // set refuses the value (false).
  bool add(T value) {
    if (value == nullptr || mCount >= mCapacity) return false;
    ++mCount;
    for (int i = 0; i < mCapacity; ++i) {
      const int slot = (mCount + i) % mCapacity;
      if (mpItems[slot] == nullptr) {
        value->AddRef();
        mpItems[slot] = value;
        return true;
      }
    }
    --mCount;
    return false;
  }
  bool remove(T value) {
    if (mCount == 0 || value == nullptr) return false;
    for (int i = 0; i < mCapacity; ++i) {
      if (mpItems[i] == value) {
        --mCount;
        mpItems[i] = nullptr;
        value->Release();
        return true;
      }
    }
    return false;
  }
  void Clear() {
    for (int i = 0; i < mCapacity; ++i) {
      T v = mpItems[i];
      mpItems[i] = nullptr;
      if (v != nullptr) v->Release();
    }
    mCount = 0;
  }
  void RegisterReferences(VizoValue* owner, const char* label) {
    for (int i = 0; i < mCapacity; ++i) VizoValue::ReportReference(owner, &mpItems[i], label, 0);
  }
  int GetCount() const { return mCount; }
  int GetCapacity() const { return mCapacity; }
  T At(int slot) const { return (slot >= 0 && slot < mCapacity) ? mpItems[slot] : nullptr; }

 private:
  VizoValueSet() = default;
  static uint32_t Bytes(int n) { return static_cast<uint32_t>(n) * sizeof(T); }

  uint16_t mCount = 0;
  uint16_t mCapacity = 0;
  T* mpItems = nullptr;
};
