// The depth a span writes at each pixel is its plane's value at the pixel's
// centre, offset from the plane's origin in floats and summed in doubles,
// held to 0..2^24-1 and rounded half up; no number reads as 0. Checked over
// random planes and origins on the 1/16-pixel grid (near and past the size
// where the offsets stop being exact in floats) and off it, and at hand-worked
// edge values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sdk/gx/shade_span.h"
#include "tests/sdk/gx/span_test_support.h"

namespace {

using namespace sdk::gx;

// A state that writes depth wherever it shades, with a test that always
// passes, and copies a lit colour.
PixelState DepthWriting() {
  PixelState st = CopyingLitColour();
  st.zEnable = 1;
  st.zFunc = GX_ALWAYS;
  st.zUpdate = 1;
  return st;
}

// The depth row a span [xl, xr] of row y leaves (zero elsewhere).
std::vector<uint32_t> ShadeDepth(TriangleRecord& t, const PixelState& st, int32_t y, int32_t xl,
                                 int32_t xr) {
  PixelPlan plan;
  PlanPixels(st, &plan);
  Efb& efb = TheEfb();
  uint32_t* depth = efb.depth + y * Efb::kWidth;
  std::fill(depth, depth + Efb::kWidth, 0u);
  SpanScratch scratch;
  PrepareSpans(plan, &scratch);
  t.state = &st;
  t.numColors = 1;
  t.numTex = 0;
  t.projective = 0;
  float* p = t.planes;
  p[0] = p[1] = 0.0f;
  p[2] = 1.0f;
  for (int k = 0; k < 12; ++k) p[3 + k] = k < 8 ? 0.0f : 100.0f;
  PixelCounters pc;
  ShadeSpan(t, plan, scratch, y, xl, xr, &pc);
  return std::vector<uint32_t>(depth, depth + Efb::kWidth);
}

// The rule, pixel by pixel.
uint32_t DepthAt(const TriangleRecord& t, int32_t x, int32_t y) {
  const float fx = float(x) + 0.5f - t.x0, fy = float(y) + 0.5f - t.y0;
  const double z = t.zc + t.za * double(fx) + t.zb * double(fy);
  if (!(z > 0.0)) return 0;
  if (z > 16777215.0) return 16777215;
  return uint32_t(z + 0.5);
}

TEST(DepthSpan, EachPixelGetsItsPlanesValueRounded) {
  std::mt19937 rng(4127);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const PixelState st = DepthWriting();
  for (int n = 0; n < 3000; ++n) {
    SpanTriangle lt(3 + 12);  // one lit colour, no texture
    TriangleRecord& t = lt.t;
    // Origins on the 1/16-pixel grid mostly, at every size up to past 2^20
    // pixels; on finer grids or off them now and then.
    const double reach = std::ldexp(1.0, int(pick(22)));
    const int kind = int(pick(6));
    const double grid = kind == 1 ? std::ldexp(1.0, 5 + int(pick(6))) : 16.0;
    t.x0 = kind == 0 ? float(real(-reach, reach)) : float(std::floor(real(-reach, reach) * grid) / grid);
    // Just inside a negative power of two on a fine grid: the offsets of
    // the far columns cross into the next binade, where floats round them.
    if (kind == 2) t.x0 = -float(std::ldexp(1.0, 16 + int(pick(6))) - std::ldexp(double(1 + pick(64)), -int(pick(8))));
    if (pick(8) == 0) t.x0 = (pick(2) ? 1.0f : -1.0f) * (524288.0f - float(pick(2)) / 16.0f);
    t.y0 = float(std::floor(real(-600.0, 600.0) * 16.0) / 16.0);
    const double slope = std::ldexp(1.0, int(pick(40)) - 20);
    t.za = pick(10) == 0 ? 0.0 : real(-slope, slope);
    t.zb = real(-slope, slope);
    t.zc = real(-2e7, 3.5e7);
    if (t.za == 0.0 && t.zb == 0.0) t.zb = 1.0;
    const int32_t y = int32_t(pick(Efb::kHeight));
    const int32_t xl = int32_t(pick(Efb::kWidth));
    const int32_t xr = pick(3) == 0 ? Efb::kWidth - 1 : xl + int32_t(pick(uint32_t(std::min(40, Efb::kWidth - xl))));
    const std::vector<uint32_t> row = ShadeDepth(t, st, y, xl, xr);
    for (int32_t x = xl; x <= xr; ++x)
      ASSERT_EQ(row[x], DepthAt(t, x, y)) << "case " << n << " x0 " << t.x0 << " column " << x;
  }
}

TEST(DepthSpan, EdgeValuesClampAndRoundAsWorkedByHand) {
  // z = zc + za * (x + 0.5 - x0), one row with the origin at y's centre.
  struct Case {
    double zc, za;
    float x0;
    uint32_t expected[3];  // columns 0, 1 and 2
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {-1.0, 1.0, 0.0f, {0, 1, 2}},                                 // -0.5, 0.5 (half up), 1.5
      {-1.0 - 0x1p-36, 1.0, 0.0f, {0, 0, 1}},                       // a hair below each half
      {-0.5, -1.0, 0.0f, {0, 0, 0}},                                // -1, -2, -3
      {-0.0, -0.0, 0.0f, {0, 0, 0}},                                // zero
      {16777213.0, 1.0, 0.0f, {16777214, 16777215, 16777215}},     // .5, .5, past the top
      {0.0, 1e30, 0.0f, {16777215, 16777215, 16777215}},
      {0.0, -1e30, 0.0f, {0, 0, 0}},
      {nan, 1.0, 0.0f, {0, 0, 0}},
      {0.0, INFINITY, 0.0f, {16777215, 16777215, 16777215}},
      {10.0, 2.0, 1.0625f, {9, 11, 13}},                            // offsets -0.5625, 0.4375, 1.4375
      {10.0, 2.0, 1.03125f, {9, 11, 13}},                           // off the grid: -0.53125 ...
      {100.0, 1.0, 524288.0f, {0, 0, 0}},                           // far origin: 100 - 524287.5
      {600000.0, 1.0, 524287.9375f, {75713, 75714, 75715}},         // 600000 - 524287.4375 ...
  };
  const PixelState st = DepthWriting();
  for (const Case& c : cases) {
    SpanTriangle lt(3 + 12);
    TriangleRecord& t = lt.t;
    t.x0 = c.x0;
    t.y0 = 2.5f;
    t.zc = c.zc;
    t.za = c.za;
    t.zb = 1.0;  // sloped, so no span takes the flat depth; fy is 0 on row 2
    const std::vector<uint32_t> row = ShadeDepth(t, st, 2, 0, 2);
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(row[x], c.expected[x]) << "zc " << c.zc << " za " << c.za << " x0 " << c.x0 << " column " << x;
  }
}

}  // namespace
