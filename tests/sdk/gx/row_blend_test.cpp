// Spans whose t does not change sample through the rows' column blend: over
// random spans (lengths, slopes either way, shrinking and magnifying, texture
// sizes, wrap modes, formats and filters), every texel the compiled
// environment gives must be the one the general sampler gives for that pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sdk/gx/tev.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/gx/texture_sampler.h"
#include "tests/sdk/gx/random_texture.h"

namespace {

using namespace sdk::gx;

TEST(RowBlend, SpansWithOneTMatchTheGeneralSampler) {
  std::mt19937 rng(2024);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const uint32_t formats[] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_I8, GX_TF_IA8};
  // Sides: powers of two (masked wrap), others, one texel, and the frame copies'.
  const uint32_t sides[] = {1, 2, 5, 16, 24, 64, 128, 224, 256, 512};
  // Texels a pixel along the span: magnified, shrunk by two, beyond sixteen
  // columns a chunk, reversed, and still.
  const float slopes[] = {0.25f, 0.5f, 1.0f, 2.0f, -0.5f, -2.0f, 3.0f, 0.0f};
  uint64_t pixels = 0;
  for (int n = 0; n < 400; ++n) {
    const uint32_t format = formats[pick(5)];
    const uint32_t w = sides[pick(10)], h = sides[pick(10)];
    RandomTexture random;
    MakeRandomTexture(rng, format, w, h, random);
    DecodedTexture& tex = random.tex;

    PixelState st;
    st.numTevStages = 1;
    TexObjState& obj = st.map[0];
    obj.wrapS = uint8_t(pick(3));
    obj.wrapT = uint8_t(pick(3));
    obj.magFilter = uint8_t(pick(4) == 0 ? GX_NEAR : GX_LINEAR);
    obj.minFilter = pick(4) == 0 ? uint8_t(GX_NEAR + GX_LINEAR - obj.magFilter) : obj.magFilter;
    st.tex[0] = &tex;
    TevStage& sg = st.stage[0];
    sg.colorIn[0] = sg.colorIn[1] = sg.colorIn[2] = GX_CC_ZERO;
    sg.colorIn[3] = GX_CC_TEXC;
    sg.alphaIn[0] = sg.alphaIn[1] = sg.alphaIn[2] = GX_CA_ZERO;
    sg.alphaIn[3] = GX_CA_TEXA;
    sg.chan = GX_COLOR_NULL;
    sg.texCoord = 0;
    sg.texMap = 0;
    sg.texEnabled = 1;
    TevProgram prog;
    CompileTev(st, &prog);
    ASSERT_FALSE(prog.general);
    TevLaneScratch scratch;
    PrepareTevLanes(prog, &scratch);

    // Spans of one state: the next row, the same row again further along or
    // before, or a row far away.
    float t = real(-1.5f * float(h), 2.5f * float(h));
    float s0 = real(-2.0f * float(w), 2.0f * float(w));
    for (int span = 0; span < 6; ++span) {
      const uint32_t how = pick(4);
      if (how == 0) t += 1.0f;
      else if (how == 3) t = real(-1.5f * float(h), 2.5f * float(h));
      const float ds = slopes[pick(8)];
      if (how == 1) s0 += ds * 40.0f;
      else if (how == 2) s0 -= ds * 40.0f + 3.0f;
      const int32_t length = 1 + int32_t(pick(pick(2) ? 24 : 300));
      for (int32_t x = 0; x < length; x += kLanes) {
        TevLaneInputs lanes = {};
        TevInputs in[kLanes] = {};
        for (int32_t i = 0; i < kLanes; ++i) {
          lanes.s[0][i] = in[i].s[0] = (s0 + ds * (float(x + i) + 0.5f)) / float(w);
          lanes.t[0][i] = in[i].t[0] = t / float(h);
        }
        const int32_t live = std::min(kLanes, length - x);
        LaneI got[4];
        RunTevLanes(prog, scratch, lanes, (1u << live) - 1, got);
        for (int32_t i = 0; i < live; ++i) {
          uint8_t want[4];
          RunTev(st, in[i], want);
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(got[c][i], want[c]) << "state " << n << " span " << span << " pixel " << x + i
                                          << " channel " << c << " size " << w << "x" << h;
          ++pixels;
        }
      }
    }
  }
  EXPECT_GT(pixels, 100000u);
}

// The samples picked from a column blend: each channel's two blended columns
// (8.8 fixed point, up to 255 * 256) weighted across by 256 - wu and wu, as
// (a (256 - wu) + b wu + 32768) >> 16, at the ends of both ranges and either
// side of the middle of the fields, in the build for any processor and (where
// the processor has it) the one for AVX2.
template <bool kGather> GX_LANE_INLINE void PickEdgeCases(const RowBlend& rows, const Footprint& f, LaneI out[4]) {
  PickRowLanes<kGather>(rows, f, 0, 15, out);
}
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target("arch=x86-64-v3"))) void PickEdgeCasesAvx2(const RowBlend& rows, const Footprint& f,
                                                                 LaneI out[4]) {
  PickEdgeCases<true>(rows, f, out);
}
#endif

TEST(RowBlend, PickedSamplesWeighTheirTwoColumnsAcross) {
  struct Case {
    uint32_t a, b;  // the two columns' blended fields
    int32_t wu;
    int32_t sample;
  };
  const Case cases[kLanes] = {
      {65280, 65280, 0, 255},    // 16711680 + 32768
      {65280, 0, 256, 0},        // all of the second column
      {0, 65280, 256, 255},
      {32768, 32767, 128, 128},  // 8388480 + 32768: 128.498
      {32767, 32768, 1, 128},    // 8355585 + 32768 + 32768: 128.498
      {128, 65280, 255, 254},    // 128 + 16646400 + 32768: 254.506
      {65279, 1, 1, 254},        // 16646145 + 1 + 32768: 254.4999
      {128, 128, 77, 1},         // 32768 + 32768: a half, up
  };
  RowBlend rows;
  rows.even.assign(RowBlend::kStorage, 0);
  rows.odd.assign(RowBlend::kStorage, 0);
  Footprint f = {};
  for (int32_t i = 0; i < kLanes; ++i) {
    // Lane i reads columns 2i and 2i + 1; every channel holds the case.
    const Case& c = cases[i];
    rows.even[2 * i] = rows.odd[2 * i] = c.a | c.a << 16;
    rows.even[2 * i + 1] = rows.odd[2 * i + 1] = c.b | c.b << 16;
    f.x0[i] = 2 * i;
    f.wu[i] = c.wu;
  }
  rows.lo = 0;
  rows.hi = 2 * kLanes - 1;
  auto check = [&](const LaneI out[4], const char* build) {
    for (int32_t i = 0; i < kLanes; ++i)
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(out[ch][i], cases[i].sample) << build << " lane " << i << " channel " << ch;
  };
  LaneI out[4];
  PickEdgeCases<false>(rows, f, out);
  check(out, "any");
#if defined(__x86_64__) && !defined(__clang__)
  if (__builtin_cpu_supports("x86-64-v3")) {
    PickEdgeCasesAvx2(rows, f, out);
    check(out, "AVX2");
  }
#endif
}

}  // namespace
