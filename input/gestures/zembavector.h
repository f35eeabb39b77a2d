// The recogniser's own growable array: every list it keeps, in platform memory.
// Growth that cannot be allocated keeps the old elements and marks the vector
// invalid, which the loaders test after growing a list. Elements are plain
// values (pointers and records), copied by assignment.
#pragma once

#include <cstdint>

#include "input/gestures/platform.h"

namespace Vorn::Zemba {

struct DefaultContainerAllocator {
  static void* Allocate(unsigned long size) { return PlatformAlloc(size); }
  static void Free(void* block) { PlatformFree(block); }
};

template <class T, class Allocator = DefaultContainerAllocator>
class ZembaVector {
 public:
  ZembaVector() = default;
  explicit ZembaVector(uint32_t n) {
    if (n > 0 && Reserve(n)) mCount = n;
  }
  ZembaVector(const ZembaVector&) = delete;
  ZembaVector& operator=(const ZembaVector&) = delete;
  ~ZembaVector() {
    if (!mBorrowed) Allocator::Free(mElements);
  }

  bool IsValid() const { return mValid; }
  void SetKeepCapacity(bool keep) { mKeepCapacity = keep; }
  uint32_t size() const { return mCount; }
  uint32_t capacity() const { return mCapacity; }
  bool empty() const { return mCount == 0; }
  T& operator[](uint32_t i) { return mElements[i]; }
  const T& operator[](uint32_t i) const { return mElements[i]; }
  T* begin() { return mElements; }
  T* end() { return mElements + mCount; }
  const T* begin() const { return mElements; }
  const T* end() const { return mElements + mCount; }
  T& back() { return mElements[mCount - 1]; }

  // Storage for n elements (see the class comment for failure).
  bool Reserve(uint32_t n) {
    if (mKeepCapacity && n < mCapacity) n = mCapacity;
    if (n == mCapacity) return true;
    T* fresh = nullptr;
    if (n > 0) {
      if (n > kMaxElements) return Invalidate();
      fresh = static_cast<T*>(Allocator::Allocate(static_cast<unsigned long>(n) * sizeof(T)));
      if (fresh == nullptr) return Invalidate();
    }
    if (mCount > n) mCount = n;
    for (uint32_t i = 0; i < mCount; ++i) fresh[i] = mElements[i];
    if (!mBorrowed) Allocator::Free(mElements);
    mElements = fresh;
    mCapacity = n;
    return mValid;
  }

  // Appends n copies of value; false (nothing added) when room cannot be made.
  bool Grow(uint32_t n, const T& value) {
    if (n == 0) return true;
    if (n > kMaxElements - mCount) return Invalidate();
    if (mCount + n > mCapacity && !Reserve(mCount + n)) return false;
    CallConstructors(mCount, mCount + n, value);
    mCount += n;
    return true;
  }

  bool push_back(const T& value) { return insert(mCount, value); }

  bool insert(uint32_t position, const T& value) {
    if (position > mCount) position = mCount;
    if (mCount >= mCapacity) {
      uint32_t n = mCapacity == 0 ? 1 : mCapacity;
      while (n <= mCount) n *= 2;
      // The value may live inside the old storage.
      const T copy = value;
      if (!Reserve(n)) return false;
      return Place(position, copy);
    }
    return Place(position, value);
  }

  uint32_t erase(uint32_t position) {
    if (position >= mCount) return position;
    for (uint32_t i = position; i + 1 < mCount; ++i) mElements[i] = mElements[i + 1];
    --mCount;
    if (!mBorrowed && mCount < mCapacity / 4) Reserve(mCapacity / 4);
    return position;
  }

  void pop_back() {
    if (mCount > 0) erase(mCount - 1);
  }

  void clear() {
    while (mCount > 0) pop_back();
  }

  void CallConstructors(uint32_t from, uint32_t to, const T& value) {
    for (uint32_t i = from; i < to; ++i) mElements[i] = value;
  }
  void CallDestructors(uint32_t, uint32_t) {}

 private:
  // Far beyond any list the recogniser keeps; guards the size arithmetic.
  static constexpr uint32_t kMaxElements = 0x00ffffffu / sizeof(T);

  bool Invalidate() {
    mValid = false;
    return false;
  }
  bool Place(uint32_t position, const T& value) {
    for (uint32_t i = mCount; i > position; --i) mElements[i] = mElements[i - 1];
    mElements[position] = value;
    ++mCount;
    return true;
  }

  bool mValid = true;
  bool mBorrowed = false;
  bool mKeepCapacity = false;
  uint32_t mCount = 0;
  uint32_t mCapacity = 0;
  T* mElements = nullptr;
};

}  // namespace Vorn::Zemba
