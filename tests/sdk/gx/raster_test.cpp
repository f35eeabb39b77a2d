// Coverage: which pixels a primitive fills, by the top-left rule at pixel centres.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "gx_test_support.h"

namespace {

using namespace gxtest;

class Raster : public GxTest {};

struct CoverageCase {
  const char* name;
  GXPrimitive prim;
  std::vector<V> verts;
  const char* mask;  // 8 x 6
};

constexpr uint32_t kRed = 0xFF0000FFu;

TEST_F(Raster, PrimitivesCoverTheirFillRulePixels) {
  const CoverageCase cases[] = {
      {"right triangle on pixel corners: the hypotenuse's centres are left out",
       GX_TRIANGLES, {{0, 0, 0, kRed}, {4, 0, 0, kRed}, {0, 4, 0, kRed}},
       "###.....\n##......\n#.......\n........\n........\n........\n"},
      {"same triangle wound the other way covers the same pixels",
       GX_TRIANGLES, {{0, 0, 0, kRed}, {0, 4, 0, kRed}, {4, 0, 0, kRed}},
       "###.....\n##......\n#.......\n........\n........\n........\n"},
      {"vertices on pixel centres: top and left edges keep their centres",
       GX_TRIANGLES, {{0.5f, 0.5f, 0, kRed}, {4.5f, 0.5f, 0, kRed}, {0.5f, 4.5f, 0, kRed}},
       "####....\n###.....\n##......\n#.......\n........\n........\n"},
      {"quad from (1, 1) to (5, 3) fills 4 x 2 pixels",
       GX_QUADS, {{1, 1, 0, kRed}, {5, 1, 0, kRed}, {5, 3, 0, kRed}, {1, 3, 0, kRed}},
       "........\n.####...\n.####...\n........\n........\n........\n"},
      {"strip of two triangles fills the same rectangle",
       GX_TRIANGLESTRIP, {{1, 1, 0, kRed}, {1, 3, 0, kRed}, {5, 1, 0, kRed}, {5, 3, 0, kRed}},
       "........\n.####...\n.####...\n........\n........\n........\n"},
      {"fan of two triangles",
       GX_TRIANGLEFAN, {{1, 1, 0, kRed}, {5, 1, 0, kRed}, {5, 3, 0, kRed}, {1, 3, 0, kRed}},
       "........\n.####...\n.####...\n........\n........\n........\n"},
      {"a sliver thinner than a pixel between centres covers nothing",
       GX_TRIANGLES, {{0, 1.6f, 0, kRed}, {8, 1.6f, 0, kRed}, {0, 1.9f, 0, kRed}},
       "........\n........\n........\n........\n........\n........\n"},
      {"horizontal one-pixel line (width 6/6) from x 1 to 6 on row 2",
       GX_LINES, {{1, 2.5f, 0, kRed}, {6, 2.5f, 0, kRed}},
       "........\n........\n.#####..\n........\n........\n........\n"},
      {"line strip turning down: the vertical part spans x 3.5 to 4.5, so column 3",
       GX_LINESTRIP, {{1, 0.5f, 0, kRed}, {4, 0.5f, 0, kRed}, {4, 4, 0, kRed}},
       ".###....\n...#....\n...#....\n...#....\n........\n........\n"},
      {"points are one-pixel squares",
       GX_POINTS, {{1.5f, 1.5f, 0, kRed}, {6.5f, 4.5f, 0, kRed}},
       "........\n.#......\n........\n........\n......#.\n........\n"},
  };
  for (const CoverageCase& c : cases) {
    ClearEfb();
    GXBegin(c.prim, GX_VTXFMT0, uint16_t(c.verts.size()));
    for (const V& v : c.verts) {
      GXPosition3f32(v.x, v.y, v.z);
      GXColor1u32(v.rgba);
    }
    Finish();
    EXPECT_EQ(Mask(8, 6), c.mask) << c.name;
  }
}

// Whether the centre of pixel (x, y) lies inside the triangle of vertices
// (X, Y) in 1/16 pixel, or on an edge that is a top edge (level, with the
// inside below it) or a left edge (the inside to its right).
bool InsideByTheRule(const int64_t X[3], const int64_t Y[3], int32_t x, int32_t y) {
  int order[3] = {0, 1, 2};
  if ((X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]) < 0) std::swap(order[1], order[2]);
  const int64_t px = 16 * int64_t(x) + 8, py = 16 * int64_t(y) + 8;
  for (int e = 0; e < 3; ++e) {
    const int i = order[e], j = order[(e + 1) % 3];
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    const int64_t side = dx * (py - Y[i]) - dy * (px - X[i]);  // > 0 inside
    const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
    if (side < 0 || (side == 0 && !topOrLeft)) return false;
  }
  return true;
}

