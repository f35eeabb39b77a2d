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

// The choices of a draw that are the same for all its vertices, made once.
struct TransformPlan {
  const float* posRow;      // the current matrix; null when the vertices name their own
  float posColumns[4][4];   // posRow's columns
  bool perspective;
  float projScale[4], projOffset[4];  // the projection's terms for x, y (and z)
  bool normal;              // lights need the transformed normal
  uint8_t lit;              // bits: colour 0, alpha 0, colour 1, alpha 1 lit
  // The unlit channel components as bytes laid out as RawVertex::color: those
  // taken from the vertex are 0xFF in vertexColors, the others are in constantColors.
  uint64_t vertexColors, constantColors;
};

// xf must stay unchanged while the plan is used.
void PlanTransform(const TransformState& xf, const VertexLoader& loader, TransformPlan* plan);

// Fills out from in.
void TransformVertex(const TransformState& xf, const TransformPlan& plan, const RawVertex& in,
                     ClipVertex* out);

}  // namespace sdk::gx
