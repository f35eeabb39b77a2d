// The commonest kinds of opaque span, depth-tested less-or-equal with depth
// writes and an alpha compare: a lit colour copied under perspective, and one
// colour over a flat depth; and their blended forms, over a depth neither
// read nor written. Each pixel is worked out by hand from its column:
// it is written (colour and depth) where its alpha passes and its depth is at
// most the stored one, and left alone elsewhere; spans of one pixel, one and
// two chunks and more, from the start of a chunk and from within it, and up to
// the row's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "sdk/gx/shade_span.h"
#include "tests/sdk/gx/span_test_support.h"

namespace {

using namespace sdk::gx;

// Spans [xl, xr] of one row.
const std::pair<int32_t, int32_t> kSpans[] = {{3, 27}, {8, 8}, {16, 23}, {16, 24}, {5, 13}, {620, 639}};

// Depth-tested late with `zFunc` and writes `zUpdate`, blended by source
// alpha or not, over a frame buffer without alpha.
PixelState Written(PixelState st, uint8_t zFunc, uint8_t zUpdate, bool blended) {
  st.zEnable = 1;
  st.zFunc = zFunc;
  st.zUpdate = zUpdate;
  st.zCompLoc = 0;
  st.pixelFmt = GX_PF_RGB8_Z24;
  st.blendType = blended ? GX_BM_BLEND : GX_BM_NONE;
  st.blendSrc = GX_BL_SRCALPHA;
  st.blendDst = GX_BL_INVSRCALPHA;
  return st;
}

// Opaque, depth-tested less-or-equal late with depth writes, and alpha kept
// above `alphaAbove`.
PixelState TestedOpaque(PixelState st, uint8_t alphaAbove) {
  st = Written(st, GX_LEQUAL, 1, false);
  st.alphaComp0 = GX_GREATER;
  st.alphaRef0 = alphaAbove;
  st.alphaOp = GX_AOP_OR;
  st.alphaComp1 = GX_NEVER;
  return st;
}

// The row before: colour words that are none of the span's, and a stored
// depth one below, at and one above `z(x)` by column (x mod 3 = 0, 1, 2).
template <typename Z> SpanRow RowAround(Z z) {
  SpanRow before;
  before.color.resize(Efb::kWidth);
  before.depth.resize(Efb::kWidth);
  for (int32_t x = 0; x < Efb::kWidth; ++x) {
    before.color[x] = 0x00ABCDEFu + uint32_t(x);
    before.depth[x] = z(x) + uint32_t(x % 3) - 1u;
  }
  return before;
}

// t with `colors` lit colours and no texture, its planes' origin (x0, y0)
// and depth plane zc + za * x + zb * y; 1 / w is 1, its slopes left to the test.
void Untextured(TriangleRecord& t, uint8_t colors, float x0, float y0, double zc, double za, double zb) {
  t.x0 = x0;
  t.y0 = y0;
  t.numColors = colors;
  t.numTex = 0;
  t.projective = 0;
  t.zc = zc;
  t.za = za;
  t.zb = zb;
  t.planes[0] = t.planes[1] = 0.0f;
  t.planes[2] = 1.0f;
}

TEST(SpanKind, CopiedLitColourUnderPerspective) {
  // Red is the column, green 10, blue 20 and alpha twice the column (each
  // held to 255); depth is 100 plus the column. The origin lies half a pixel
  // in and at the row's centre, so column x's centre is x from it, and 1 / w
  // slopes too little to change from 1.
  SpanTriangle lt(3 + 12);
  TriangleRecord& t = lt.t;
  Untextured(t, 1, 0.5f, 7.5f, 100.0, 1.0, 1.0);
  float* p = t.planes;
  p[0] = 1e-30f;
  const float lit[12] = {1, 0, 0, 2, 0, 0, 0, 0, 0, 10, 20, 0};
  std::copy(lit, lit + 12, p + 3);
  const PixelState st = TestedOpaque(CopyingLitColour(), 20);
  const SpanRow before = RowAround([](int32_t x) { return 100u + uint32_t(x); });
  for (const auto& [xl, xr] : kSpans) {
    const SpanRow after = ShadeRow(t, st, 7, xl, xr, before);
    uint64_t alphaPassed = 0, written = 0;
    for (int32_t x = 0; x < Efb::kWidth; ++x) {
      const bool inSpan = x >= xl && x <= xr;
      const bool alpha = inSpan && std::min(2 * x, 255) > 20;
      const bool write = alpha && x % 3 != 0;
      alphaPassed += alpha;
      written += write;
      const uint32_t red = uint32_t(std::min(x, 255));
      ASSERT_EQ(after.color[x], write ? red | 10u << 8 | 20u << 16 | 0xFF000000u : before.color[x])
          << "span " << xl << ".." << xr << " column " << x;
      ASSERT_EQ(after.depth[x], write ? 100u + uint32_t(x) : before.depth[x])
          << "span " << xl << ".." << xr << " column " << x;
    }
    EXPECT_EQ(after.pc.bottomIn, alphaPassed);
    EXPECT_EQ(after.pc.bottomOut, written);
    EXPECT_EQ(after.pc.shaded, written);
    EXPECT_EQ(after.pc.topIn, 0u);
  }
}

// Over `cases` random lit planes, rows and frame buffers, the state that
// `state` gives (from a pick of n values) writes what it writes with a second
// stage that passes the first's result on (shaded the general way). Under
// perspective 1 / w and the depth slope; otherwise both are flat and a
// quarter of the lit slopes are zero.
template <typename State> void ExpectAsGeneralPath(uint32_t seed, int cases, bool perspective, State state) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int n = 0; n < cases; ++n) {
    const PixelState st = state(pick);
    const PixelState general = WithPassingStage(st);
    SpanTriangle lt(3 + 12);
    TriangleRecord& t = lt.t;
    const float x0 = real(-4.0f, 4.0f), y0 = real(-4.0f, 4.0f);
    double za = 0.0, zb = 0.0;
    if (perspective) {
      za = double(real(-3000.0f, 3000.0f));
      zb = double(real(-3000.0f, 3000.0f));
    }
    Untextured(t, 1, x0, y0, double(pick(1u << 24)), za, zb);
    float* p = t.planes;
    if (perspective) {
      p[0] = real(-1e-3f, 1e-3f);
      p[1] = real(-1e-3f, 1e-3f);
    }
    p[2] = real(0.2f, 2.0f);
    for (int k = 0; k < 8; ++k) p[3 + k] = perspective || pick(4) != 0 ? real(-2.0f, 2.0f) : 0.0f;
    for (int k = 0; k < 4; ++k) p[11 + k] = real(-40.0f, 300.0f);
    const int32_t y = int32_t(pick(Efb::kHeight));
    const int32_t xl = int32_t(pick(Efb::kWidth));
    const int32_t xr = pick(3) == 0 ? Efb::kWidth - 1 : xl + int32_t(pick(uint32_t(std::min(40, Efb::kWidth - xl))));
    const SpanRow before = RandomRow(rng);
    const SpanRow kind = ShadeRow(t, st, y, xl, xr, before);
    const SpanRow reference = ShadeRow(t, general, y, xl, xr, before);
    ASSERT_TRUE(SameRows(kind, reference)) << "case " << n;
  }
}

