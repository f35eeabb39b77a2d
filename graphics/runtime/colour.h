// The library's colour types.
#pragma once

#include <cstdint>

namespace VornGL {

// Stored alpha, red, green, blue; built from red, green, blue, alpha.
struct FloatColour {
  float a, r, g, b;
  FloatColour() : a(0), r(0), g(0), b(0) {}
  FloatColour(float red, float green, float blue, float alpha) : a(alpha), r(red), g(green), b(blue) {}
};

// Red in bits 31-24, green 23-16, blue 15-8, alpha 7-0.
struct Colour {
  uint32_t value;
  Colour() : value(0) {}
  explicit Colour(uint32_t packed) : value(packed) {}
  Colour(int a, int r, int g, int b)
      : value(uint32_t(r & 0xFF) << 24 | uint32_t(g & 0xFF) << 16 | uint32_t(b & 0xFF) << 8 | uint32_t(a & 0xFF)) {}
  // Each channel times 255, truncated; inputs are expected in 0 to 1.
  explicit Colour(const FloatColour& c)
      : value((static_cast<uint32_t>(c.r * 255.0f) & 0xFF) << 24 | (static_cast<uint32_t>(c.g * 255.0f) & 0xFF) << 16 |
              (static_cast<uint32_t>(c.b * 255.0f) & 0xFF) << 8 | (static_cast<uint32_t>(c.a * 255.0f) & 0xFF)) {}
  uint8_t R() const { return uint8_t(value >> 24); }
  uint8_t G() const { return uint8_t(value >> 16); }
  uint8_t B() const { return uint8_t(value >> 8); }
  uint8_t A() const { return uint8_t(value); }
  bool operator==(const Colour& o) const { return value == o.value; }
  bool operator!=(const Colour& o) const { return value != o.value; }
};

}  // namespace VornGL
