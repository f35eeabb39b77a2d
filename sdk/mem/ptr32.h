// A 32-bit field that holds an address in one of the two memory banks.
//
// The console's data keeps addresses in 32-bit words: loaded files are patched in
// place, records link to each other with 32-bit pointers. The banks live below
// 2 GiB of the host's address space, so their addresses fit; storing anything
// else (code, a static object, the host heap) is a fault and stops the program.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"

// True when [p, p + size) lies inside one of the two banks.
bool MEMHostIsBankAddress(const void* p, uint32_t size = 1);
// Stops the program with a clear message: a non-bank address was stored.
[[noreturn]] void MEMHostBadAddress(const void* p);

inline uint32_t MEMHostToWord(const void* p) {
  if (p != nullptr && !MEMHostIsBankAddress(p)) MEMHostBadAddress(p);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
template <typename T> inline T* MEMHostFromWord(uint32_t w) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(w));
}

namespace sdk::ptr32_detail {

template <typename T, typename Word> class Ptr {
 public:
  Ptr() = default;
  Ptr(T* p) { set(p); }
  T* get() const { return MEMHostFromWord<T>(static_cast<uint32_t>(word_)); }
  void set(T* p) { word_ = MEMHostToWord(p); }
  uint32_t raw() const { return static_cast<uint32_t>(word_); }
  void setRaw(uint32_t w) { word_ = w; }

  Ptr& operator=(T* p) { set(p); return *this; }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return raw() != 0; }

 private:
  Word word_{};
};

}  // namespace sdk::ptr32_detail

// Native byte order: for records the program builds itself in bank memory.
template <typename T> using ptr32 = sdk::ptr32_detail::Ptr<T, uint32_t>;
// Console byte order: for words inside loaded big-endian data.
template <typename T> using be_ptr32 = sdk::ptr32_detail::Ptr<T, be_u32>;
// Little-endian words, as the asset object files relocate them.
template <typename T> using le_ptr32 = sdk::ptr32_detail::Ptr<T, le_u32>;

static_assert(sizeof(ptr32<int>) == 4 && sizeof(be_ptr32<int>) == 4);
