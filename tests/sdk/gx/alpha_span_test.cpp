// A span's alpha compare, eight pixels at a time, keeps exactly the pixels
// whose alpha the two compares and their combination pass: over a row whose
// alpha is its column (0..255), with compares that cut the 256 values at
// word edges of the plan's table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sdk/gx/shade_span.h"
#include "tests/sdk/gx/span_test_support.h"

namespace {

using namespace sdk::gx;

struct AlphaCase {
  uint8_t comp0, ref0, op, comp1, ref1;
  std::vector<std::pair<int32_t, int32_t>> pass;  // the alphas kept, as closed ranges
};

TEST(AlphaSpan, KeepsThePixelsWhoseAlphaPasses) {
  const AlphaCase cases[] = {
      {GX_GREATER, 16, GX_AOP_OR, GX_NEVER, 0, {{17, 255}}},
      {GX_GEQUAL, 16, GX_AOP_AND, GX_LESS, 100, {{16, 99}}},
      {GX_LESS, 10, GX_AOP_XOR, GX_GREATER, 5, {{0, 5}, {10, 255}}},
      {GX_EQUAL, 3, GX_AOP_XNOR, GX_NEQUAL, 3, {}},
      {GX_NEVER, 0, GX_AOP_OR, GX_LEQUAL, 0, {{0, 0}}},
      {GX_EQUAL, 255, GX_AOP_OR, GX_LEQUAL, 31, {{0, 31}, {255, 255}}},
      {GX_GREATER, 31, GX_AOP_AND, GX_LEQUAL, 32, {{32, 32}}},
      {GX_NEQUAL, 200, GX_AOP_AND, GX_ALWAYS, 0, {{0, 199}, {201, 255}}},
      {GX_LESS, 64, GX_AOP_XNOR, GX_GEQUAL, 192, {{64, 191}}},
  };
  SpanTriangle lt(3 + 12);  // one lit colour, no texture
  TriangleRecord& t = lt.t;
  t.x0 = 0.0f;
  t.y0 = 0.0f;
  t.numColors = 1;
  t.numTex = 0;
  t.projective = 0;
  t.za = t.zb = 0.0;
  t.zc = 0.0;
  float* p = t.planes;
  p[0] = p[1] = 0.0f;
  p[2] = 1.0f;
  // Alpha rises by one a column from -0.5 at its left edge: column x's
  // centre has alpha x exactly; the colour is (10, 20, 30) throughout.
  const float planes[12] = {0, 0, 0, 1, 0, 0, 0, 0, 10, 20, 30, -0.5f};
  std::copy(planes, planes + 12, p + 3);
  SpanRow before;
  before.color.assign(Efb::kWidth, 0u);
  before.depth.assign(Efb::kWidth, 0u);
  for (const AlphaCase& c : cases) {
    PixelState st = CopyingLitColour();
    st.zEnable = 0;
    st.alphaComp0 = c.comp0;
    st.alphaRef0 = c.ref0;
    st.alphaOp = c.op;
    st.alphaComp1 = c.comp1;
    st.alphaRef1 = c.ref1;
    const SpanRow after = ShadeRow(t, st, 3, 0, 255, before);
    uint64_t kept = 0;
    for (int32_t x = 0; x < Efb::kWidth; ++x) {
      bool pass = false;
      for (const auto& [lo, hi] : c.pass) pass = pass || (x >= lo && x <= hi);
      ASSERT_EQ(after.color[x], pass ? 0xFF1E140Au : 0u) << "compares " << int(c.comp0) << "/" << int(c.ref0)
                                                          << " op " << int(c.op) << " column " << x;
      kept += pass;
    }
    EXPECT_EQ(after.pc.shaded, kept);
  }
}

}  // namespace
