// Handles to objects that live in fixed tables of slots.
//
// The high half names the slot, the low half the serial its owner's
// GUIDManager issued, so a handle kept after its object died never matches the
// slot's next occupant. Handles compare as whole 32-bit values.
#pragma once

#include <cstdint>

class GUID {
 public:
  constexpr GUID() : mValue(0x0000FFFFu) {}
  constexpr GUID(unsigned short serial, unsigned short slot)
      : mValue(static_cast<uint32_t>(slot) << 16 | serial) {}
  constexpr GUID(const GUID& o) = default;
  constexpr GUID& operator=(const GUID& o) = default;

  static constexpr GUID FromValue(uint32_t v) { return GUID(static_cast<unsigned short>(v), static_cast<unsigned short>(v >> 16)); }
  constexpr uint32_t GetValue() const { return mValue; }
  constexpr unsigned short GetSlot() const { return static_cast<unsigned short>(mValue >> 16); }
  constexpr unsigned short GetSerial() const { return static_cast<unsigned short>(mValue); }

  friend constexpr bool operator==(const GUID& a, const GUID& b) { return a.mValue == b.mValue; }
  friend constexpr bool operator!=(const GUID& a, const GUID& b) { return a.mValue != b.mValue; }

 private:
  uint32_t mValue;
};

static_assert(sizeof(GUID) == 4);

// No issued handle has serial 0xFFFF, so this never matches a live object.
inline constexpr GUID GUID_BAD(0xFFFF, 0);
