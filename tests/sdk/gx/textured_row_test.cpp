// Spans of one bilinear texture stage that passes or modulates the texel, with
// a t and lit colours that do not change along the span, are shaded whole:
// over random states of that kind and just outside it (perspective, t or
// colours sloped along x, nearest filter, a general combiner, alpha compares,
// depth tests, planes whose s overflows), texture sizes, formats, wraps,
// blends and frame-buffer formats, a span must leave its row and the counters
// as the same state with a second stage that passes the first's result on
// (shaded the general way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "sdk/gx/shade_span.h"
#include "tests/sdk/gx/span_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "tests/sdk/gx/random_texture.h"

namespace {

using namespace sdk::gx;

// The stage gives the texel times the colour input `color` and the alpha
// input `alpha`.
void TexelTimes(TevStage& sg, uint8_t color, uint8_t alpha) {
  sg.colorIn[1] = GX_CC_TEXC;
  sg.colorIn[2] = color;
  sg.colorIn[3] = GX_CC_ZERO;
  sg.alphaIn[1] = GX_CA_TEXA;
  sg.alphaIn[2] = alpha;
  sg.alphaIn[3] = GX_CA_ZERO;
}

// Stage 0 samples texture 0 by coordinate 0, with constant 0 as its konst
// inputs and the colour channel `chan`.
void SampledStage(TevStage& sg, uint8_t chan) {
  sg.chan = chan;
  sg.texCoord = 0;
  sg.texMap = 0;
  sg.texEnabled = 1;
  sg.kcsel = GX_TEV_KCSEL_K0;
  sg.kasel = GX_TEV_KASEL_K0_A;
}

// t without perspective, over a flat depth, with `colors` lit colours of
// value `lit` throughout and one coordinate: s = sp[2] + sp[0] x + sp[1] y
// and t likewise from tp, q 1 (x and y from (x0, 0)).
void OneCoordinate(TriangleRecord& t, float x0, uint8_t colors, float lit, const float sp[3], const float tp[3]) {
  t.x0 = x0;
  t.y0 = 0.0f;
  t.numColors = colors;
  t.numTex = 1;
  t.projective = 0;
  t.za = t.zb = t.zc = 0.0;
  float* p = t.planes;
  p[0] = p[1] = 0.0f;
  p[2] = 1.0f;
  for (int k = 0; k < 12 * colors; ++k) p[3 + k] = k % 12 < 8 ? 0.0f : lit;
  float* s = p + 3 + 12 * colors;
  for (int k = 0; k < 3; ++k) {
    s[k] = sp[k];
    s[3 + k] = tp[k];
  }
  s[6] = s[7] = 0.0f;
  s[8] = 1.0f;
}

TEST(TexturedRow, AWholeSpanWritesWhatTheGeneralPathWrites) {
  std::mt19937 rng(7331);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const uint32_t formats[] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_I8, GX_TF_IA8};
  const uint32_t sides[] = {1, 5, 16, 64, 224, 256, 512};
  const uint8_t colorB[] = {GX_CC_TEXC, GX_CC_TEXA, GX_CC_KONST, GX_CC_RASC};
  const uint8_t colorC[] = {GX_CC_KONST, GX_CC_RASC, GX_CC_RASA, GX_CC_TEXC, GX_CC_C0, GX_CC_HALF, GX_CC_ONE};
  const uint8_t colorD[] = {GX_CC_TEXC, GX_CC_TEXA, GX_CC_TEXC, GX_CC_RASC, GX_CC_C0, GX_CC_KONST};
  const uint8_t alphaB[] = {GX_CA_TEXA, GX_CA_KONST, GX_CA_RASA};
  const uint8_t alphaC[] = {GX_CA_KONST, GX_CA_RASA, GX_CA_TEXA, GX_CA_A0};
  const uint8_t alphaD[] = {GX_CA_TEXA, GX_CA_TEXA, GX_CA_RASA, GX_CA_A0, GX_CA_KONST};
  // Texels a pixel along the span: magnified, shrunk by two, beyond sixteen
  // columns a chunk, reversed.
  const float slopes[] = {0.25f, 0.5f, 1.0f, 2.0f, -0.5f, -2.0f, 3.0f};
  uint32_t inside = 0;
  for (int n = 0; n < 1500; ++n) {
    const uint32_t format = formats[pick(5)];
    const uint32_t w = sides[pick(7)], h = sides[pick(7)];
    RandomTexture random;
    MakeRandomTexture(rng, format, w, h, random);
    DecodedTexture& tex = random.tex;

    PixelState st;
    st.numTevStages = 1;
    TexObjState& obj = st.map[0];
    obj.wrapS = uint8_t(pick(3));
    obj.wrapT = uint8_t(pick(3));
    obj.magFilter = obj.minFilter = uint8_t(pick(8) == 0 ? GX_NEAR : GX_LINEAR);
    st.tex[0] = &tex;
    st.pixelFmt = uint8_t(pick(3) != 0 ? GX_PF_RGB8_Z24 : GX_PF_RGBA6_Z24);
    st.blendType = uint8_t(pick(2) ? GX_BM_NONE : GX_BM_BLEND);
    st.blendSrc = pick(4) ? GX_BL_SRCALPHA : GX_BL_ONE;
    st.blendDst = pick(4) ? GX_BL_INVSRCALPHA : GX_BL_ONE;
    st.zEnable = pick(3) == 0;
    st.zFunc = uint8_t(pick(6) ? GX_ALWAYS : GX_LESS);
    st.zUpdate = pick(6) == 0;
    st.zCompLoc = pick(2);
    if (pick(8) == 0) {
      st.alphaComp0 = uint8_t(pick(8));
      st.alphaRef0 = uint8_t(pick(256));
      st.alphaOp = GX_AOP_AND;
      st.alphaComp1 = GX_ALWAYS;
    }
    for (int c = 0; c < 4; ++c) {
      st.konst[0][c] = uint8_t(pick(256));
      st.reg[1][c] = int16_t(int32_t(pick(2048)) - 1024);
    }
    for (int c = 0; c < 4; ++c) st.swap[1][c] = uint8_t(pick(4));
    TevStage& sg = st.stage[0];
    SampledStage(sg, GX_COLOR0A0);
    sg.texSwap = uint8_t(pick(4) == 0);
    sg.rasSwap = uint8_t(pick(4) == 0);
    sg.colorClamp = pick(4) != 0;
    sg.alphaClamp = pick(4) != 0;
    // Pass d, modulate b by c, or (outside) the whole formula.
    const uint32_t colorShape = pick(10), alphaShape = pick(10);
    if (colorShape < 4) {
      sg.colorIn[3] = colorD[pick(6)];
    } else if (colorShape < 9) {
      sg.colorIn[1] = colorB[pick(4)];
      sg.colorIn[2] = colorC[pick(7)];
      sg.colorIn[3] = GX_CC_ZERO;
    } else {
      sg.colorIn[0] = GX_CC_HALF;
      sg.colorIn[1] = GX_CC_TEXC;
      sg.colorIn[2] = GX_CC_KONST;
      sg.colorIn[3] = GX_CC_RASC;
    }
    if (alphaShape < 4) {
      sg.alphaIn[3] = alphaD[pick(5)];
    } else if (alphaShape < 9) {
      sg.alphaIn[1] = alphaB[pick(3)];
      sg.alphaIn[2] = alphaC[pick(4)];
      sg.alphaIn[3] = GX_CA_ZERO;
    } else {
      sg.alphaIn[1] = GX_CA_TEXA;
      sg.alphaIn[2] = GX_CA_KONST;
      sg.alphaIn[3] = GX_CA_RASA;
      sg.alphaBias = GX_TB_SUBHALF;
    }
    // The same with a stage that passes the first's result on.
    const PixelState general = WithPassingStage(st);

    SpanTriangle tt(3 + 12 + 9);  // one lit colour and one coordinate
    TriangleRecord& t = tt.t;
    t.x0 = 0.0f;
    t.y0 = 0.0f;
    t.numColors = 1;
    t.numTex = 1;
    t.projective = pick(20) == 0;
    t.za = 0.0;
    t.zb = 0.0;
    t.zc = double(pick(1u << 24));
    float* p = t.planes;
    const bool perspective = pick(10) == 0;
    p[0] = perspective ? 1e-4f : 0.0f;
    p[1] = 0.0f;
    p[2] = 1.0f;
    float* col = p + 3;
    for (int k = 0; k < 8; ++k) col[k] = 0.0f;
    if (pick(10) == 0) col[pick(8)] = 0.5f;
    for (int k = 0; k < 4; ++k) col[8 + k] = real(-20.0f, 280.0f);
    float* s = col + 12;
    s[0] = slopes[pick(7)] / float(w);
    // Now and then planes that put s far from the texture (beyond 2^22
    // texels, beyond the 2^30 bound) or so steep that s overflows or is no
    // number at some pixels (the columns are then folded across the lanes).
    const float edges[] = {3e4f, -2e5f, 1e6f, 1e31f, -3e38f, INFINITY, 3e38f};
    if (pick(25) == 0) s[pick(3)] = edges[pick(7)];
    s[1] = real(-0.01f, 0.01f);
    s[2] = real(-2.0f, 2.0f);
    s[3] = pick(10) == 0 ? 0.3f / float(h) : 0.0f;
    s[4] = 1.0f / float(h);
    s[5] = real(-1.5f, 1.5f);
    s[6] = 0.0f;
    s[7] = 0.0f;
    s[8] = 1.0f;

    const int32_t y = int32_t(pick(Efb::kHeight));
    const int32_t xl = int32_t(pick(Efb::kWidth));
    const int32_t xr = pick(3) == 0 ? Efb::kWidth - 1 : xl + int32_t(pick(uint32_t(Efb::kWidth - xl)));
    SpanRow before;
    before.color.resize(Efb::kWidth);
    for (uint32_t& word : before.color) word = uint32_t(rng());
    before.depth.assign(Efb::kWidth, 0xFFFFFFu);

    PixelPlan plan;
    PlanPixels(st, &plan);
    inside += plan.texturedRow;
    // Twice, so that the second span finds the column blend the first left.
    const SpanRow whole = ShadeRow(t, st, y, xl, xr, before, 2);
    const SpanRow reference = ShadeRow(t, general, y, xl, xr, before, 2);
    for (int32_t x = 0; x < Efb::kWidth; ++x)
      ASSERT_EQ(whole.color[x], reference.color[x]) << "case " << n << " column " << x;
    ASSERT_TRUE(SameCounters(whole.pc, reference.pc)) << "case " << n;
  }
  EXPECT_GT(inside, 500u);
}

