// Texture environment: each operation, bias, scale and clamp on chosen inputs.
#include <gtest/gtest.h>

#include "gx_test_support.h"
#include "sdk/gx/tev.h"

namespace {

using sdk::gx::PixelState;
using sdk::gx::RunTev;
using sdk::gx::TevCombine;
using sdk::gx::TevInputs;

// One row of the combiner table: the inputs and settings of a single TevCombine call, and the
// value it must return. `why` is printed when the row fails, so keep it distinct.
struct CombineCase {
  const char* why;
  // Only d is read at full width. The other three keep their low 8 bits, so a = 266 counts as 10
  // while d = 1000 stays 1000.
  int32_t a, b, c, d;
  uint32_t op, bias, scale;
  bool clamp;
  // Signed and wider than a byte, because with clamp off a result may leave 0..255, as -240 and
  // 400 do.
  int32_t want;
};

// Each row isolates one rule of the arithmetic. Bias goes in before scale: 42 + 85 - 128 = -1,
// doubled to -2, whereas scaling first would give 126. Clamping comes last, to 0..255 when clamp
// is set; otherwise the result still stops at 1023, as 1000 + 255 does.
TEST(TevCombine, OperationsBiasScaleAndClamp) {
  const CombineCase cases[] = {
      {"c = 255 passes b exactly", 0, 200, 255, 10, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, 210},
      {"c = 0 passes a", 77, 200, 0, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, 77},
      {"255 x 128 stays 128", 0, 255, 128, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, 128},
      {"lerp half way", 100, 200, 128, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, 150},
      {"subtract", 0, 100, 255, 200, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, true, 100},
      {"subtract below zero clamps", 0, 250, 255, 10, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, true, 0},
      {"subtract below zero unclamped", 0, 250, 255, 10, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, false, -240},
      {"add half", 0, 0, 0, 10, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1, true, 138},
      {"subtract half unclamped", 0, 0, 0, 10, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_1, false, -118},
      {"scale 2", 0, 0, 0, 100, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, 200},
      {"scale 4 clamps", 0, 0, 0, 100, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, true, 255},
      {"scale 4 unclamped", 0, 0, 0, 100, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, false, 400},
      {"divide by 2 rounds half up", 0, 0, 0, 101, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, true, 51},
      {"grey 128 times white doubled is white", 0, 255, 128, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, 255},
      {"unclamped results stop at 1023", 0, 255, 255, 1000, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, false, 1023},
      {"a, b, c read the low 8 bits", 256 + 10, 0, 0, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, 10},
      {"(d + b x c - half) x 2 unclamped", 0, 85, 255, 42, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_2, false, -2},
  };
  for (const CombineCase& c : cases)
    EXPECT_EQ(TevCombine(c.a, c.b, c.c, c.d, c.op, c.bias, c.scale, c.clamp), c.want) << c.why;
}

// One stage reading registers and konstants only.
PixelState OneStage() {
  // Callers fill in only the inputs they test and rely on PixelState's defaults for the rest, so a
  // changed default can shift the expected values in the tests below.
  PixelState st;
  st.numTevStages = 1;
  // Lit channel 0 feeds the stage, which is why the swap test puts its colour in in.ras[0].
  st.stage[0].chan = GX_COLOR0A0;
  // Coordinate and map are both null because no texture is attached to the state.
  st.stage[0].texCoord = GX_TEXCOORD_NULL;
  st.stage[0].texMap = GX_TEXMAP_NULL;
  return st;
}

// Every result is d + c where the test holds and d alone where it fails; with d zero and c 40, a
// channel reads 40 or 0.
TEST(Tev, ComparisonsAddCWhereTheTestHolds) {
  struct Case {
    uint32_t op;
    uint8_t a[4], b[4];
    uint8_t want[3];
  };
  // a = register 0, b = register 1, c = konstant 40, d = konstant-free zero.
  const Case cases[] = {
      {GX_TEV_COMP_R8_GT, {9, 0, 0, 0}, {8, 99, 99, 0}, {40, 40, 40}},
      {GX_TEV_COMP_R8_GT, {8, 0, 0, 0}, {8, 0, 0, 0}, {0, 0, 0}},
      {GX_TEV_COMP_R8_EQ, {8, 1, 2, 0}, {8, 3, 4, 0}, {40, 40, 40}},
      {GX_TEV_COMP_GR16_GT, {0, 2, 0, 0}, {255, 1, 0, 0}, {40, 40, 40}},
      {GX_TEV_COMP_GR16_EQ, {5, 6, 0, 0}, {5, 7, 0, 0}, {0, 0, 0}},
      {GX_TEV_COMP_BGR24_GT, {0, 0, 3, 0}, {255, 255, 2, 0}, {40, 40, 40}},
      {GX_TEV_COMP_BGR24_EQ, {1, 2, 3, 0}, {1, 2, 3, 0}, {40, 40, 40}},
      {GX_TEV_COMP_RGB8_GT, {10, 5, 7, 0}, {9, 5, 8, 0}, {40, 0, 0}},
      {GX_TEV_COMP_RGB8_EQ, {10, 5, 7, 0}, {9, 5, 8, 0}, {0, 40, 0}},
  };
  for (const Case& c : cases) {
    PixelState st = OneStage();
    for (int i = 0; i < 4; ++i) {
      // Index 0 of reg is PREV, so C0 is read from reg[1] and C1 from reg[2].
      st.reg[1][i] = c.a[i];
      st.reg[2][i] = c.b[i];
      st.konst[0][i] = 40;
    }
    st.stage[0].colorIn[0] = GX_CC_C0;
    st.stage[0].colorIn[1] = GX_CC_C1;
    st.stage[0].colorIn[2] = GX_CC_KONST;
    st.stage[0].colorIn[3] = GX_CC_ZERO;
    st.stage[0].kcsel = GX_TEV_KCSEL_K0;
    st.stage[0].colorOp = uint8_t(c.op);
    TevInputs in{};
    uint8_t out[4];
    RunTev(st, in, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.want[i]) << "op " << c.op << " channel " << i;
  }
}

// Alpha 200 > 100 holds, so the konstant's 7 is added to zero. The colour channels of both
// registers are left unset, so they can't be what decides it.
TEST(Tev, AlphaComparisonsUseAlphaOnly) {
  PixelState st = OneStage();
  st.reg[1][3] = 200;
  st.reg[2][3] = 100;
  st.konst[0][3] = 7;
  st.stage[0].alphaIn[0] = GX_CA_A0;
  st.stage[0].alphaIn[1] = GX_CA_A1;
  st.stage[0].alphaIn[2] = GX_CA_KONST;
  st.stage[0].alphaIn[3] = GX_CA_ZERO;
  st.stage[0].kasel = GX_TEV_KASEL_K0_A;
  st.stage[0].alphaOp = GX_TEV_COMP_A8_GT;
  TevInputs in{};
  uint8_t out[4];
  RunTev(st, in, out);
  EXPECT_EQ(out[3], 7);
  // Only the operation changes, and 200 is not equal to 100, so the konstant is dropped.
  st.stage[0].alphaOp = GX_TEV_COMP_A8_EQ;
  RunTev(st, in, out);
  EXPECT_EQ(out[3], 0);
}

TEST(Tev, KonstantSelectionsAndSwapTables) {
  struct Case { uint32_t sel; uint8_t want[3]; };
  const Case cases[] = {
      {GX_TEV_KCSEL_1, {255, 255, 255}}, {GX_TEV_KCSEL_1_2, {128, 128, 128}},
      {GX_TEV_KCSEL_1_8, {32, 32, 32}},  {GX_TEV_KCSEL_K1, {10, 20, 30}},
      {GX_TEV_KCSEL_K1_G, {20, 20, 20}}, {GX_TEV_KCSEL_K1_A, {40, 40, 40}},
  };
  for (const Case& c : cases) {
    PixelState st = OneStage();
    st.konst[1][0] = 10; st.konst[1][1] = 20; st.konst[1][2] = 30; st.konst[1][3] = 40;
    // Only d is set, so the selected konstant reaches the output unchanged as long as a, b and c
    // add nothing by default.
    st.stage[0].colorIn[3] = GX_CC_KONST;
    st.stage[0].kcsel = uint8_t(c.sel);
    TevInputs in{};
    uint8_t out[4];
    RunTev(st, in, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.want[i]) << "sel " << c.sel;
  }
  // The rasterised colour through swap table 1 (red, red, red, alpha).
  PixelState st = OneStage();
  st.stage[0].colorIn[3] = GX_CC_RASC;
  // Table 1 isn't filled in here; its contents come from PixelState's defaults. Green 22 and blue
  // 33 must not show up.
  st.stage[0].rasSwap = 1;
  TevInputs in{};
  in.ras[0][0] = 11; in.ras[0][1] = 22; in.ras[0][2] = 33; in.ras[0][3] = 44;
  uint8_t out[4];
  RunTev(st, in, out);
  EXPECT_EQ(out[0], 11);
  EXPECT_EQ(out[1], 11);
  EXPECT_EQ(out[2], 11);
}

TEST(Tev, StagesChainThroughRegisters) {
  // Stage 0 writes R1 = K0; stage 1 outputs R1 + half to PREV.
  PixelState st = OneStage();
  st.numTevStages = 2;
  st.konst[0][0] = 50; st.konst[0][1] = 60; st.konst[0][2] = 70;
  st.stage[0].colorIn[3] = GX_CC_KONST;
  st.stage[0].kcsel = GX_TEV_KCSEL_K0;
  st.stage[0].colorOut = GX_TEVREG1;
  // OneStage sets up stage 0 only, so stage 1 takes its null texture and channel from this copy.
  // It has to come before the lines that give stage 1 its own input, bias and output.
  st.stage[1] = st.stage[0];
  st.stage[1].colorIn[3] = GX_CC_C1;
  // Half is 128, so 50, 60 and 70 become 178, 188 and 198.
  st.stage[1].colorBias = GX_TB_ADDHALF;
  st.stage[1].colorOut = GX_TEVPREV;
  TevInputs in{};
  uint8_t out[4];
  RunTev(st, in, out);
  EXPECT_EQ(out[0], 178);
  EXPECT_EQ(out[1], 188);
  EXPECT_EQ(out[2], 198);
}

// The same through the whole pipeline: GXSetTevColor, konstants and a
// two-stage set-up drawn as a quad.
class TevDraw : public gxtest::GxTest {};

// Stage 1 doesn't read PREV, so the white rectangle's colour can't pass through from stage 0. Red
// and green are C0's 100 and 50, since K2 has none of either; blue is 0 + 255 x 1/2 = 128.
TEST_F(TevDraw, RegistersAndKonstantsReachThePixel) {
  GXSetNumTevStages(2);
  GXSetTevColor(GX_TEVREG0, GXColor{100, 50, 0, 255});
  GXSetTevKColor(GX_KCOLOR2, GXColor{0, 0, 255, 255});
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K2);
  // stage 1: PREV = C0 + (KONST x RASC? no: KONST x 1/2 via HALF as c)
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_HALF, GX_CC_C0);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  gxtest::Rect(0, 0, 4, 4, 0, 0xFFFFFFFFu);
  // Drawing calls don't wait for the pixels, so this must come before the frame buffer is read.
  Finish();
  const uint32_t p = gxtest::Pixel(1, 1);
  EXPECT_EQ(gxtest::Red(p), 100u);
  EXPECT_EQ(gxtest::Green(p), 50u);
  EXPECT_EQ(gxtest::Blue(p), 128u);
}

}  // namespace
