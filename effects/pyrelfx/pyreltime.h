// The effects library's clock: three units per millisecond.
#pragma once

#include <cstdint>

struct cTime {
  uint32_t t = 0;

  cTime() = default;
  explicit cTime(uint32_t units) : t(units) {}
  static cTime FromMs(uint32_t ms) { return cTime(ms * 3u); }
  uint32_t Ms() const { return t / 3u; }
  // Signed seconds from b to this.
  float SecondsSince(const cTime& b) const { return float(int32_t(t - b.t)) * (1.0f / 3000.0f); }
  float GetTimeDiffSeconds(const cTime& b) const { return SecondsSince(b); }
  bool operator==(const cTime& b) const { return t == b.t; }
  bool operator!=(const cTime& b) const { return t != b.t; }
};