// The commonest rows, over random textures, magnifications and placements:
// texels passed as they are and written opaque, texels times a konstant
// colour blended by their alpha over the row, texels passed as they are and
// blended, and intensities passed as they are and written opaque, each as the
// general path writes them.
TEST(TexturedRow, PassedOpaqueAndScaledBlendedRowsWriteWhatTheGeneralPathWrites) {
  std::mt19937 rng(2719);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const uint32_t sides[] = {8, 64, 100, 256};
  const float slopes[] = {0.25f, 0.5f, 0.8f, 1.0f, -0.5f, 2.0f};
  for (int n = 0; n < 800; ++n) {
    const bool passedBlended = n >= 400 && n < 600;  // texels passed as they are, blended
    const bool grey = n >= 600;                      // intensities passed as they are
    const bool blended = (n % 2 == 1 && !grey) || passedBlended;
    const uint32_t w = sides[pick(4)], h = sides[pick(4)];
    RandomTexture random;
    const uint32_t format = pick(2) ? GX_TF_RGBA8 : GX_TF_RGB5A3;
    MakeRandomTexture(rng, grey ? (n % 2 ? GX_TF_I8 : GX_TF_IA4) : format, w, h, random);
    PixelState st;
    st.numTevStages = 1;
    TexObjState& obj = st.map[0];
    obj.wrapS = uint8_t(pick(3));
    obj.wrapT = uint8_t(pick(3));
    obj.magFilter = obj.minFilter = GX_LINEAR;
    st.tex[0] = &random.tex;
    st.pixelFmt = GX_PF_RGB8_Z24;
    st.blendType = uint8_t(blended ? GX_BM_BLEND : GX_BM_NONE);
    st.blendSrc = GX_BL_SRCALPHA;
    st.blendDst = GX_BL_INVSRCALPHA;
    st.zEnable = 0;
    for (int c = 0; c < 4; ++c) st.konst[0][c] = uint8_t(pick(256));
    TevStage& sg = st.stage[0];
    SampledStage(sg, GX_COLOR_NULL);
    if (blended && !passedBlended) {
      TexelTimes(sg, GX_CC_KONST, GX_CA_KONST);
    } else {
      sg.colorIn[3] = GX_CC_TEXC;
      sg.alphaIn[3] = GX_CA_TEXA;
    }
    const PixelState general = WithPassingStage(st);

    SpanTriangle tt(3 + 9);  // one coordinate
    TriangleRecord& t = tt.t;
    const float x0 = real(-2.0f, 2.0f);
    const float sPlane[3] = {slopes[pick(6)] / float(w), real(-0.01f, 0.01f), real(-2.0f, 2.0f)};
    const float tPlane[3] = {0.0f, 1.0f / float(h), real(-1.5f, 1.5f)};
    OneCoordinate(t, x0, 0, 0.0f, sPlane, tPlane);

    const int32_t y = int32_t(pick(Efb::kHeight));
    const int32_t xl = int32_t(pick(Efb::kWidth));
    const int32_t xr = pick(3) == 0 ? Efb::kWidth - 1 : xl + int32_t(pick(uint32_t(Efb::kWidth - xl)));
    const SpanRow before = RandomRow(rng);
    const SpanRow whole = ShadeRow(t, st, y, xl, xr, before, 2);
    const SpanRow reference = ShadeRow(t, general, y, xl, xr, before, 2);
    ASSERT_TRUE(SameRows(whole, reference)) << "case " << n;
  }
}

