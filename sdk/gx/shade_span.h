// Span shader: one row of a triangle through depth, interpolation, the texture
// environment and the pixel engine, eight pixels at a time.
#pragma once

#include <cstdint>

#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/setup.h"
#include "sdk/gx/tev.h"

namespace sdk::gx {

struct PixelPlan;
struct SpanScratch;
using TexturedRowFn = void (*)(const TriangleRecord&, const PixelPlan&, SpanScratch&, float, LaneF,
                               float, int32_t, int32_t, uint32_t*);

// What a draw state's pixels need, worked out once per state (after its
// textures are resolved) instead of per pixel.
struct PixelPlan {
  TevProgram tev;
  WriteMode write = WriteMode::kGeneral;
  bool alphaAlways = true;  // the alpha compare passes every value
  uint32_t alphaPass[8] = {};  // bit a (of 256): alpha a passes the compare
  // One bilinear level-0 texture stage that passes the texel or modulates it
  // by a constant, no alpha compare, fog or depth work: spans along which the
  // texture's t and the lit colours do not change are shaded whole from the
  // rows' column blend (ShadeTexturedRow).
  bool texturedRow = false;
  TexturedRowFn texturedRowFn = nullptr;  // the build for this processor
};
void PlanPixels(const PixelState& st, PixelPlan* plan);

// What every span of one triangle shares, worked out before its first span.
struct TriangleSpans {
  bool zEnable, early, late, zWrite, fog, depthRead;
  bool colorUnused, general, interpolate, affine, flatColors, constantTev, keyed;
  bool flatDepth, fillable, litSloped, litPerspective;
  // Spans are shaded whole by the plan's textured-row function, with the
  // scratch's row stage once it is worked out.
  bool texturedRow, rowStageReady;
  int32_t directLit;  // the lit colour a lone stage copies, or a negative
  uint32_t colorMask, coordMask, derivMask, litMask;
  uint32_t kind;  // the flags of the span kind that hold for every span of the triangle
  // The environment's constant colour, once a span (or the memo) gave it.
  bool haveConstant;
  LaneI constant[4];
  float key[9];
};

// Working storage for the spans of one triangle.
struct SpanScratch {
  TevLaneScratch tev;
  TevLaneInputs in;
  // Bit per lit colour, coordinate and coordinate's derivatives of `in` that
  // the triangles of the plan last prepared may write (all of them before
  // the first).
  uint32_t inColors = ~0u, inCoords = ~0u, inDerivs = ~0u;
  TriangleSpans tri;
  // What a textured row's stage takes besides the texel (the values of its
  // other inputs, and the shape of its operation), for the triangle's spans.
  struct RowStage {
    LaneI val[16];
    LaneI fixed[4], factor[4];
    uint8_t src[4][3];
    uint8_t shape[4];
    bool shaped, scaled, copied;
  } rowStage;
  // The environment's colour for spans with colours that do not change and no
  // texture, and what it came from: 1 / w and each used colour's four values.
  struct ConstantColor {
    bool valid = false;
    float key[9];
    LaneI color[4];
  } constant;
};
// Readies the scratch for triangles drawn with the plan.
void PrepareSpans(const PixelPlan& plan, SpanScratch* scratch);

// Readies the scratch for the spans of triangle t (drawn with plan).
void PrepareTriangle(const TriangleRecord& t, const PixelPlan& plan, SpanScratch* scratch);
// Shades pixels [xl, xr] of row y of the triangle the scratch was readied
// for, adding what it counted to total.
void ShadeTriangleSpan(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, int32_t y,
                       int32_t xl, int32_t xr, PixelCounters& total);
// The same for spans of the triangle one after another, in their order:
// what every span of it shares is worked out once.
struct RowSpan {
  int32_t y, xl, xr;
};
void ShadeTriangleSpans(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch,
                        const RowSpan* spans, uint32_t count, PixelCounters& total);

}  // namespace sdk::gx
