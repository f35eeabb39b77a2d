// The compiled pixel path against the general one: random environments, inputs
// and textures (with and without mipmaps) must give the same colours, eight
// pixels at a time; and the shortcut writers and the eight-lane blender must
// write the same frame-buffer words as the general blender.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sdk/gx/blend_lanes.h"
#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/tev.h"
#include "sdk/gx/texture_sampler.h"

namespace {

using namespace sdk::gx;

// A 16 x 8 texture with its four smaller levels (powers of two, so the masked
// wrap is taken) and a 12 x 6 one; grey: red, green and blue one value.
struct Textures {
  std::vector<uint32_t> texels[2];
  DecodedTexture tex[2];
  explicit Textures(std::mt19937& rng, bool grey = false) {
    const uint32_t sizes[2][2] = {{16, 8}, {12, 6}};
    for (int i = 0; i < 2; ++i) {
      const uint32_t w = sizes[i][0], h = sizes[i][1];
      const uint32_t levels = i == 0 ? 5 : 1;
      uint32_t total = 0;
      for (uint32_t k = 0; k < levels; ++k) total += std::max(w >> k, 1u) * std::max(h >> k, 1u);
      texels[i].resize(total);
      for (uint32_t& t : texels[i]) t = rng();
      if (grey)
        for (uint32_t& t : texels[i]) t = (t & 0xFFu) * 0x010101u | (t & 0xFF000000u);
      tex[i].grey = grey;
      tex[i].numLevels = levels;
      uint32_t offset = 0;
      for (uint32_t k = 0; k < levels; ++k) {
        const uint32_t lw = std::max(w >> k, 1u), lh = std::max(h >> k, 1u);
        tex[i].level[k] = {lw, lh, texels[i].data() + offset};
        offset += lw * lh;
      }
      tex[i].widthMask = (w & (w - 1)) ? 0 : w - 1;
      tex[i].heightMask = (h & (h - 1)) ? 0 : h - 1;
    }
  }
};

PixelState RandomState(std::mt19937& rng, const Textures& tx) {
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  PixelState st;
  st.numTevStages = 1 + pick(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      st.reg[r][c] = int16_t(int32_t(pick(2048)) - 1024);
      st.konst[r][c] = uint8_t(pick(256));
    }
  for (int m = 0; m < 2; ++m) {
    TexObjState& obj = st.map[m];
    obj.wrapS = uint8_t(pick(3));
    obj.wrapT = uint8_t(pick(3));
    obj.magFilter = uint8_t(pick(2));
    // Texture 0 has mipmaps and any filter (the level of detail is worked out
    // per pixel); texture 1 keeps the level-0 shortcut.
    obj.minFilter = m == 0 ? uint8_t(pick(6)) : obj.magFilter;
    obj.lodBias = m == 0 ? float(int(pick(5)) - 2) * 0.5f : 0.0f;
    obj.maxLod = m == 0 ? float(pick(4)) : 0.0f;
    st.tex[m] = &tx.tex[m];
  }
  for (uint32_t i = 0; i < st.numTevStages; ++i) {
    TevStage& sg = st.stage[i];
    // Inputs often zero so that the pass and modulate shortcuts are taken.
    for (int k = 0; k < 4; ++k) {
      sg.colorIn[k] = uint8_t(pick(3) == 0 ? GX_CC_ZERO : pick(16));
      sg.alphaIn[k] = uint8_t(pick(3) == 0 ? GX_CA_ZERO : pick(8));
    }
    sg.colorOp = uint8_t(pick(2)); sg.alphaOp = uint8_t(pick(2));
    sg.colorBias = uint8_t(pick(4) == 0 ? pick(3) : 0);
    sg.alphaBias = uint8_t(pick(4) == 0 ? pick(3) : 0);
    sg.colorScale = uint8_t(pick(3) == 0 ? pick(4) : 0);
    sg.alphaScale = uint8_t(pick(3) == 0 ? pick(4) : 0);
    sg.colorClamp = uint8_t(pick(2)); sg.alphaClamp = uint8_t(pick(2));
    sg.colorOut = uint8_t(pick(4)); sg.alphaOut = uint8_t(pick(4));
    const uint32_t chans[] = {GX_COLOR0A0, GX_COLOR1A1, GX_COLOR0, GX_ALPHA1, GX_COLOR_ZERO, GX_COLOR_NULL};
    sg.chan = uint8_t(chans[pick(6)]);
    sg.texCoord = uint8_t(pick(4) == 0 ? GX_TEXCOORD_NULL : pick(2));
    sg.texMap = uint8_t(pick(4) == 0 ? GX_TEXMAP_NULL : pick(2));
    sg.texEnabled = pick(5) != 0;
    sg.kcsel = uint8_t(pick(0x20));
    sg.kasel = uint8_t(pick(0x20));
    sg.rasSwap = uint8_t(pick(4));
    sg.texSwap = uint8_t(pick(4));
  }
  for (auto& row : st.swap)
    for (uint8_t& c : row) c = uint8_t(pick(4));
  return st;
}

// One stage copying lit colours or constants to the output skips the
// combiner: every such state (any channel, swap, konstant, clamp, with or
// without a texture bound) must give what the general path gives.
// Eight pixels side by side against the general environment run on each alone.
::testing::AssertionResult LanesMatchTheGeneralEnvironment(const PixelState& st, const TevProgram& prog,
                                                           TevLaneScratch& scratch, const TevLaneInputs& lanes,
                                                           const TevInputs (&in)[kLanes]) {
  LaneI got[4];
  RunTevLanes(prog, scratch, lanes, 0xFFu, got);
  for (int32_t i = 0; i < kLanes; ++i) {
    uint8_t want[4];
    RunTev(st, in[i], want);
    for (int c = 0; c < 4; ++c)
      if (got[c][i] != want[c])
        return ::testing::AssertionFailure() << "lane " << i << " channel " << c << ": " << got[c][i] << ", not "
                                             << int(want[c]);
  }
  return ::testing::AssertionSuccess();
}

// The same for eight pixels whose lit channels come from lit() and whose
// coordinates (s and t alike) are coord(lane).
template <typename Lit, typename Coord>
::testing::AssertionResult LitLanesMatchTheGeneralEnvironment(const PixelState& st, const TevProgram& prog, Lit lit,
                                                              Coord coord) {
  TevLaneScratch scratch;
  PrepareTevLanes(prog, &scratch);
  TevLaneInputs lanes = {};
  TevInputs in[kLanes] = {};
  for (int32_t i = 0; i < kLanes; ++i) {
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 4; ++k) lanes.ras[c][k][i] = in[i].ras[c][k] = lit();
    for (int j = 0; j < 2; ++j) lanes.s[j][i] = in[i].s[j] = lanes.t[j][i] = in[i].t[j] = coord(i);
  }
  return LanesMatchTheGeneralEnvironment(st, prog, scratch, lanes, in);
}

