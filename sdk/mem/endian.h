// Fields laid over file and image data keep the console's byte order.
//
// The console is big-endian; this host is little-endian. A structure that overlays
// loaded data declares its fields with these types, which swap on every access, so
// nothing is copied into native order behind the reader's back. The few formats
// that are little-endian in the file use the le_ forms.
#pragma once

#include <cstdint>
#include <cstring>

namespace sdk::endian_detail {

template <typename T> constexpr T bswap(T v) {
  if constexpr (sizeof(T) == 1) return v;
  else if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(v)));
  else if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(v)));
  else return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(v)));
}

template <typename Bits, typename Value, bool Big> struct Field {
  static_assert(sizeof(Bits) == sizeof(Value));
  unsigned char bytes[sizeof(Value)];

  Field() = default;
  Field(Value v) { set(v); }

  Value get() const {
    Bits b;
    std::memcpy(&b, bytes, sizeof b);
    if constexpr (Big) b = bswap(b);
    Value v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }
  void set(Value v) {
    Bits b;
    std::memcpy(&b, &v, sizeof b);
    if constexpr (Big) b = bswap(b);
    std::memcpy(bytes, &b, sizeof b);
  }
  operator Value() const { return get(); }
  Field& operator=(Value v) { set(v); return *this; }
};

}  // namespace sdk::endian_detail

using be_u16 = sdk::endian_detail::Field<uint16_t, uint16_t, true>;
using be_s16 = sdk::endian_detail::Field<uint16_t, int16_t, true>;
using be_u32 = sdk::endian_detail::Field<uint32_t, uint32_t, true>;
using be_s32 = sdk::endian_detail::Field<uint32_t, int32_t, true>;
using be_u64 = sdk::endian_detail::Field<uint64_t, uint64_t, true>;
using be_s64 = sdk::endian_detail::Field<uint64_t, int64_t, true>;
using be_f32 = sdk::endian_detail::Field<uint32_t, float, true>;
using be_f64 = sdk::endian_detail::Field<uint64_t, double, true>;

using le_u16 = sdk::endian_detail::Field<uint16_t, uint16_t, false>;
using le_s16 = sdk::endian_detail::Field<uint16_t, int16_t, false>;
using le_u32 = sdk::endian_detail::Field<uint32_t, uint32_t, false>;
using le_s32 = sdk::endian_detail::Field<uint32_t, int32_t, false>;
using le_f32 = sdk::endian_detail::Field<uint32_t, float, false>;

static_assert(sizeof(be_u32) == 4 && alignof(be_u32) == 1);

// Reads of unaligned big-endian values from a byte pointer, for parsers that walk
// a buffer rather than overlay a structure.
inline uint16_t ReadBE16(const void* p) { return reinterpret_cast<const be_u16*>(p)->get(); }
inline uint32_t ReadBE32(const void* p) { return reinterpret_cast<const be_u32*>(p)->get(); }
inline void WriteBE16(void* p, uint16_t v) { reinterpret_cast<be_u16*>(p)->set(v); }
inline void WriteBE32(void* p, uint32_t v) { reinterpret_cast<be_u32*>(p)->set(v); }
inline uint16_t ReadLE16(const void* p) { return reinterpret_cast<const le_u16*>(p)->get(); }
inline uint32_t ReadLE32(const void* p) { return reinterpret_cast<const le_u32*>(p)->get(); }
