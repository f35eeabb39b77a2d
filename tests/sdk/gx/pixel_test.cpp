// Pixel engine: alpha compare, blending and logic ops, depth modes, masks.
#include "gx_test_support.h"

namespace {

using namespace gxtest;

// Each test starts from the state GxTest::SetUp leaves: flat vertex colour, depth test and
// blending off, alpha compare passing everything, black frame buffer at the far depth. A test sets
// just the state it is about on top of that.
class Pixels : public GxTest {};

TEST_F(Pixels, AlphaCompareWithTwoTestsAndLogic) {
  struct Case { GXCompare c0; uint8_t r0; GXAlphaOp op; GXCompare c1; uint8_t r1; uint8_t alpha; bool drawn; };
  const Case cases[] = {
      {GX_GREATER, 16, GX_AOP_OR, GX_NEVER, 0, 17, true},
      {GX_GREATER, 16, GX_AOP_OR, GX_NEVER, 0, 16, false},
      {GX_GEQUAL, 16, GX_AOP_AND, GX_LESS, 100, 50, true},
      {GX_GEQUAL, 16, GX_AOP_AND, GX_LESS, 100, 100, false},
      {GX_LESS, 10, GX_AOP_XOR, GX_GREATER, 5, 7, false},   // both true
      {GX_LESS, 10, GX_AOP_XOR, GX_GREATER, 5, 3, true},    // only the first
      {GX_EQUAL, 3, GX_AOP_XNOR, GX_NEQUAL, 3, 4, false},   // false, true
      {GX_EQUAL, 3, GX_AOP_XNOR, GX_EQUAL, 4, 5, true},     // false, false
      {GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0, 0, true},
      {GX_NEVER, 0, GX_AOP_OR, GX_LEQUAL, 0, 0, true},
  };
  for (const Case& c : cases) {
    // Clearing puts red back to 0, so a non-zero red below can come from this case's rectangle
    // alone. The pokes are made after the previous case's Finish, so they don't race its drawing.
    ClearEfb();
    GXSetAlphaCompare(c.c0, c.r0, c.op, c.c1, c.r1);
    // Vertex colours are RGBA, so the alpha under test is the low byte, while ClearEfb and Pixel
    // use ARGB. Alpha 17 gives 0xFF000011, full red that passes "greater than 16"; alpha 16 fails
    // it.
    Rect(0, 0, 2, 2, 0, 0xFF000000u | c.alpha);
    Finish();
    EXPECT_EQ(Red(Pixel(0, 0)) != 0, c.drawn) << c.c0 << " " << int(c.r0) << " op " << c.op
                                               << " alpha " << int(c.alpha);
  }
}

// Results are in 0..255 with factors as fractions of 255. Half alpha gives 200 * 128/255 + 100 *
// 127/255, about 150; the additive case reaches 300 and is held at 255. Subtract takes the source
// from the frame buffer, so 100 - 60 is 40 and 100 - 200 is held at 0. Logic ops work on the bits:
// 100 & 15 is 4.
TEST_F(Pixels, BlendModesCombineSourceAndFrameBuffer) {
  struct Case {
    const char* why;
    GXBlendMode mode; GXBlendFactor src, dst; GXLogicOp op;
    uint32_t srcRgba;
    uint32_t want;  // ARGB red channel only
  };
  // The frame buffer holds red 100 everywhere; sources carry red and alpha.
  const Case cases[] = {
      {"none replaces", GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY, 0xC8000080u, 200},
      {"alpha blend half", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY, 0xC8000080u, 150},
      {"alpha blend opaque", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY, 0xC80000FFu, 200},
      {"additive", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY, 0xC80000FFu, 255},
      {"multiply by destination", GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_COPY, 0xFF0000FFu, 100},
      {"one minus source colour", GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVSRCCLR, GX_LO_COPY, 0x800000FFu, 50},
      {"subtract clamps", GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, 0x3C0000FFu, 40},
      {"subtract below zero", GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, 0xC80000FFu, 0},
      {"logic xor", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR, 0x0F0000FFu, 100 ^ 15},
      {"logic and", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_AND, 0x0F0000FFu, 100 & 15},
      {"logic noop keeps", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP, 0x0F0000FFu, 100},
      {"logic inverted copy", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INVCOPY, 0x0F0000FFu, 240},
      {"logic set", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_SET, 0x0F0000FFu, 255},
  };
  for (const Case& c : cases) {
    // 0x64 is the red of 100 that the wanted values are worked out from; it is laid down again per
    // case because the last draw replaced it.
    ClearEfb(0xFF640000u);
    GXSetBlendMode(c.mode, c.src, c.dst, c.op);
    Rect(0, 0, 2, 2, 0, c.srcRgba);
    Finish();
    EXPECT_EQ(Red(Pixel(0, 0)), c.want) << c.why;
  }
}

TEST_F(Pixels, ColorUpdateOffKeepsTheFrameBuffer) {
  ClearEfb(0xFF102030u);
  GXSetColorUpdate(GX_FALSE);
  // White differs from the cleared pixel in red, green and blue, so a write to one of them would
  // show.
  Rect(0, 0, 2, 2, 0, 0xFFFFFFFFu);
  Finish();
  EXPECT_EQ(Pixel(0, 0), 0xFF102030u);
}

// With the colour kept, the depth and the counters still follow the alpha
// compare of the shaded colour.
TEST_F(Pixels, ADrawKeepingTheColourWritesDepthWhereItsAlphaPasses) {
  ClearEfb(0xFF102030u);
  // Starts the counters from zero, so the totals below cover this test's three rectangles.
  GXClearPixMetric();
  GXSetColorUpdate(GX_FALSE);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  // Depth is compared after the alpha compare here, so a pixel that fails on alpha is neither
  // counted as entering the depth test nor written to depth.
  GXSetZCompLoc(GX_FALSE);
  Rect(0, 0, 4, 2, 0.25f, 0xFFFFFF40u);  // 8 in, 8 out: no alpha compare yet
  GXSetAlphaCompare(GX_GREATER, 0x80, GX_AOP_AND, GX_ALWAYS, 0);
  Rect(0, 2, 4, 4, 0.25f, 0xFFFFFF40u);  // alpha 0x40 fails: none reaches the depth
  Rect(0, 4, 4, 6, 0.25f, 0xFFFFFFC0u);  // 8 in, 8 out
  Finish();
  uint32_t ti, to, bi, bo, ci, cc;
  GXReadPixMetric(&ti, &to, &bi, &bo, &ci, &cc);
  EXPECT_EQ(bi, 16u);
  EXPECT_EQ(bo, 16u);
  for (int y : {0, 2, 4}) EXPECT_EQ(Pixel(3, y + 1), 0xFF102030u) << y;
  uint32_t z[3] = {};
  // Rows 1, 3 and 5 each fall in one of the three rectangles. Depth 0.25 of the 24-bit range is
  // 4194304; the middle one keeps the cleared 0xFFFFFF.
  for (int i = 0; i < 3; ++i) GXPeekZ(3, uint16_t(2 * i + 1), &z[i]);
  EXPECT_NEAR(double(z[0]), 4194304.0, 2.0);
  EXPECT_EQ(z[1], 0xFFFFFFu);
  EXPECT_NEAR(double(z[2]), 4194304.0, 2.0);
}

TEST_F(Pixels, DepthModesDecideWhichSurfaceShows) {
  struct Case { GXCompare func; GXBool update; bool secondShows; uint32_t depthAfter; };
  // First red at depth 0.5 with writes on, then green at 0.25 with the mode tested.
  const uint32_t half = 8388608, quarter = 4194304;
  const Case cases[] = {
      {GX_NEVER, GX_TRUE, false, half},   {GX_LESS, GX_TRUE, true, quarter},
      {GX_EQUAL, GX_TRUE, false, half},   {GX_LEQUAL, GX_FALSE, true, half},
      {GX_GREATER, GX_TRUE, false, half}, {GX_NEQUAL, GX_TRUE, true, quarter},
      {GX_GEQUAL, GX_TRUE, false, half},  {GX_ALWAYS, GX_TRUE, true, quarter},
  };
  // The function compares the incoming depth with the stored one. Green at 0.25 against 0.5 passes
  // less, less-or-equal, not-equal and always. With updates off, green still shows but the stored
  // depth stays at half.
  for (const Case& c : cases) {
    ClearEfb();
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, 4, 4, 0.5f, 0xFF0000FFu);
    GXSetZMode(GX_TRUE, c.func, c.update);
    Rect(0, 0, 4, 4, 0.25f, 0x00FF00FFu);
    Finish();
    EXPECT_EQ(Green(Pixel(1, 1)) != 0, c.secondShows) << "func " << c.func;
    uint32_t z = 0;
    GXPeekZ(1, 1, &z);
    EXPECT_NEAR(double(z), double(c.depthAfter), 1.0) << "func " << c.func;
  }
}