// Draws the triangle of vertices (X, Y) in 1/16 pixel red over black and
// expects the pixels the rule takes red and no other.
void ExpectCoverageByTheRule(const int64_t X[3], const int64_t Y[3], int n) {
  for (int32_t y = 0; y < 124; ++y)
    for (int32_t x = 0; x < 304; ++x) GXPokeARGB(uint16_t(x), uint16_t(y), 0xFF000000u);
  Draw(GX_TRIANGLES, {{float(X[0]) / 16, float(Y[0]) / 16, 0, kRed},
                      {float(X[1]) / 16, float(Y[1]) / 16, 0, kRed},
                      {float(X[2]) / 16, float(Y[2]) / 16, 0, kRed}});
  GXDrawDone();
  for (int32_t y = 0; y < 124; ++y)
    for (int32_t x = 0; x < 304; ++x)
      ASSERT_EQ(Red(Pixel(x, y)) != 0, InsideByTheRule(X, Y, x, y)) << "case " << n << " pixel " << x << "," << y;
}

// Triangles sixteen pixels wide or more (solved for their first and last
// column a row rather than scanned) cover exactly the pixels the rule takes:
// random vertices on the 1/16-pixel grid, with steep and shallow edges, level
// tops and bottoms, upright sides, and centres right on an edge.
TEST_F(Raster, WideTrianglesCoverTheirFillRulePixels) {
  std::mt19937 rng(613);
  auto pick = [&](uint32_t n) { return int64_t(rng() % n); };
  for (int n = 0; n < 60; ++n) {
    int64_t X[3], Y[3];
    do {
      for (int k = 0; k < 3; ++k) {
        // Whole and half pixels now and then, so that centres fall on edges.
        const int64_t grid = pick(3) == 0 ? 8 : 1;
        X[k] = pick(300 * 16 / grid) * grid;
        Y[k] = pick(120 * 16 / grid) * grid;
      }
      if (n % 5 == 1) Y[1] = Y[0];  // a level edge
      if (n % 5 == 2) X[2] = X[0];  // an upright one
    } while ((X[1] - X[0]) * (Y[2] - Y[0]) == (X[2] - X[0]) * (Y[1] - Y[0]) ||
             std::max({X[0], X[1], X[2]}) - std::min({X[0], X[1], X[2]}) < 20 * 16);
    ExpectCoverageByTheRule(X, Y, n);
  }
}

// Triangles narrower than sixteen pixels (their columns scanned a row at a
// time): random vertices within 14 pixels of a column, 3 to 43 pixels tall,
// with the same level and upright edges and centres on edges.
TEST_F(Raster, NarrowTrianglesCoverTheirFillRulePixels) {
  std::mt19937 rng(7219);
  auto pick = [&](uint32_t n) { return int64_t(rng() % n); };
  for (int n = 0; n < 80; ++n) {
    int64_t X[3], Y[3];
    const int64_t left = pick(280) * 16, top = pick(60) * 16;
    const uint32_t wide = uint32_t(1 + pick(14)) * 16, tall = uint32_t(3 + pick(40)) * 16;
    do {
      for (int k = 0; k < 3; ++k) {
        const int64_t grid = pick(3) == 0 ? 8 : 1;
        X[k] = left + pick(wide / grid + 1) * grid;
        Y[k] = top + pick(tall / grid + 1) * grid;
      }
      if (n % 5 == 1) Y[1] = Y[0];
      if (n % 5 == 2) X[2] = X[0];
    } while ((X[1] - X[0]) * (Y[2] - Y[0]) == (X[2] - X[0]) * (Y[1] - Y[0]));
    ExpectCoverageByTheRule(X, Y, n);
  }
}

TEST_F(Raster, TrianglesSharingAnEdgeTouchEveryPixelOnce) {
  // Additive blending shows a pixel drawn twice as 2 instead of 1.
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
  ClearEfb(0xFF000000u);
  const uint32_t c = 0x010000FFu;
  Draw(GX_TRIANGLES, {{0.3f, 0.2f, 0, c}, {13.7f, 1.1f, 0, c}, {6.2f, 9.9f, 0, c},
                      {13.7f, 1.1f, 0, c}, {14.9f, 11.3f, 0, c}, {6.2f, 9.9f, 0, c}});
  Finish();
  int covered = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t r = Red(Pixel(x, y));
      EXPECT_LE(r, 1u) << x << "," << y;
      covered += int(r);
    }
  EXPECT_GT(covered, 60);
}

TEST_F(Raster, CullModesDropFacesByScreenWinding) {
  struct Case { GXCullMode mode; bool clockwiseDrawn, counterDrawn; };
  const Case cases[] = {{GX_CULL_NONE, true, true}, {GX_CULL_FRONT, false, true},
                        {GX_CULL_BACK, true, false}, {GX_CULL_ALL, false, false}};
  for (const Case& c : cases) {
    ClearEfb();
    GXSetCullMode(c.mode);
    // Clockwise on the screen (y down) at the left, counter-clockwise at the right.
    Draw(GX_TRIANGLES, {{0, 0, 0, kRed}, {8, 0, 0, kRed}, {0, 8, 0, kRed},
                        {20, 0, 0, kRed}, {20, 8, 0, kRed}, {28, 0, 0, kRed}});
    Finish();
    EXPECT_EQ(Red(Pixel(1, 1)) != 0, c.clockwiseDrawn) << c.mode;
    EXPECT_EQ(Red(Pixel(21, 1)) != 0, c.counterDrawn) << c.mode;
  }
}

