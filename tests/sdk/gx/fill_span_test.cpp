// Spans of one colour and one depth past their first eight pixels are filled a
// row at a time: over random states (depth on or off, compare, update, early or
// late, colour writes on or off, pixel formats, blending, alpha compares, flat
// and sloped depth, lit or konstant colours), random spans (up to the row's end)
// and random frame-buffer contents, a span shaded whole must leave the row and
// the counters as the same span shaded eight pixels at a time, which never fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "sdk/gx/lanes.h"
#include "sdk/gx/shade_span.h"
#include "tests/sdk/gx/span_test_support.h"

namespace {

using namespace sdk::gx;

TEST(FillSpan, AWholeSpanWritesWhatEightPixelsAtATimeWrite) {
  std::mt19937 rng(4242);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  uint32_t long_spans = 0;
  for (int n = 0; n < 3000; ++n) {
    PixelState st;
    st.zEnable = pick(4) != 0;
    st.zFunc = uint8_t(pick(3) != 0 ? GX_ALWAYS : pick(8));
    st.zUpdate = pick(3) != 0;
    st.zCompLoc = pick(2);
    st.colorUpdate = pick(3) != 0;
    st.pixelFmt = uint8_t(pick(4) != 0 ? GX_PF_RGB8_Z24 : GX_PF_RGBA6_Z24);
    st.blendType = uint8_t(pick(4) != 0 ? GX_BM_NONE : GX_BM_BLEND);
    st.blendSrc = GX_BL_SRCALPHA;
    st.blendDst = GX_BL_INVSRCALPHA;
    if (pick(3) == 0) {
      st.alphaComp0 = uint8_t(pick(8));
      st.alphaRef0 = uint8_t(pick(256));
      st.alphaOp = uint8_t(pick(4));
      st.alphaComp1 = uint8_t(pick(8));
      st.alphaRef1 = uint8_t(pick(256));
    }
    for (int c = 0; c < 4; ++c) st.konst[0][c] = uint8_t(pick(256));
    TevStage& sg = st.stage[0];
    sg.colorIn[0] = sg.colorIn[1] = sg.colorIn[2] = GX_CC_ZERO;
    sg.alphaIn[0] = sg.alphaIn[1] = sg.alphaIn[2] = GX_CA_ZERO;
    const bool konst = pick(4) == 0;
    sg.colorIn[3] = uint8_t(konst ? GX_CC_KONST : GX_CC_RASC);
    sg.alphaIn[3] = uint8_t(konst ? GX_CA_KONST : GX_CA_RASA);
    sg.kcsel = GX_TEV_KCSEL_K0;
    sg.kasel = GX_TEV_KASEL_K0_A;
    sg.chan = GX_COLOR0A0;
    sg.texMap = GX_TEXMAP_NULL;
    sg.texCoord = GX_TEXCOORD_NULL;
    sg.texEnabled = 0;
    PixelPlan plan;
    PlanPixels(st, &plan);

    SpanTriangle ft(3 + 12);  // one lit colour, no texture
    TriangleRecord& t = ft.t;
    t.state = &st;
    t.x0 = 0.0f;
    t.y0 = 0.0f;
    t.numColors = 1;
    t.numTex = 0;
    t.projective = 0;
    // Mostly flat depth; a sloped one writes per pixel and is never filled.
    const bool sloped = pick(5) == 0;
    t.za = sloped ? double(pick(2001)) - 1000.0 : 0.0;
    t.zb = sloped ? 3.0 : 0.0;
    t.zc = double(pick(1u << 24));
    float* p = t.planes;
    p[0] = p[1] = 0.0f;
    p[2] = 1.0f;
    for (int k = 0; k < 8; ++k) p[3 + k] = 0.0f;
    for (int k = 0; k < 4; ++k) p[3 + 8 + k] = float(pick(256));

    const int32_t y = int32_t(pick(Efb::kHeight));
    const int32_t xl = int32_t(pick(Efb::kWidth));
    const int32_t xr = pick(3) == 0 ? Efb::kWidth - 1 : xl + int32_t(pick(uint32_t(Efb::kWidth - xl)));
    long_spans += xr - xl >= 8;
    SpanRow before;
    before.color.resize(Efb::kWidth);
    before.depth.resize(Efb::kWidth);
    // Words with and without alpha; depths around the span's own.
    for (uint32_t& w : before.color) w = pick(2) ? uint32_t(rng()) : uint32_t(rng()) | 0xFF000000u;
    for (uint32_t& d : before.depth) d = pick(3) ? uint32_t(rng()) & 0xFFFFFFu : uint32_t(t.zc);

    const SpanRow whole = ShadeRow(t, plan, y, xl, xr, before);
    const SpanRow eights = ShadeRow(t, plan, y, xl, xr, before, kLanes);
    for (int32_t x = 0; x < Efb::kWidth; ++x) {
      ASSERT_EQ(whole.color[x], eights.color[x]) << "case " << n << " column " << x;
      ASSERT_EQ(whole.depth[x], eights.depth[x]) << "case " << n << " column " << x;
    }
    ASSERT_TRUE(SameCounters(whole.pc, eights.pc)) << "case " << n;
  }
  EXPECT_GT(long_spans, 2000u);
}

// Spans that write one word and one depth throughout, with a depth test that
// always passes: depth alone (colour writes off, the word kept and read back
// opaque) and a konstant colour written opaque, each shaded twice with one
// scratch, as the later triangles of a draw find the colour already worked out.
// Each column is worked out by hand: inside the span the word and the depth,
// outside it what was there; every pixel counted at the test's place.
TEST(FillSpan, OneWordSpansWriteTheirWholeSpanAndCountEveryPixel) {
  struct Case {
    bool colorWrites;
    uint8_t zEnable, zCompLoc;
  };
  const Case cases[] = {{false, 1, 1}, {false, 1, 0}, {true, 1, 1}, {true, 1, 0}, {true, 0, 0}};
  const std::pair<int32_t, int32_t> spans[] = {{3, 27}, {8, 8}, {16, 23}, {5, 13}, {600, 639}};
  for (const Case& c : cases) {
    PixelState st = KonstColour(30, 60, 90, 100);
    st.colorUpdate = c.colorWrites;
    st.zEnable = c.zEnable;
    st.zFunc = GX_ALWAYS;
    st.zUpdate = 1;
    st.zCompLoc = c.zCompLoc;
    SpanTriangle ft(3);
    TriangleRecord& t = ft.t;
    t.x0 = t.y0 = 0.0f;
    t.numColors = t.numTex = 0;
    t.projective = 0;
    t.zc = 1234.0;
    t.za = t.zb = 0.0;
    t.planes[0] = t.planes[1] = 0.0f;
    t.planes[2] = 1.0f;
    SpanRow before;
    for (int32_t x = 0; x < Efb::kWidth; ++x) {
      before.color.push_back(0x00ABCDEFu + uint32_t(x) * 0x01000001u);  // alpha bytes mostly not 255
      before.depth.push_back(uint32_t(x) * 7u);
    }
    for (const auto& [xl, xr] : spans) {
      const SpanRow after = ShadeRow(t, st, 9, xl, xr, before, 2);
      for (int32_t x = 0; x < Efb::kWidth; ++x) {
        const bool in = x >= xl && x <= xr;
        const uint32_t word = c.colorWrites ? 0xFF5A3C1Eu : before.color[x] | 0xFF000000u;
        ASSERT_EQ(after.color[x], in ? word : before.color[x]) << "span " << xl << ".." << xr << " column " << x;
        ASSERT_EQ(after.depth[x], in && c.zEnable ? 1234u : before.depth[x])
            << "span " << xl << ".." << xr << " column " << x;
      }
      const uint64_t n = 2 * uint64_t(xr - xl + 1);  // two passes
      const bool early = c.zEnable && c.zCompLoc;
      EXPECT_EQ(after.pc.topIn, early ? n : 0u);
      EXPECT_EQ(after.pc.topOut, early ? n : 0u);
      EXPECT_EQ(after.pc.bottomIn, early ? 0u : n);
      EXPECT_EQ(after.pc.bottomOut, early ? 0u : n);
      EXPECT_EQ(after.pc.shaded, n);
    }
  }
}

TEST(FillSpan, FillWordsSetsItsWordsAndNoOther) {
  // Runs below a chunk, of whole chunks, of four chunks at a store and with
  // an overlapping last store, from word 3 of a row of words 0x11110000 + i:
  // words [3, 3 + n) become value, or keep their low 24 bits under the top
  // byte 0xAB; the three before and those after stay as they were.
  for (const uint32_t keep : {0u, 0x00FFFFFFu}) {
    for (const int32_t n : {0, 1, 7, 8, 9, 15, 16, 31, 32, 33, 40, 47, 70}) {
      std::vector<uint32_t> row(80);
      for (size_t i = 0; i < row.size(); ++i) row[i] = 0x11110000u + uint32_t(i);
      FillWords(row.data() + 3, n, 0xABCDEF12u, keep);
      for (int32_t i = 0; i < int32_t(row.size()); ++i) {
        const uint32_t was = 0x11110000u + uint32_t(i);
        const uint32_t want = i < 3 || i >= 3 + n ? was : keep == 0 ? 0xABCDEF12u : 0xAB000000u | (was & keep);
        ASSERT_EQ(row[i], want) << "keep " << keep << ", " << n << " words, word " << i;
      }
    }
  }
}

}  // namespace