TEST_F(Pixels, DepthTestOffNeitherTestsNorWrites) {
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  Rect(0, 0, 4, 4, 0.25f, 0xFF0000FFu);
  // With testing on, 0.75 would fail "less" against the stored 0.25 and green would not show. The
  // update flag is on as well, yet the depth must stay at 0.25, as disabling the test also
  // disables the write.
  GXSetZMode(GX_FALSE, GX_LESS, GX_TRUE);
  Rect(0, 0, 4, 4, 0.75f, 0x00FF00FFu);
  Finish();
  EXPECT_NE(Green(Pixel(1, 1)), 0u);
  uint32_t z = 0;
  GXPeekZ(1, 1, &z);
  EXPECT_NEAR(double(z), 4194304.0, 1.0);
}

TEST_F(Pixels, DepthBiasMovesTheSurface) {
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  // The offset is a fraction of the whole depth range: 0.25 + 0.25 gives 0.5, or 8388608 in 24
  // bits.
  GXSetZScaleOffset(1.0f, 0.25f);
  Rect(0, 0, 4, 4, 0.25f, 0xFF0000FFu);
  // Comes before Finish, yet the rectangle keeps the offset that was set when it was issued,
  // because state changes and draws take effect in order.
  GXSetZScaleOffset(1.0f, 0.0f);
  Finish();
  uint32_t z = 0;
  GXPeekZ(1, 1, &z);
  EXPECT_NEAR(double(z), 8388608.0, 2.0);
}