// A copied lit colour under perspective, over random alpha references.
TEST(SpanKind, CopiedLitColourAsTheGeneralPathWrites) {
  ExpectAsGeneralPath(5821, 600, true,
                      [](auto& pick) { return TestedOpaque(CopyingLitColour(), uint8_t(pick(256))); });
}

TEST(SpanKind, OneColourOverAFlatDepth) {
  // The environment gives the konstant colour (30, 60, 90, alpha 100); the
  // depth is 500 throughout. An alpha compare above 50 keeps every pixel,
  // one above 150 none.
  SpanTriangle lt(3);
  TriangleRecord& t = lt.t;
  Untextured(t, 0, 0.0f, 0.0f, 500.0, 0.0, 0.0);
  const PixelState konst = KonstColour(30, 60, 90, 100);
  const SpanRow before = RowAround([](int32_t) { return 500u; });
  for (const uint8_t alphaAbove : {uint8_t(50), uint8_t(150)}) {
    const PixelState st = TestedOpaque(konst, alphaAbove);
    const bool alpha = alphaAbove < 100;
    for (const auto& [xl, xr] : kSpans) {
      const SpanRow after = ShadeRow(t, st, 2, xl, xr, before);
      uint64_t written = 0;
      for (int32_t x = 0; x < Efb::kWidth; ++x) {
        const bool write = alpha && x >= xl && x <= xr && x % 3 != 0;
        written += write;
        ASSERT_EQ(after.color[x], write ? 0xFF5A3C1Eu : before.color[x])
            << "alpha above " << int(alphaAbove) << ", span " << xl << ".." << xr << " column " << x;
        ASSERT_EQ(after.depth[x], write ? 500u : before.depth[x])
            << "alpha above " << int(alphaAbove) << ", span " << xl << ".." << xr << " column " << x;
      }
      EXPECT_EQ(after.pc.bottomIn, alpha ? uint64_t(xr - xl + 1) : 0u);
      EXPECT_EQ(after.pc.bottomOut, written);
      EXPECT_EQ(after.pc.shaded, written);
    }
  }
}

// Blended by source alpha over a flat depth that is tested always and not
// written: the same span kinds' blended forms.
PixelState BlendedOver(PixelState st) { return Written(st, GX_ALWAYS, 0, true); }