TEST(TevProgram, DirectCopiesMatchTheGeneralEnvironment) {
  std::mt19937 rng(777);
  const Textures tx(rng);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  const uint8_t colorD[] = {GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST, GX_CC_ZERO, GX_CC_TEXC};
  const uint8_t alphaD[] = {GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO, GX_CA_TEXA};
  uint32_t direct = 0;
  for (int n = 0; n < 600; ++n) {
    PixelState st = RandomState(rng, tx);
    st.numTevStages = 1;
    TevStage& sg = st.stage[0];
    sg.colorIn[0] = sg.colorIn[1] = sg.colorIn[2] = GX_CC_ZERO;
    sg.alphaIn[0] = sg.alphaIn[1] = sg.alphaIn[2] = GX_CA_ZERO;
    // Mostly lit or constant copies (a texel now and then, which keeps the combiner).
    sg.colorIn[3] = colorD[pick(7)];
    sg.alphaIn[3] = alphaD[pick(4)];
    sg.colorBias = sg.alphaBias = GX_TB_ZERO;
    sg.colorScale = sg.alphaScale = GX_CS_SCALE_1;
    // Outputs other than the last register keep the combiner too.
    sg.colorOut = uint8_t(pick(5) == 0 ? 1 + pick(3) : 0);
    sg.alphaOut = uint8_t(pick(5) == 0 ? 1 + pick(3) : 0);
    TevProgram prog;
    CompileTev(st, &prog);
    ASSERT_FALSE(prog.general);
    direct += prog.direct;
    ASSERT_TRUE(LitLanesMatchTheGeneralEnvironment(
        st, prog, [&] { return int32_t(rng() % 256); }, [](int32_t i) { return 0.25f * float(i); }))
        << "state " << n;
  }
  EXPECT_GT(direct, 200u);
}

