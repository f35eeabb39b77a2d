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
  // Where the next vertex goes: the caller fills it, then calls AddVertex.
  ClipVertex* NextVertex() { return &slots_[next_].clip; }
  void AddVertex();
  // Goes on with the same primitive into another batch (with the same state copied there).
  void Retarget(const PixelState* st, Batch* batch) {
    st_ = st;
    batch_ = batch;
  }
  uint64_t triangles() const { return triangles_; }

 private:
  // An assembled vertex with what is worked out from it once, however many
  // primitives share it.
  struct Slot {
    ClipVertex clip;
    uint32_t outcode;  // bit per clip plane the vertex lies outside
    bool mapped;       // screen holds the vertex mapped to the screen
    ScreenVertex screen;
  };

  void Triangle(Slot& a, Slot& b, Slot& c);
  void ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t any);
  void Emit(const ScreenVertex* const* v, int n);
  const ScreenVertex& Mapped(Slot& s) const;
  void Line(const ClipVertex& a, const ClipVertex& b);
  void Point(const ClipVertex& a);
  void ToScreen(const ClipVertex& in, ScreenVertex* out) const;

  uint32_t primitive_ = 0;
  const TransformState* xf_ = nullptr;
  const PixelState* st_ = nullptr;
  Batch* batch_ = nullptr;
  // The viewport mapping, as ToScreen uses it.
  struct Viewport {
    float left, top, halfWidth, halfHeight, yJitter;
    double far, depthRange, zScale, zOffset;
  };

  int planes_ = 0;           // clip planes tested
  uint32_t planeMask_ = 0;   // their outcode bits
  Viewport viewport_ = {};
  uint32_t numColors_ = 0;   // attributes the triangles carry
  uint32_t numTex_ = 0;
  Slot slots_[4] = {};
  uint32_t next_ = 0;    // slot of the next vertex
  uint32_t count_ = 0;   // vertices since Begin
  uint64_t triangles_ = 0;
};

}  // namespace sdk::gx