// A copied lit colour blended, 1 / w flat.
TEST(SpanKind, BlendedLitColourAsTheGeneralPathWrites) {
  ExpectAsGeneralPath(7741, 400, false, [](auto&) { return BlendedOver(CopyingLitColour()); });
}

TEST(SpanKind, OneColourBlendedOverTheRow) {
  // The konstant colour (30, 60, 250) with alpha a over words whose channels
  // are the column, twice it and 255: each channel becomes
  // (k * (a + a / 128) + d * (255 - a + (255 - a) / 128) + 128) / 256, at
  // most 255, the word opaque; the depths stay. a = 0 keeps the row's
  // channels, a = 255 gives the colour's.
  for (const uint8_t a : {uint8_t(0), uint8_t(100), uint8_t(255)}) {
    const PixelState st = BlendedOver(KonstColour(30, 60, 250, a));
    SpanTriangle lt(3);
    TriangleRecord& t = lt.t;
    Untextured(t, 0, 0.0f, 0.0f, 700.0, 0.0, 0.0);
    SpanRow before;
    for (int32_t x = 0; x < Efb::kWidth; ++x) {
      const uint32_t d = uint32_t(x) & 127;
      before.color.push_back(d | (2 * d) << 8 | 255u << 16);
      before.depth.push_back(uint32_t(x));
    }
    const int32_t sf = a + (a >> 7), df = (255 - a) + ((255 - a) >> 7);
    auto mix = [&](int32_t k, uint32_t d) { return uint32_t(std::min(255, (k * sf + int32_t(d) * df + 128) >> 8)); };
    for (const auto& [xl, xr] : kSpans) {
      const SpanRow after = ShadeRow(t, st, 4, xl, xr, before, 2);
      for (int32_t x = 0; x < Efb::kWidth; ++x) {
        uint32_t word = before.color[x];
        // Twice over: the second pass blends over the first's words.
        if (x >= xl && x <= xr) {
          for (int pass = 0; pass < 2; ++pass) {
            word = mix(30, word & 255) | mix(60, (word >> 8) & 255) << 8 | mix(250, (word >> 16) & 255) << 16 |
                   0xFF000000u;
          }
        }
        if (x >= xl && x <= xr && a == 0) {
          EXPECT_EQ(word, before.color[x] | 0xFF000000u);
        } else if (x >= xl && x <= xr && a == 255) {
          EXPECT_EQ(word, 0xFFFA3C1Eu);
        }
        ASSERT_EQ(after.color[x], word) << "alpha " << int(a) << ", span " << xl << ".." << xr << " column " << x;
        ASSERT_EQ(after.depth[x], before.depth[x]) << "column " << x;
      }
      EXPECT_EQ(after.pc.bottomIn, 2 * uint64_t(xr - xl + 1));
      EXPECT_EQ(after.pc.bottomOut, 2 * uint64_t(xr - xl + 1));
      EXPECT_EQ(after.pc.shaded, 2 * uint64_t(xr - xl + 1));
    }
  }
}

TEST(SpanKind, OneColourBlendedAtEveryAlpha) {
  // The konstant colour (255, 0, 128) at every alpha a over words whose
  // channels are (x, 255 - x, 255) and whose top byte is set: the extremes of
  // both sides, where (255 * 256 + 128) / 256 = 255 is the greatest a channel
  // reaches. Each channel is (k * sf + d * df + 128) / 256 with
  // sf = a + a / 128 and df = 255 - a + (255 - a) / 128, the word opaque.
  SpanRow before;
  for (int32_t x = 0; x < Efb::kWidth; ++x) {
    const uint32_t d = uint32_t(x) & 255;
    before.color.push_back(d | (255 - d) << 8 | 255u << 16 | 0xFF000000u);
    before.depth.push_back(0);
  }
  for (int32_t a = 0; a < 256; ++a) {
    const PixelState st = BlendedOver(KonstColour(255, 0, 128, uint8_t(a)));
    SpanTriangle lt(3);
    TriangleRecord& t = lt.t;
    Untextured(t, 0, 0.0f, 0.0f, 700.0, 0.0, 0.0);
    const int32_t sf = a + (a >> 7), df = (255 - a) + ((255 - a) >> 7);
    auto mix = [&](int32_t k, int32_t d) { return uint32_t(std::min(255, (k * sf + d * df + 128) >> 8)); };
    const SpanRow after = ShadeRow(t, st, 5, 0, 255, before);
    for (int32_t x = 0; x < 256; ++x) {
      const uint32_t word = mix(255, x) | mix(0, 255 - x) << 8 | mix(128, 255) << 16 | 0xFF000000u;
      ASSERT_EQ(after.color[x], word) << "alpha " << a << " column " << x;
    }
    ASSERT_EQ(after.color[256], before.color[256]) << "alpha " << a;
  }
}

}  // namespace
