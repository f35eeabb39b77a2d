// The immediate drawers: display lists written byte for byte into the frame's
// volatile buffer, and what End leaves out.
#include <cstring>
#include <vector>

#include "graphics/runtime/singledraw.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {

namespace {
void BE(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 3; i >= 0; --i) v.push_back(uint8_t(w >> (8 * i)));
}
void BEF(std::vector<uint8_t>& v, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  BE(v, u);
}
}  // namespace

class DrawImmediateTest : public RenderTest {};

TEST_F(DrawImmediateTest, TexturedQuadIsOneListPaddedTo128Bytes) {
  VornGL::DrawTextured d;
  d.Init(0x200);
  d.Begin(VornGL::PRIM_QUADS);
  const uint8_t* list = d.GetListStart();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % 32, 0u);
  const float xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i)
    d.AddVertex(COORD3(xy[i][0], xy[i][1], 0.5f), VornGL::Colour(0xFF, 0x10 * i, 0x20, 0x30), COORD2{float(i), 0.25f});
  VornGL::VolatileBuffer* vb = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
  d.End();
  std::vector<uint8_t> want = {0x86, 0x00, 0x04};
  for (int i = 0; i < 4; ++i) {
    BEF(want, xy[i][0]);
    BEF(want, xy[i][1]);
    BEF(want, 0.5f);
    BE(want, uint32_t(0x10 * i) << 24 | 0x20 << 16 | 0x30 << 8 | 0xFF);
    BEF(want, float(i));
    BEF(want, 0.25f);
  }
  ASSERT_EQ(want.size(), 99u);
  want.resize(128, 0);
  EXPECT_EQ(std::vector<uint8_t>(list, list + 128), want);
  EXPECT_EQ(vb->mpWrite, list + 128);
}

TEST_F(DrawImmediateTest, EndWithoutVerticesWritesOnlyTheHeaderAndFill) {
  VornGL::DrawGouraud d;
  d.Init(0);
  d.Begin(VornGL::PRIM_TRIANGLES);
  const uint8_t* list = d.GetListStart();
  d.End();
  std::vector<uint8_t> want(32, 0);
  want[0] = 0x96;
  EXPECT_EQ(std::vector<uint8_t>(list, list + 32), want);
}

TEST_F(DrawImmediateTest, HomogeneousPositionIsDividedByW) {
  VornGL::DrawGouraud d;
  d.Init(0);
  d.Begin(VornGL::PRIM_POINTS);
  const uint8_t* list = d.GetListStart();
  d.AddVertex(COORD4{2, 4, 6, 2}, VornGL::Colour(0xFFFFFFFFu));
  std::vector<uint8_t> want;
  BEF(want, 1);
  BEF(want, 2);
  BEF(want, 3);
  EXPECT_EQ(std::vector<uint8_t>(list + 3, list + 15), want);
  d.End();
}

TEST_F(DrawImmediateTest, AFullVolatileBufferDropsThePrimitive) {
  VornGL::VolatileBuffer* vb = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
  vb->mpWrite = vb->mpStart + vb->mSize - 64;  // room for the header and two vertices
  VornGL::DrawGouraud d;
  d.Init(0);
  d.Begin(VornGL::PRIM_TRIANGLES);
  for (int i = 0; i < 10; ++i) d.AddVertex(COORD3(0, 0, 0), VornGL::Colour(0xFFFFFFFFu));
  EXPECT_TRUE(d.Overflowed());
  EXPECT_LE(vb->mpWrite, vb->mpStart + vb->mSize);
  d.End();
}

// Joined strips: the joins repeat the last vertex and the next strip's first,
// twice the last after an odd count, so every triangle across a join has two
// equal corners and every strip starts at an even place (its own winding).
TEST_F(DrawImmediateTest, JoinedStripsRepeatTheVerticesAtTheJoin) {
  struct Case {
    std::vector<int> strips;   // vertices per strip; strip s's vertex i has x = 10 s + i
    std::vector<float> drawn;  // the x of every vertex in the list
  } cases[] = {
      {{2, 2}, {0, 1, 1, 10, 10, 11}},
      {{3, 2}, {0, 1, 2, 2, 2, 10, 10, 11}},
      {{4}, {0, 1, 2, 3}},  // the first strip has nothing to join
      {{2, 1, 2}, {0, 1, 1, 10, 10, 10, 10, 20, 20, 21}},
  };
  for (const Case& c : cases) {
    VornGL::DrawGouraud d;
    d.Init(0);
    d.Begin(VornGL::PRIM_TRIANGLE_STRIP);
    const uint8_t* list = d.GetListStart();
    for (size_t s = 0; s < c.strips.size(); ++s) {
      d.JoinStrip();
      for (int i = 0; i < c.strips[s]; ++i)
        d.AddVertex(COORD3(float(10 * s + i), 1, 2), VornGL::Colour(0x01020304u + uint32_t(i)));
    }
    ASSERT_EQ(d.GetVertexCount(), int(c.drawn.size()));
    const int stride = d.GetStride();
    std::vector<float> drawn;
    for (int v = 0; v < d.GetVertexCount(); ++v) {
      const uint8_t* at = list + 3 + v * stride;
      const uint32_t u = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
      float x;
      std::memcpy(&x, &u, 4);
      drawn.push_back(x);
    }
    EXPECT_EQ(drawn, c.drawn);
    // A repeat is the whole vertex, its colour too.
    if (c.drawn.size() > 3 && c.drawn[1] == c.drawn[2]) {
      EXPECT_EQ(0, std::memcmp(list + 3 + stride, list + 3 + 2 * stride, size_t(stride)));
    }
    d.End();
  }
}

TEST_F(DrawImmediateTest, FloatColourPacksByTruncation) {
  EXPECT_EQ(VornGL::Colour(VornGL::FloatColour(1, 0.5f, 0, 1)).value, 0xFF7F00FFu);
}

}  // namespace gfxtest