// Screen-aligned passes over frame-sized textures: shrunk by two (each pixel
// halfway between two texels), drawn back four times larger, scaled by a
// konstant and blended by the texel's alpha or written opaque, over spans of
// odd lengths and ends, to the row's last column, and of one pixel: each row
// as the general path writes it.
TEST(TexturedRow, ScreenAlignedPassesWriteWhatTheGeneralPathWrites) {
  struct Case {
    uint32_t w, h;
    float texelsPerPixel;  // along the row and down the rows alike
    int32_t xl, xr;
    uint8_t wrap;
    bool scaled, blended;
    uint8_t konstAlpha;
  };
  const Case cases[] = {
      {128, 112, 0.25f, 0, 511, GX_CLAMP, true, true, 255},
      {128, 112, 0.25f, 3, 500, GX_CLAMP, true, true, 128},
      {128, 112, 0.25f, 600, Efb::kWidth - 1, GX_CLAMP, true, true, 127},
      {128, 112, 0.25f, 1, 14, GX_REPEAT, true, false, 200},
      {128, 112, 0.25f, 9, 9, GX_MIRROR, false, true, 0},
      {512, 448, 2.0f, 0, 255, GX_CLAMP, false, false, 255},
      {512, 448, 2.0f, 1, 254, GX_REPEAT, true, true, 64},
      {512, 448, 2.0f, 250, 319, GX_CLAMP, false, true, 255},
      {100, 60, 0.25f, 5, 403, GX_CLAMP, true, true, 255},
  };
  std::mt19937 rng(4409);
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    RandomTexture random;
    MakeRandomTexture(rng, GX_TF_RGBA8, k.w, k.h, random);
    PixelState st;
    st.numTevStages = 1;
    TexObjState& obj = st.map[0];
    obj.wrapS = obj.wrapT = k.wrap;
    obj.magFilter = obj.minFilter = GX_LINEAR;
    st.tex[0] = &random.tex;
    st.pixelFmt = GX_PF_RGB8_Z24;
    st.blendType = uint8_t(k.blended ? GX_BM_BLEND : GX_BM_NONE);
    st.blendSrc = GX_BL_SRCALPHA;
    st.blendDst = GX_BL_INVSRCALPHA;
    st.zEnable = 0;
    const uint8_t konst[4] = {255, 128, 37, k.konstAlpha};
    for (int c = 0; c < 4; ++c) st.konst[0][c] = konst[c];
    TevStage& sg = st.stage[0];
    SampledStage(sg, GX_COLOR_NULL);
    if (k.scaled) {
      TexelTimes(sg, GX_CC_KONST, GX_CA_KONST);
    } else {
      sg.colorIn[3] = GX_CC_TEXC;
      sg.alphaIn[3] = GX_CA_TEXA;
    }
    const PixelState general = WithPassingStage(st);
    SpanTriangle tt(3 + 9);
    const float sPlane[3] = {k.texelsPerPixel / float(k.w), 0.0f, 0.0f};
    const float tPlane[3] = {0.0f, k.texelsPerPixel / float(k.h), 0.0f};
    OneCoordinate(tt.t, 0.0f, 0, 0.0f, sPlane, tPlane);
    for (int32_t y : {0, 1, 37, 223}) {
      const SpanRow before = RandomRow(rng);
      const SpanRow whole = ShadeRow(tt.t, st, y, k.xl, k.xr, before, 2);
      const SpanRow reference = ShadeRow(tt.t, general, y, k.xl, k.xr, before, 2);
      ASSERT_TRUE(SameRows(whole, reference)) << "case " << n << " row " << y;
    }
  }
}

