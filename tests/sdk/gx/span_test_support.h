// What the span-shading tests share: a triangle record with room for its
// planes, a row shaded from a given start, the counters two shadings of one
// span must agree on, and the one stage that copies the first lit colour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "sdk/gx/shade_span.h"

namespace sdk::gx {

// A record followed by `planes` floats: 1 / w's three, then each colour's
// twelve, then each coordinate's nine.
struct SpanTriangle {
  explicit SpanTriangle(size_t planes) : storage(sizeof(TriangleRecord) / sizeof(float) + planes) {}
  std::vector<float> storage;
  TriangleRecord& t = *reinterpret_cast<TriangleRecord*>(storage.data());
};

// Pixels [xl, xr] of row y of t shaded on their own: the triangle readied for
// this one span, what it counted added to pc.
inline void ShadeSpan(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, int32_t y,
                      int32_t xl, int32_t xr, PixelCounters* pc) {
  PrepareTriangle(t, plan, &scratch);
  PixelCounters counts;
  ShadeTriangleSpan(t, plan, scratch, y, xl, xr, counts);
  pc->Add(counts);
}

// A row of the frame buffer and what shading it counted.
struct SpanRow {
  std::vector<uint32_t> color, depth;  // a row's words each
  PixelCounters pc;
};

// Row y set to `before`, then columns [xl, xr] shaded with plan, `piece`
// pixels a call (0: the span whole), `passes` times over with one scratch;
// the row and the counters it leaves.
inline SpanRow ShadeRow(const TriangleRecord& t, const PixelPlan& plan, int32_t y, int32_t xl, int32_t xr,
                        const SpanRow& before, int32_t piece = 0, int passes = 1) {
  Efb& efb = TheEfb();
  uint32_t* color = efb.color + y * Efb::kWidth;
  uint32_t* depth = efb.depth + y * Efb::kWidth;
  std::copy(before.color.begin(), before.color.end(), color);
  std::copy(before.depth.begin(), before.depth.end(), depth);
  SpanScratch scratch;
  PrepareSpans(plan, &scratch);
  const int32_t step = piece > 0 ? piece : xr - xl + 1;
  SpanRow after;
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t x = xl; x <= xr; x += step) ShadeSpan(t, plan, scratch, y, x, std::min(xr, x + step - 1), &after.pc);
  after.color.assign(color, color + Efb::kWidth);
  after.depth.assign(depth, depth + Efb::kWidth);
  return after;
}

// The same for a state: planned here, and t drawn with it.
inline SpanRow ShadeRow(TriangleRecord& t, const PixelState& st, int32_t y, int32_t xl, int32_t xr,
                        const SpanRow& before, int passes = 1) {
  PixelPlan plan;
  PlanPixels(st, &plan);
  t.state = &st;
  return ShadeRow(t, plan, y, xl, xr, before, 0, passes);
}

inline ::testing::AssertionResult SameCounters(const PixelCounters& a, const PixelCounters& b) {
  if (a.topIn == b.topIn && a.topOut == b.topOut && a.bottomIn == b.bottomIn && a.bottomOut == b.bottomOut &&
      a.shaded == b.shaded)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "counters in/out top " << a.topIn << "/" << a.topOut << " vs " << b.topIn
                                       << "/" << b.topOut << ", bottom " << a.bottomIn << "/" << a.bottomOut << " vs "
                                       << b.bottomIn << "/" << b.bottomOut << ", shaded " << a.shaded << " vs "
                                       << b.shaded;
}

// A row of random colour words and random 24-bit depths.
inline SpanRow RandomRow(std::mt19937& rng) {
  SpanRow row;
  row.color.resize(Efb::kWidth);
  row.depth.resize(Efb::kWidth);
  for (uint32_t& w : row.color) w = uint32_t(rng());
  for (uint32_t& d : row.depth) d = uint32_t(rng()) & 0xFFFFFFu;
  return row;
}

// Two shadings of one span leave the same row, depths and counters.
inline ::testing::AssertionResult SameRows(const SpanRow& a, const SpanRow& b) {
  for (int32_t x = 0; x < Efb::kWidth; ++x) {
    if (a.color[x] != b.color[x])
      return ::testing::AssertionFailure() << "colour " << a.color[x] << " vs " << b.color[x] << " at column " << x;
    if (a.depth[x] != b.depth[x])
      return ::testing::AssertionFailure() << "depth " << a.depth[x] << " vs " << b.depth[x] << " at column " << x;
  }
  return SameCounters(a.pc, b.pc);
}

// One untextured stage whose colour and alpha are its d inputs, read from
// lit colour `chan`.
inline PixelState CopyingStage(uint8_t colorD, uint8_t alphaD, uint8_t chan) {
  PixelState st;
  st.numTevStages = 1;
  TevStage& sg = st.stage[0];
  sg.colorIn[0] = sg.colorIn[1] = sg.colorIn[2] = GX_CC_ZERO;
  sg.alphaIn[0] = sg.alphaIn[1] = sg.alphaIn[2] = GX_CA_ZERO;
  sg.colorIn[3] = colorD;
  sg.alphaIn[3] = alphaD;
  sg.chan = chan;
  sg.texMap = GX_TEXMAP_NULL;
  sg.texCoord = GX_TEXCOORD_NULL;
  sg.texEnabled = 0;
  return st;
}

// One untextured stage that gives konstant colour 0, set to (r, g, b, a).
inline PixelState KonstColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  PixelState st = CopyingStage(GX_CC_KONST, GX_CA_KONST, GX_COLOR_NULL);
  st.stage[0].kcsel = GX_TEV_KCSEL_K0;
  st.stage[0].kasel = GX_TEV_KASEL_K0_A;
  st.konst[0][0] = r;
  st.konst[0][1] = g;
  st.konst[0][2] = b;
  st.konst[0][3] = a;
  return st;
}

// One stage whose colour and alpha are the first lit colour's, untextured.
inline PixelState CopyingLitColour() { return CopyingStage(GX_CC_RASC, GX_CA_RASA, GX_COLOR0A0); }

// The state with a second, untextured stage that passes the first's result
// on: the same pixels, shaded through the general environment.
inline PixelState WithPassingStage(PixelState st) {
  st.numTevStages = 2;
  TevStage& pass = st.stage[1];
  pass = TevStage{};
  pass.colorIn[3] = GX_CC_CPREV;
  pass.alphaIn[3] = GX_CA_APREV;
  return st;
}

}  // namespace sdk::gx
