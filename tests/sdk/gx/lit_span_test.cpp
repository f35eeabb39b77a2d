// Spans of one stage that copies a lit colour (or constants) take the lit
// channels straight as their colour: over random states of that kind and just
// outside it (swapped channels, two colours mixed, a colour the triangle does
// not carry, constants only), with perspective, sloped colours and depth, depth
// tests, alpha compares, blends and frame-buffer formats, a span must leave its
// row, its depth and the counters as the same state with a second stage that
// passes the first's result on (shaded the general way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "sdk/gx/shade_span.h"
#include "tests/sdk/gx/span_test_support.h"

namespace {

using namespace sdk::gx;

TEST(LitSpan, ACopiedLitColourWritesWhatTheGeneralPathWrites) {
  std::mt19937 rng(9107);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const uint8_t colorD[] = {GX_CC_RASC, GX_CC_RASC, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_KONST, GX_CC_ZERO};
  const uint8_t alphaD[] = {GX_CA_RASA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO};
  const uint8_t chans[] = {GX_COLOR0A0, GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_NULL};
  const uint8_t funcs[] = {GX_LEQUAL, GX_LESS, GX_GREATER, GX_ALWAYS, GX_EQUAL, GX_NEVER};
  uint32_t direct = 0;
  for (int n = 0; n < 2000; ++n) {
    PixelState st;
    st.numTevStages = 1;
    st.zEnable = pick(4) != 0;
    st.zFunc = funcs[pick(6)];
    st.zUpdate = pick(3) != 0;
    st.zCompLoc = pick(2);
    st.pixelFmt = uint8_t(pick(4) != 0 ? GX_PF_RGB8_Z24 : GX_PF_RGBA6_Z24);
    st.blendType = uint8_t(pick(3) != 0 ? GX_BM_NONE : GX_BM_BLEND);
    st.blendSrc = pick(2) ? GX_BL_SRCALPHA : GX_BL_ONE;
    st.blendDst = GX_BL_INVSRCALPHA;
    if (pick(4) == 0) {
      st.alphaComp0 = uint8_t(pick(8));
      st.alphaRef0 = uint8_t(pick(256));
      st.alphaOp = uint8_t(pick(4));
      st.alphaComp1 = uint8_t(pick(8));
      st.alphaRef1 = uint8_t(pick(256));
    }
    for (int c = 0; c < 4; ++c) {
      st.konst[0][c] = uint8_t(pick(256));
      st.swap[1][c] = uint8_t(pick(4));
    }
    TevStage& sg = st.stage[0];
    sg.colorIn[0] = sg.colorIn[1] = sg.colorIn[2] = GX_CC_ZERO;
    sg.alphaIn[0] = sg.alphaIn[1] = sg.alphaIn[2] = GX_CA_ZERO;
    sg.colorIn[3] = colorD[pick(7)];
    sg.alphaIn[3] = alphaD[pick(4)];
    sg.kcsel = GX_TEV_KCSEL_K0;
    sg.kasel = GX_TEV_KASEL_K0_A;
    sg.chan = chans[pick(4)];
    sg.rasSwap = uint8_t(pick(5) == 0);
    sg.texMap = GX_TEXMAP_NULL;
    sg.texCoord = GX_TEXCOORD_NULL;
    sg.texEnabled = 0;
    const PixelState general = WithPassingStage(st);
    PixelPlan plan;
    PlanPixels(st, &plan);
    direct += plan.tev.direct;

    SpanTriangle lt(3 + 24);  // two lit colours, no texture
    TriangleRecord& t = lt.t;
    t.x0 = real(-4.0f, 4.0f);
    t.y0 = real(-4.0f, 4.0f);
    // Mostly the colour the stage reads; now and then one fewer.
    t.numColors = uint8_t(pick(6) == 0 ? pick(2) : 2);
    t.numTex = 0;
    t.projective = 0;
    t.za = pick(4) == 0 ? 0.0 : double(real(-3000.0f, 3000.0f));
    t.zb = pick(4) == 0 ? 0.0 : double(real(-3000.0f, 3000.0f));
    t.zc = double(pick(1u << 24));
    float* p = t.planes;
    // Perspective mostly (1 / w sloped), affine now and then.
    const bool perspective = pick(4) != 0;
    p[0] = perspective ? real(-1e-3f, 1e-3f) : 0.0f;
    p[1] = perspective ? real(-1e-3f, 1e-3f) : 0.0f;
    p[2] = real(0.2f, 2.0f);
    for (int c = 0; c < 2; ++c) {
      float* col = p + 3 + 12 * c;
      const bool flat = pick(5) == 0;
      for (int k = 0; k < 8; ++k) col[k] = flat ? 0.0f : real(-2.0f, 2.0f);
      for (int k = 0; k < 4; ++k) col[8 + k] = real(-40.0f, 300.0f);
    }

    const int32_t y = int32_t(pick(Efb::kHeight));
    const int32_t xl = int32_t(pick(Efb::kWidth));
    const int32_t xr = pick(3) == 0 ? Efb::kWidth - 1 : xl + int32_t(pick(uint32_t(Efb::kWidth - xl)));
    const SpanRow before = RandomRow(rng);
    const SpanRow whole = ShadeRow(t, st, y, xl, xr, before);
    const SpanRow reference = ShadeRow(t, general, y, xl, xr, before);
    ASSERT_TRUE(SameRows(whole, reference)) << "case " << n;
  }
  EXPECT_GT(direct, 1000u);
}

// Columns [xl, xr] of row 5 of a triangle with one lit colour whose red is
// at0 + slope * (x + 0.5 - x0) at column x, green 10, blue 20 and alpha 255,
// over a black row; 1 / w is 1 with the slope oowSlope along x.
SpanRow ShadeRed(const PixelState& st, float at0, float slope, float x0, float oowSlope, int32_t xl,
                 int32_t xr) {
  SpanTriangle lt(3 + 24);
  TriangleRecord& t = lt.t;
  t.x0 = x0;
  t.y0 = 0.0f;
  t.numColors = 1;
  t.za = t.zb = t.zc = 0.0;
  float* p = t.planes;
  p[0] = oowSlope;
  p[1] = 0.0f;
  p[2] = 1.0f;
  for (int k = 0; k < 12; ++k) p[3 + k] = 0.0f;
  p[3 + 0] = slope;
  p[3 + 8] = at0;
  p[3 + 9] = 10.0f;
  p[3 + 10] = 20.0f;
  p[3 + 11] = 255.0f;
  SpanRow before;
  before.color.assign(Efb::kWidth, 0u);
  before.depth.assign(Efb::kWidth, 0u);
  return ShadeRow(t, st, 5, xl, xr, before);
}

// A lit channel is its interpolated value rounded to the nearest whole and
// held to 0..255; one that is no number reads as 0.
TEST(LitSpan, LitChannelsRoundAndClampAsTheyStand) {
  struct Case {
    float value;
    uint32_t channel;
  };
  const Case cases[] = {{0.49f, 0},    {0.5f, 1},      {127.5f, 128},    {254.49f, 254}, {254.5f, 255},
                        {255.0f, 255}, {300.0f, 255},  {3e9f, 255},      {INFINITY, 255}, {-0.4f, 0},
                        {-0.6f, 0},    {-5.0f, 0},     {-3e9f, 0},       {-INFINITY, 0}, {NAN, 0}};
  const PixelState st = CopyingLitColour();
  for (const bool perspective : {false, true}) {
    for (const Case& c : cases) {
      // Red carries the case. A slope of 1 / w too small to change it keeps
      // the span on the perspective path.
      const SpanRow after = ShadeRed(st, c.value, 0.0f, 0.0f, perspective ? 1e-30f : 0.0f, 3, 12);
      for (int32_t x = 3; x <= 12; ++x)
        ASSERT_EQ(after.color[x], c.channel | 10u << 8 | 20u << 16 | 0xFF000000u)
            << "value " << c.value << (perspective ? " perspective" : "") << " column " << x;
    }
  }
}

// A lit colour the triangle does not carry reads as zero, also where the
// triangles of the plan drawn before with the same scratch carried it.
TEST(LitSpan, AColourTheTriangleDoesNotCarryReadsZeroAfterOneThatDid) {
  const PixelState st = CopyingLitColour();
  PixelPlan first, second;
  PlanPixels(st, &first);
  PlanPixels(st, &second);
  auto triangle = [&](SpanTriangle& lt, uint8_t colors) {
    TriangleRecord& t = lt.t;
    t.state = &st;
    t.x0 = t.y0 = 0.0f;
    t.numColors = colors;
    t.numTex = 0;
    t.za = t.zb = t.zc = 0.0;
    std::fill(t.planes, t.planes + 3 + 12 * colors, 0.0f);
    t.planes[2] = 1.0f;  // 1 / w
    if (colors > 0) {
      t.planes[3 + 8] = 200.0f;
      t.planes[3 + 9] = 10.0f;
      t.planes[3 + 10] = 20.0f;
      t.planes[3 + 11] = 255.0f;
    }
  };
  SpanTriangle lit(3 + 12), bare(3);
  triangle(lit, 1);
  triangle(bare, 0);
  Efb& efb = TheEfb();
  uint32_t* color = efb.color + 5 * Efb::kWidth;
  std::fill(color, color + Efb::kWidth, 0u);
  std::fill(efb.depth + 5 * Efb::kWidth, efb.depth + 6 * Efb::kWidth, 0u);
  SpanScratch scratch;
  PixelCounters pc;
  PrepareSpans(first, &scratch);
  ShadeSpan(lit.t, first, scratch, 5, 0, 15, &pc);
  ASSERT_EQ(color[0], 200u | 10u << 8 | 20u << 16 | 0xFF000000u);
  PrepareSpans(second, &scratch);
  ShadeSpan(bare.t, second, scratch, 5, 0, 15, &pc);
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(color[x], 0xFF000000u) << "column " << x;
}

// Along an affine span a sloped channel is rounded and held to 0..255 pixel
// by pixel, whether it stays inside the range or leaves it part way, over
// spans of two chunks and a pixel, from the start of a chunk and from within.
TEST(LitSpan, SlopedChannelsOfAnAffineSpanClampWhereTheyLeaveTheRange) {
  struct Case {
    float at0, slope;  // red at column 0 and its step a column
  };
  const Case cases[] = {
      {100.0f, 1.0f},    // 100 .. 119, inside throughout
      {100.5f, 1.0f},    // halves round up: 101 ..
      {250.0f, 1.0f},    // reaches 255 at column 5, held there
      {5.0f, -1.0f},     // reaches 0 at column 5, held there
      {-0.6f, 16.0f},    // below 0 at column 0 only, 255.4 at column 16
      {254.4f, 0.0625f}, // 254 at columns 0 and 1, 255 from 254.525 on
  };
  // The copy, and through the environment with a second stage that passes
  // the first's result on.
  const PixelState copying = CopyingLitColour();
  const PixelState passing = WithPassingStage(copying);
  for (const Case& c : cases) {
    for (const auto& [st, xl] : {std::pair{&copying, 0}, {&copying, 3}, {&passing, 0}, {&passing, 3}}) {
      // An origin half a pixel in: column x's centre is x from it.
      const int32_t xr = xl + 16;
      const SpanRow after = ShadeRed(*st, c.at0, c.slope, 0.5f, 0.0f, xl, xr);
      for (int32_t x = xl; x <= xr; ++x) {
        const double v = double(c.at0) + double(c.slope) * x;
        const uint32_t red = uint32_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
        ASSERT_EQ(after.color[x], red | 10u << 8 | 20u << 16 | 0xFF000000u)
            << "red " << c.at0 << " + " << c.slope << " x, stages " << int(st->numTevStages) << ", column " << x;
      }
    }
  }
}

// Along a long span under perspective a channel is its plane over 1 / w's,
// rounded and held to 0..255 pixel by pixel: inside throughout, near either
// end of the range without leaving it, leaving it part way, and with 1 / w
// passing through 0 inside the span. Each case is drawn over 61 columns and,
// with its slopes shrunk to the same shape, over 401.
TEST(LitSpan, SlopedChannelsOfAPerspectiveSpanClampWhereTheyLeaveTheRange) {
  struct Case {
    float at0, slope, oowSlope;  // red at column 0, its step a column, 1 / w's step
  };
  const Case cases[] = {
      {20.0f, 1.0f, 0.002f},        // 20 .. 69, inside throughout
      {254.4f, 0.01f, 1e-7f},       // 254 up to 254.5, 255 above, never past it
      {-0.4f, 0.0125f, 0.0005f},    // -0.4 .. 0.35: 0 throughout
      {250.0f, 0.2f, 0.0002f},      // passes 255 part way, held there
      {0.3f, -0.02f, 0.001f},       // passes -0.5 part way, held at 0
      {100.0f, 2.0f, -0.0199f},     // 1 / w is 0 between columns 50 and 51
  };
  const PixelState copying = CopyingLitColour();
  const PixelState passing = WithPassingStage(copying);
  for (const Case& base : cases) {
    for (const int32_t length : {60, 400}) {
      const float shrink = 60.0f / float(length);
      const Case c = {base.at0, base.slope * shrink, base.oowSlope * shrink};
      for (const auto& [st, xl] : {std::pair{&copying, 0}, {&copying, 3}, {&passing, 0}, {&passing, 3}}) {
        const int32_t xr = xl + length;
        const SpanRow after = ShadeRed(*st, c.at0, c.slope, 0.5f, c.oowSlope, xl, xr);
        for (int32_t x = xl; x <= xr; ++x) {
          // The planes' sums in single precision, as interpolation takes them;
          // green and blue are flat planes, over the same 1 / w.
          const float fx = float(x), w = 1.0f / (1.0f + c.oowSlope * fx);
          auto channel = [&](float v) { return uint32_t(std::clamp(std::floor(double(v) + 0.5), 0.0, 255.0)); };
          const uint32_t red = channel((c.at0 + c.slope * fx) * w);
          ASSERT_EQ(after.color[x], red | channel(10.0f * w) << 8 | channel(20.0f * w) << 16 | 0xFF000000u)
              << "red " << c.at0 << " + " << c.slope << " x over 1 + " << c.oowSlope << " x, stages "
              << int(st->numTevStages) << ", column " << x;
        }
      }
    }
  }
}

}  // namespace
