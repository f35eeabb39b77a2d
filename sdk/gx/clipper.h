// Clipper: primitive assembly (all seven primitive types), clipping against the
// near and far planes and a guard band, culling, the viewport mapping to screen
// pixels, and the expansion of lines and points into quads.
#pragma once

#include <cstdint>

#include "sdk/gx/setup.h"
#include "sdk/gx/transform.h"

namespace sdk::gx {

class Clipper {
 public:
  void Begin(uint32_t primitive, const TransformState* xf, const PixelState* st, Batch* batch);
  void AddVertex(const ClipVertex& v);
  // Goes on with the same primitive into another batch (with the same state copied there).
  void Retarget(const PixelState* st, Batch* batch) {
    st_ = st;
    batch_ = batch;
  }
  uint64_t triangles() const { return triangles_; }

 private:
  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
  void Line(const ClipVertex& a, const ClipVertex& b);
  void Point(const ClipVertex& a);
  void ToScreen(const ClipVertex& in, ScreenVertex* out) const;

  uint32_t primitive_ = 0;
  const TransformState* xf_ = nullptr;
  const PixelState* st_ = nullptr;
  Batch* batch_ = nullptr;
  ClipVertex buf_[4];
  uint32_t count_ = 0;   // vertices since Begin
  uint64_t triangles_ = 0;
};

}  // namespace sdk::gx
