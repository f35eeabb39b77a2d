// Transform unit: position and normal transforms from matrix memory, the
// projection, the lighting channels and texture-coordinate generation.
#pragma once

#include "sdk/gx/state.h"
#include "sdk/gx/vertex_loader.h"

namespace sdk::gx {

struct ClipVertex {
  float clip[4];      // clip space: x, y, z in [-w, 0] between near and far, w
  float color[2][4];  // lit channel colours, 0..255
  float tex[8][3];    // s, t, q
};

// Fills out from in. hasColor tells which vertex colours the vertex carried.
void TransformVertex(const TransformState& xf, const RawVertex& in, bool hasNormal, ClipVertex* out);

}  // namespace sdk::gx