// A unit that adds b * c scaled (a = d = 0, no bias) skips the rest of the
// combiner: with every scale, clamp and input (registers of -1024..1023
// among them, and what a first stage wrote), over products that the scale
// takes past 255, it must give what the general path gives.
TEST(TevProgram, ScaledProductsMatchTheGeneralEnvironment) {
  std::mt19937 rng(4242);
  const Textures tx(rng);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  const uint8_t colorBC[] = {GX_CC_TEXC, GX_CC_RASC, GX_CC_RASA, GX_CC_KONST, GX_CC_C1, GX_CC_ONE, GX_CC_HALF};
  const uint8_t alphaBC[] = {GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_A1};
  const uint8_t scales[] = {GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2, GX_CS_SCALE_1};
  uint32_t scaled = 0;
  for (int n = 0; n < 600; ++n) {
    PixelState st = RandomState(rng, tx);
    st.numTevStages = 1 + pick(2);
    for (uint32_t i = 0; i < st.numTevStages; ++i) {
      TevStage& sg = st.stage[i];
      sg.colorIn[0] = sg.colorIn[3] = GX_CC_ZERO;
      sg.alphaIn[0] = sg.alphaIn[3] = GX_CA_ZERO;
      sg.colorIn[1] = colorBC[pick(7)];
      sg.colorIn[2] = colorBC[pick(7)];
      sg.alphaIn[1] = alphaBC[pick(4)];
      sg.alphaIn[2] = alphaBC[pick(4)];
      sg.colorOp = sg.alphaOp = GX_TEV_ADD;
      sg.colorBias = sg.alphaBias = GX_TB_ZERO;
      sg.colorScale = scales[pick(4)];
      sg.alphaScale = scales[pick(4)];
    }
    TevProgram prog;
    CompileTev(st, &prog);
    ASSERT_FALSE(prog.general);
    for (uint32_t i = 0; i < prog.numStages; ++i)
      scaled += (prog.stage[i].colorForm == TevProgram::Stage::kScaled) +
                (prog.stage[i].alphaForm == TevProgram::Stage::kScaled);
    // Bright lit colours often, so that scaled products pass 255.
    ASSERT_TRUE(LitLanesMatchTheGeneralEnvironment(
        st, prog, [&] { return int32_t(pick(2) ? 200 + pick(56) : pick(256)); },
        [](int32_t i) { return 0.3f * float(i) - 1.0f; }))
        << "state " << n;
  }
  EXPECT_GT(scaled, 500u);
}

TEST(TevProgram, MatchesTheGeneralEnvironment) {
  std::mt19937 rng(12345);
  const Textures tx(rng), grey(rng, true);
  std::uniform_real_distribution<float> coord(-2.5f, 2.5f);
  std::uniform_real_distribution<float> slope(-0.6f, 0.6f);
  uint32_t compiled = 0, unclamped = 0, copies = 0;
  for (int n = 0; n < 2000; ++n) {
    // Every fourth state samples grey textures, which blend one channel for three.
    const PixelState st = RandomState(rng, n % 4 == 3 ? grey : tx);
    TevProgram prog;
    CompileTev(st, &prog);
    ASSERT_FALSE(prog.general);
    ++compiled;
    unclamped += prog.outInRange;
    for (uint32_t i = 0; i < prog.numStages; ++i)
      copies += prog.stage[i].colorForm == TevProgram::Stage::kCopy || prog.stage[i].alphaForm == TevProgram::Stage::kCopy;
    TevLaneScratch scratch;
    PrepareTevLanes(prog, &scratch);
    for (int chunk = 0; chunk < 2; ++chunk) {
      // Eight pixels side by side, each checked against the general path alone.
      TevLaneInputs lanes = {};
      TevInputs in[kLanes] = {};
      for (int32_t i = 0; i < kLanes; ++i) {
        for (int c = 0; c < 2; ++c)
          for (int k = 0; k < 4; ++k) lanes.ras[c][k][i] = in[i].ras[c][k] = int32_t(rng() % 256);
        for (int j = 0; j < 2; ++j) {
          lanes.s[j][i] = in[i].s[j] = coord(rng);
          lanes.t[j][i] = in[i].t[j] = coord(rng);
          lanes.dsdx[j][i] = in[i].dsdx[j] = slope(rng);
          lanes.dsdy[j][i] = in[i].dsdy[j] = slope(rng);
          lanes.dtdx[j][i] = in[i].dtdx[j] = slope(rng);
          lanes.dtdy[j][i] = in[i].dtdy[j] = slope(rng);
        }
      }
      ASSERT_TRUE(LanesMatchTheGeneralEnvironment(st, prog, scratch, lanes, in)) << "state " << n;
    }
  }
  EXPECT_EQ(compiled, 2000u);
  // The shortcuts that skip a clamp are taken often enough to be checked.
  EXPECT_GT(unclamped, 100u);
  EXPECT_GT(copies, 100u);
}

