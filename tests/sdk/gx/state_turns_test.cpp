// Draws in one batch whose pixel states take turns (the same materials again
// and again, as a crowd of the same models draws): each draw shades with its
// own state, also when a state comes back after others and when only one
// register differs.
#include <cstring>

#include "gx_test_support.h"

namespace {

using namespace gxtest;

class StateTurns : public GxTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  uint32_t Threads() const override { return GetParam(); }

  // An 8 x 4 I8 texture (one tile) of one intensity.
  static uint8_t* Texture(uint8_t value) {
    auto* t = static_cast<uint8_t*>(BankAlloc(32));
    std::memset(t, value, 32);
    return t;
  }

  // The texture replacing the colour over the 8 x 4 rectangle at (x, 10),
  // with colour register 0 added: no wait for the drawing.
  static void Quad(const uint8_t* image, float x, GXColor reg0) {
    GXTexObj obj;
    GXInitTexObj(&obj, const_cast<uint8_t*>(image), 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevColor(GX_TEVREG0, reg0);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    GXPosition3f32(x, 10, 0); GXTexCoord2f32(0, 0);
    GXPosition3f32(x + 8, 10, 0); GXTexCoord2f32(1, 0);
    GXPosition3f32(x + 8, 14, 0); GXTexCoord2f32(1, 1);
    GXPosition3f32(x, 14, 0); GXTexCoord2f32(0, 1);
  }
};

TEST_P(StateTurns, EachDrawShadesWithItsOwnState) {
  TexturedSetup();
  // texel + register 0, per channel
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

  uint8_t* a = Texture(0x40);
  uint8_t* b = Texture(0x80);
  const GXColor none = {0, 0, 0, 0}, blue = {0, 0, 0x20, 0};
  Quad(a, 0, none);
  Quad(b, 10, none);   // another texture
  Quad(a, 20, none);   // the first state again
  Quad(a, 30, blue);   // the first with only the register changed
  Quad(b, 40, blue);   // the second texture with that register
  Quad(a, 50, none);   // the first state once more
  Finish();

  const uint32_t want[6] = {0x404040, 0x808080, 0x404040, 0x404060, 0x8080A0, 0x404040};
  for (int i = 0; i < 6; ++i)
    for (int y = 10; y < 14; ++y)
      for (int x = 10 * i; x < 10 * i + 8; ++x)
        ASSERT_EQ(Pixel(x, y) & 0xFFFFFFu, want[i]) << "draw " << i << " at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Threads, StateTurns, ::testing::Values(1u, 3u));

}  // namespace