TEST_F(Pixels, EarlyAndLateDepthCountPixelsSeparately) {
  GXClearPixMetric();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetZCompLoc(GX_TRUE);
  Rect(0, 0, 4, 4, 0.5f, 0xFF0000FFu);   // 16 in, 16 out (early)
  GXSetZCompLoc(GX_FALSE);
  // Lies over the first rectangle, whose stored 0.5 is nearer than 0.75, so its pixels fail the
  // depth test. They go to the late pair of counters and leave the early pair at 16.
  Rect(0, 0, 4, 2, 0.75f, 0xFF0000FFu);  // 8 in, 0 out (late)
  Finish();
  uint32_t ti, to, bi, bo, ci, cc;
  GXReadPixMetric(&ti, &to, &bi, &bo, &ci, &cc);
  EXPECT_EQ(ti, 16u);
  EXPECT_EQ(to, 16u);
  EXPECT_EQ(bi, 8u);
  EXPECT_EQ(bo, 0u);
}

TEST_F(Pixels, FogBlendsTowardsTheFogColour) {
  // Orthographic linear fog from depth 0 to 1 over eye range [0, 1].
  GXSetFog(GX_FOG_ORTHO_LIN, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{0, 0, 200, 255});
  // The fog's share equals the depth here. At 0 the red is untouched; at 0.5 it is 255 / 2, about
  // 128, with blue 200 / 2 = 100; next to 1 hardly any red is left. The gaps between the
  // rectangles let each be read at its own left column.
  Rect(0, 0, 2, 2, 0.0f, 0xFF0000FFu);
  Rect(4, 0, 6, 2, 0.5f, 0xFF0000FFu);
  Rect(8, 0, 10, 2, 1.0f - 1e-6f, 0xFF0000FFu);
  Finish();
  EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
  EXPECT_NEAR(int(Red(Pixel(4, 0))), 128, 1);
  EXPECT_NEAR(int(Blue(Pixel(4, 0))), 100, 1);
  EXPECT_LE(Red(Pixel(8, 0)), 1u);
}

}  // namespace