TEST(TevProgram, IndirectAndComparisonStagesKeepTheGeneralPath) {
  PixelState st;
  st.stage[0].indMtx = GX_ITM_0;
  TevProgram prog;
  CompileTev(st, &prog);
  EXPECT_TRUE(prog.general);
  st = PixelState{};
  st.stage[0].alphaOp = GX_TEV_COMP_A8_GT;
  CompileTev(st, &prog);
  EXPECT_TRUE(prog.general);
}

TEST(WriteMode, ShortcutsWriteWhatTheBlenderWrites) {
  std::mt19937 rng(777);
  struct Case {
    uint8_t blendType, src, dst, pixelFmt, colorUpdate, alphaUpdate, dstAlphaEnable;
    WriteMode want;
  };
  const Case cases[] = {
      {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_PF_RGB8_Z24, 1, 1, 0, WriteMode::kOpaqueCopy},
      {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_PF_Z24, 1, 0, 1, WriteMode::kOpaqueCopy},
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_PF_RGB8_Z24, 1, 1, 0, WriteMode::kAlphaBlend},
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_PF_RGBA6_Z24, 1, 1, 0, WriteMode::kGeneral},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_PF_RGB8_Z24, 1, 1, 0, WriteMode::kGeneral},
      {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_PF_RGB8_Z24, 0, 1, 0, WriteMode::kKeepColor},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_PF_Z24, 0, 1, 1, WriteMode::kKeepColor},
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_PF_RGBA6_Z24, 0, 1, 0, WriteMode::kGeneral},
      {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_PF_RGB565_Z16, 0, 0, 0, WriteMode::kGeneral},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_PF_RGB8_Z24, 1, 1, 0, WriteMode::kGeneral},
  };
  for (const Case& c : cases) {
    PixelState st;
    st.blendType = c.blendType; st.blendSrc = c.src; st.blendDst = c.dst;
    st.pixelFmt = c.pixelFmt;
    st.colorUpdate = c.colorUpdate; st.alphaUpdate = c.alphaUpdate;
    st.dstAlphaEnable = c.dstAlphaEnable;
    const WriteMode mode = ChooseWriteMode(st);
    EXPECT_EQ(mode, c.want);
    for (int i = 0; i < 500; ++i) {
      const uint32_t word = rng();
      uint8_t src[4];
      for (uint8_t& v : src) v = uint8_t(rng());
      uint32_t want = word, got = word;
      BlendAndWrite(st, src, &want);
      WritePixel(st, mode, src, &got);
      ASSERT_EQ(got, want);
    }
  }
}


// Every blend type, factor pair, logic op, pixel format and mask over random
// colours: eight at a time, the words of one at a time.
TEST(BlendLanes, WriteWhatTheBlenderWritesPixelByPixel) {
  std::mt19937 rng(4242);
  uint32_t states = 0;
  for (uint8_t type = GX_BM_NONE; type <= GX_BM_SUBTRACT; ++type)
    for (uint8_t fmt : {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_Z24})
      for (uint32_t masks = 0; masks < 8; ++masks)
        for (int variant = 0; variant < 16; ++variant) {
          PixelState st;
          st.blendType = type;
          st.pixelFmt = fmt;
          st.blendSrc = uint8_t(variant % 8);
          st.blendDst = uint8_t((variant * 3 + 1) % 8);
          st.logicOp = uint8_t(variant);
          st.colorUpdate = masks & 1;
          st.alphaUpdate = (masks >> 1) & 1;
          st.dstAlphaEnable = (masks >> 2) & 1;
          st.dstAlpha = uint8_t(rng());
          ++states;
          for (int round = 0; round < 20; ++round) {
            LaneI color[4];
            LaneU dst;
            for (int i = 0; i < kLanes; ++i) {
              dst[i] = rng();
              for (int c = 0; c < 4; ++c) color[c][i] = int32_t(rng() & 255);
            }
            const LaneU got = BlendLanes(st, color, dst);
            for (int i = 0; i < kLanes; ++i) {
              const uint8_t src[4] = {uint8_t(color[0][i]), uint8_t(color[1][i]), uint8_t(color[2][i]),
                                      uint8_t(color[3][i])};
              uint32_t want = dst[i];
              BlendAndWrite(st, src, &want);
              ASSERT_EQ(got[i], want) << "type " << int(type) << " format " << int(fmt) << " masks " << masks
                                      << " variant " << variant << " lane " << i;
            }
          }
        }
  EXPECT_EQ(states, 4u * 4u * 8u * 16u);
}

}  // namespace
