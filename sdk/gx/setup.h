// Setup unit: turns screen-space triangles into edge equations in 1/16-pixel
// fixed point (top-left fill rule) and attribute planes, and collects them with
// the pixel state they were drawn with into a batch for the rasteriser.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sdk/gx/state.h"

namespace sdk::gx {

struct ScreenVertex {
  float x, y;      // pixels
  double z;        // 24-bit depth units
  float oow;       // 1 / w
  float color[2][4];  // already multiplied by oow
  float tex[8][3];    // already multiplied by oow
};

struct TriangleRecord {
  const PixelState* state;
  int32_t minX, minY, maxX, maxY;  // pixel bounds, inclusive
  // Edge i covers pixel centre P (1/16 pixel) when A*Px + B*Py + C >= 0.
  int64_t A[3], B[3], C[3];
  float x0, y0;           // plane reference point
  double za, zb, zc;      // depth plane
  uint8_t numColors, numTex;
  uint8_t projective;     // bit per coordinate: divide by q
  uint8_t pad;
  // oow (a, b, c); per colour the a of its four channels, then their b, then
  // their c (so the four are evaluated side by side); per coordinate s, t, q
  // with a, b, c each.
  float planes[1];
};

// Chunked memory for one batch; pointers stay valid until Reset.
class Arena {
 public:
  void* Allocate(size_t bytes);
  void Reset();
  size_t Used() const { return used_; }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  size_t chunk_ = 0, offset_ = 0, used_ = 0;
  static constexpr size_t kChunk = 1 << 20;
};

struct Batch {
  Arena arena;
  std::vector<const TriangleRecord*> triangles;
  void Reset() {
    arena.Reset();
    triangles.clear();
  }
};

// Adds the triangle (any winding) to the batch; degenerate ones are dropped.
void SetupTriangle(Batch& batch, const PixelState* st, const ScreenVertex& v0,
                   const ScreenVertex& v1, const ScreenVertex& v2);

}  // namespace sdk::gx