// A grey texture's column blend made for texels copied opaque (lit colour
// white) holds channel 0 alone; the next triangle of the same state over the
// same texel row, lit grey, scales every channel and must not read the
// others from that blend: the pair leaves the row as the general path does.
TEST(TexturedRow, GreyRowsCopiedThenScaledWriteWhatTheGeneralPathWrites) {
  std::mt19937 rng(3301);
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int n = 0; n < 60; ++n) {
    RandomTexture random;
    MakeRandomTexture(rng, n % 2 ? GX_TF_IA4 : GX_TF_IA8, 64, 32, random);
    PixelState st;
    st.numTevStages = 1;
    st.numChans = 1;
    TexObjState& obj = st.map[0];
    obj.wrapS = obj.wrapT = GX_REPEAT;
    obj.magFilter = obj.minFilter = GX_LINEAR;
    st.tex[0] = &random.tex;
    st.pixelFmt = GX_PF_RGB8_Z24;
    st.blendType = GX_BM_NONE;
    st.zEnable = 0;
    TevStage& sg = st.stage[0];
    sg.chan = GX_COLOR0A0;
    sg.texCoord = 0;
    sg.texMap = 0;
    sg.texEnabled = 1;
    TexelTimes(sg, GX_CC_RASC, GX_CA_RASA);
    const PixelState general = WithPassingStage(st);
    // Two triangles alike but for their flat lit colour: 255, then 96.
    SpanTriangle white(3 + 12 + 9), grey(3 + 12 + 9);
    const float x0 = real(-2.0f, 2.0f);
    const float sPlane[3] = {real(0.2f, 1.5f) / 64.0f, 0.0f, real(-2.0f, 2.0f)};
    const float tPlane[3] = {0.0f, 1.0f / 32.0f, real(-1.5f, 1.5f)};
    OneCoordinate(white.t, x0, 1, 255.0f, sPlane, tPlane);
    OneCoordinate(grey.t, x0, 1, 96.0f, sPlane, tPlane);
    const SpanRow before = RandomRow(rng);
    const int32_t y = 7, xl = int32_t(rng() % 300), xr = xl + 8 + int32_t(rng() % 300);
    SpanRow rows[2];
    for (int g = 0; g < 2; ++g) {
      const PixelState& state = g == 0 ? st : general;
      PixelPlan plan;
      PlanPixels(state, &plan);
      white.t.state = grey.t.state = &state;
      uint32_t* const row = TheEfb().color + y * Efb::kWidth;
      std::copy(before.color.begin(), before.color.end(), row);
      SpanScratch scratch;
      PrepareSpans(plan, &scratch);
      ShadeSpan(white.t, plan, scratch, y, xl, xr, &rows[g].pc);
      ShadeSpan(grey.t, plan, scratch, y, xl, xr, &rows[g].pc);
      rows[g].color.assign(row, row + Efb::kWidth);
      rows[g].depth = before.depth;
    }
    ASSERT_TRUE(SameRows(rows[0], rows[1])) << "case " << n;
  }
}

}  // namespace