TEST_F(Raster, ScissorLimitsEveryPrimitive) {
  GXSetScissor(2, 1, 3, 2);
  Rect(0, 0, 8, 6, 0, kRed);
  Finish();
  EXPECT_EQ(Mask(8, 6), "........\n..###...\n..###...\n........\n........\n........\n");
}

TEST_F(Raster, NearAndFarPlanesClipGeometry) {
  // z beyond [0, 1] lies outside the view volume; a triangle crossing the far
  // plane keeps only its near part.
  Rect(0, 0, 4, 4, 1.5f, kRed);
  Draw(GX_TRIANGLES, {{8, 0, 0.5f, kRed}, {16, 0, 0.5f, kRed}, {8, 8, 2.5f, kRed}});
  Finish();
  EXPECT_EQ(Red(Pixel(1, 1)), 0u);
  EXPECT_NE(Red(Pixel(9, 0)), 0u);   // z 0.5 .. 0.75 near the top
  EXPECT_EQ(Red(Pixel(8, 6)), 0u);   // z above 1 near the bottom
}

TEST_F(Raster, PositionsThatAreNotNumbersDrawNothing) {
  // Vertex data comes from files: a position that is not a number drops what
  // it belongs to, whatever the primitive.
  const float nan = std::nanf("");
  Draw(GX_TRIANGLES, {{0, 0, 0, kRed}, {nan, 0, 0, kRed}, {0, 8, 0, kRed},
                      {0, 0, 0, kRed}, {8, nan, 0, kRed}, {0, 8, 0, kRed}});
  Draw(GX_QUADS, {{nan, nan, 0, kRed}, {8, 0, 0, kRed}, {8, 8, 0, kRed}, {0, 8, 0, kRed}});
  Draw(GX_LINES, {{0, 4, 0, kRed}, {nan, 4, 0, kRed}});
  Draw(GX_POINTS, {{nan, 2, 0, kRed}});
  Finish();
  std::string empty;
  for (int y = 0; y < 10; ++y) empty += "..........\n";
  EXPECT_EQ(Mask(10, 10), empty);
}

TEST_F(Raster, ColoursInterpolateAcrossTheTriangle) {
  Draw(GX_QUADS, {{0, 0, 0, 0x000000FFu}, {256, 0, 0, 0xFF0000FFu},
                  {256, 4, 0, 0xFF0000FFu}, {0, 4, 0, 0x000000FFu}});
  Finish();
  for (int x : {0, 64, 127, 200, 255}) EXPECT_NEAR(int(Red(Pixel(x, 1))), x, 1) << x;
}

// The top-left w x h pixels once everything is drawn.
std::vector<uint32_t> DrawnPixels(uint16_t w, uint16_t h) {
  GXDrawDone();
  std::vector<uint32_t> px(size_t(w) * h);
  GXHostReadEFB(0, 0, w, h, px.data());
  return px;
}

template <typename Scene> std::vector<uint32_t> WithThreads(uint32_t n, Scene scene) {
  GXHostSetRasterThreads(n);
  return scene();
}

TEST_F(Raster, PictureDoesNotDependOnTheThreadCount) {
  auto scene = [] {
    ClearEfb();
    for (int i = 0; i < 40; ++i) {
      const float x = float((i * 37) % 600), y = float((i * 53) % 440);
      const uint32_t c = 0xFF000080u | uint32_t(i * 6) << 24 | uint32_t(255 - i * 6) << 8;
      Draw(GX_TRIANGLES, {{x, y, 0, c}, {x + 90.5f, y + 13.25f, 0, c}, {x + 20.75f, y + 70, 0, c}});
    }
    return DrawnPixels(640, 480);
  };
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  const auto one = WithThreads(1, scene);
  EXPECT_TRUE(one == WithThreads(7, scene));
}

// One draw with more triangles than a batch holds: the rasteriser draws a full
// batch while the next is set up, and blending shows any change of order.
TEST_F(Raster, LongDrawsSpanningBatchesKeepTheirOrder) {
  auto scene = [] {
    ClearEfb();
    constexpr int kTriangles = 10000;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, kTriangles * 3);
    for (int i = 0; i < kTriangles; ++i) {
      const float x = float((i * 7) % 96), y = float((i * 13) % 64);
      const uint32_t c = uint32_t(i * 2654435761u) | 0x40u;
      GXPosition3f32(x, y, 0); GXColor1u32(c);
      GXPosition3f32(x + 9.5f, y + 2.25f, 0); GXColor1u32(c);
      GXPosition3f32(x + 3.75f, y + 8, 0); GXColor1u32(c);
    }
    GXEnd();
    return DrawnPixels(112, 80);
  };
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  const auto one = WithThreads(1, scene);
  EXPECT_TRUE(one == WithThreads(5, scene));
  EXPECT_NE(one[20 * 112 + 20], one[0 * 112 + 111]);  // drawn over, and not everywhere
}

}  // namespace
