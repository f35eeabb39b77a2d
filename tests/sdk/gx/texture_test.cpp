// Texturing, perspective correction, display lists with indexed data and
// frame-buffer copies.
#include <cmath>

#include "gx_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"

namespace {

using namespace gxtest;

// Draws small textured quads and reads the pixels back. A test encodes an image with MakeRgba8 or
// fills one itself, loads it into map 0, calls TexturedSetup and draws with TexQuad. Texels and
// vertex colours are written as 0xRRGGBBAA but Pixel returns 0xAARRGGBB, so red goes in as
// 0xFF0000FF and comes back as 0xFFFF0000.
class Textures : public GxTest {
 protected:
  // An RGBA8 texture from row-major texels given as 0xRRGGBBAA.
  void* MakeRgba8(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels) {
    std::vector<uint8_t> rgba(w * h * 4);
    // Reads w * h texels without checking, so the list must hold at least that many.
    for (uint32_t i = 0; i < w * h; ++i) {
      rgba[i * 4 + 0] = uint8_t(texels[i] >> 24);
      rgba[i * 4 + 1] = uint8_t(texels[i] >> 16);
      rgba[i * 4 + 2] = uint8_t(texels[i] >> 8);
      rgba[i * 4 + 3] = uint8_t(texels[i]);
    }
    // The size is rounded up to whole tiles: a 2x1 image takes 64 bytes, not 8.
    void* data = BankAlloc(GXHostTextureSize(GX_TF_RGBA8, w, h));
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns nothing.
    EXPECT_TRUE(GXHostEncodeTexture(GX_TF_RGBA8, rgba.data(), w, h, data));
    return data;
  }

  // Position, colour and one texture coordinate; stage 0 modulates.
  void TexturedSetup() {
    // Drops attributes left by an earlier description, so that a vertex consists of just the three
    // enabled below.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    // The identity matrix passes s and t through unchanged.
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // Multiplies the texel by the vertex colour, so TexQuad's default of white shows the texels as
    // they are.
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  }

  // Puts (s0, t0) at corner (x0, y0) and (s1, t1) at the opposite one. It relies on the vertex
  // format from TexturedSetup: position, colour and coordinate must be sent in this order, for
  // exactly the four vertices announced to GXBegin.
  void TexQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
               uint32_t rgba = 0xFFFFFFFFu) {
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    GXPosition3f32(x0, y0, 0); GXColor1u32(rgba); GXTexCoord2f32(s0, t0);
    GXPosition3f32(x1, y0, 0); GXColor1u32(rgba); GXTexCoord2f32(s1, t0);
    GXPosition3f32(x1, y1, 0); GXColor1u32(rgba); GXTexCoord2f32(s1, t1);
    GXPosition3f32(x0, y1, 0); GXColor1u32(rgba); GXTexCoord2f32(s0, t1);
  }
};

TEST_F(Textures, NearestSamplingMapsTexelsToPixels) {
  void* tex = MakeRgba8(4, 4, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF,
                               0x101010FF, 0x202020FF, 0x303030FF, 0x404040FF,
                               0x505050FF, 0x606060FF, 0x707070FF, 0x808080FF,
                               0x909090FF, 0xA0A0A0FF, 0xB0B0B0FF, 0xC0C0C0FF});
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexturedSetup();
  // Four texels over eight pixels give each texel a 2 x 2 block. Pixel (2, 4) falls on texel (1,
  // 2), which is 0x60.
  TexQuad(0, 0, 8, 8, 0, 0, 1, 1);
  Finish();
  EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(3, 1), 0xFF00FF00u);
  EXPECT_EQ(Pixel(5, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(7, 7), 0xFFC0C0C0u);
  EXPECT_EQ(Pixel(2, 4), 0xFF606060u);
}

TEST_F(Textures, WrapModesRepeatMirrorAndClamp) {
  void* tex = MakeRgba8(2, 1, {0x000000FF, 0xFF0000FF});
  // Only the red channel is compared, as the two texels differ in nothing else.
  struct Case { GXTexWrapMode mode; uint32_t want[8]; };
  // 8 pixels over s 0 .. 4: two texels per unit, one pixel per texel.
  const Case cases[] = {
      {GX_REPEAT, {0, 255, 0, 255, 0, 255, 0, 255}},
      {GX_MIRROR, {0, 255, 255, 0, 0, 255, 255, 0}},
      {GX_CLAMP, {0, 255, 255, 255, 255, 255, 255, 255}},
  };
  TexturedSetup();
  for (const Case& c : cases) {
    GXTexObj obj;
    GXInitTexObj(&obj, tex, 2, 1, GX_TF_RGBA8, c.mode, c.mode, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    // Pixel x has its centre at texel coordinate x + 0.5, so it asks for texel x. For pixel 2 that
    // is texel 0 when repeating, and texel 1 when mirroring or clamping.
    TexQuad(0, 0, 8, 1, 0, 0, 4, 1);
    // The pixels must be read before the next case draws over the same place.
    Finish();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Red(Pixel(x, 0)), c.want[x]) << c.mode << " x " << x;
  }
}

TEST_F(Textures, BilinearFilteringBlendsNeighbours) {
  void* tex = MakeRgba8(2, 1, {0x000000FF, 0xFF0000FF});
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 2, 1, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  // No filter is set here: the object's defaults blend between texels, which is what this test
  // relies on.
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexturedSetup();
  TexQuad(0, 0, 8, 1, 0, 0, 1, 1);
  Finish();
  // Pixel 3 samples s = 3.5 / 8 of two texels: texel coordinate 0.875 - 0.5 = 0.375.
  EXPECT_NEAR(int(Red(Pixel(3, 0))), 96, 1);
  // Pixel 0 lands at 0.125 - 0.5 = -0.375 and pixel 7 at 1.875 - 0.5 = 1.375. Clamping makes both
  // neighbours the same edge texel there, so the ends stay exact.
  EXPECT_EQ(Red(Pixel(0, 0)), 0u);
  EXPECT_EQ(Red(Pixel(7, 0)), 255u);
}

TEST_F(Textures, CoordinatesFarOutsideAClampedTextureTakeItsEdges) {
  // Three texels: a side that is not a power of two.
  void* tex = MakeRgba8(3, 1, {0x000000FF, 0x800000FF, 0xFF0000FF});
  TexturedSetup();
  struct Case { GXTexFilter filter; float s; uint32_t red; };
  // Scaled by three texels, 1e12 is far too large for a 32-bit integer. The coordinate has to be
  // limited before it is narrowed, or the wrong edge could appear.
  const Case cases[] = {{GX_NEAR, 1e12f, 255}, {GX_LINEAR, 1e12f, 255}, {GX_NEAR, -1e12f, 0}, {GX_LINEAR, -1e12f, 0}};
  for (const Case& c : cases) {
    // Neighbouring cases expect the same red, so pixels left by one could otherwise pass for the
    // next.
    ClearEfb();
    GXTexObj obj;
    GXInitTexObj(&obj, tex, 3, 1, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, c.filter, c.filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    // Both sides of the quad get the same s, so each pixel samples the same distant coordinate.
    TexQuad(0, 0, 4, 1, c.s, 0, c.s, 1);
    Finish();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Red(Pixel(x, 0)), c.red) << c.filter << " s " << c.s << " x " << x;
  }
}

TEST_F(Textures, MipmapsFollowTheLevelOfDetailAndItsBias) {
  // Level 0 (4x4) red, level 1 (2x2) green, level 2 (1x1) blue.
  const uint32_t size = GXHostMipChainSize(GX_TF_RGBA8, 4, 4, 3);
  // All three levels take one 64-byte tile, so the chain is 192 bytes with levels at 0, 64 and
  // 128.
  auto* data = static_cast<uint8_t*>(BankAlloc(size));
  const uint32_t colors[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
  for (uint32_t level = 0; level < 3; ++level) {
    // The side halves with each level: 4, 2, 1.
    const uint32_t s = 4 >> level;
    std::vector<uint8_t> rgba(s * s * 4);
    for (uint32_t i = 0; i < s * s; ++i)
      for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = uint8_t(colors[level] >> (24 - 8 * k));
    GXHostEncodeTexture(GX_TF_RGBA8, rgba.data(), s, s,
                        data + GXHostMipLevelOffset(GX_TF_RGBA8, 4, 4, level));
  }
  TexturedSetup();
  struct Case { float pixels; float bias; uint32_t want; };
  // The 4x4 texture over 4, 2 and 1 pixels: level of detail 0, 1 and 2.
  const Case cases[] = {{4, 0, 0xFFFF0000u}, {2, 0, 0xFF00FF00u}, {1, 0, 0xFF0000FFu},
                        {4, 1.0f, 0xFF00FF00u}, {2, -1.0f, 0xFFFF0000u}};
  for (const Case& c : cases) {
    ClearEfb();
    GXTexObj obj;
    GXInitTexObj(&obj, data, 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
    // GX_NEAR_MIP_NEAR reads one level without blending two, so the pixel is a pure level colour.
    // The bias is added to the computed level: 4 pixels with +1 shows level 1, and 2 pixels with
    // -1 shows level 0.
    GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 2, c.bias, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    // The level follows from texels per pixel: 4 / 2 = 2 gives level 1 and 4 / 1 = 4 gives level
    // 2.
    TexQuad(0, 0, c.pixels, c.pixels, 0, 0, 1, 1);
    Finish();
    EXPECT_EQ(Pixel(0, 0), c.want) << c.pixels << " bias " << c.bias;
  }
}

TEST_F(Textures, PaletteTexturesReadTheLoadedPalette) {
  // C8 4x1: indexes 0..3 into an RGB565 palette.
  std::vector<uint8_t> idx(GXHostTextureSize(GX_TF_C8, 8, 4), 0);
  idx[0] = 0; idx[1] = 1; idx[2] = 2; idx[3] = 3;  // first row of the first 8x4 tile
  void* image = BankAlloc(uint32_t(idx.size()));
  std::memcpy(image, idx.data(), idx.size());
  auto* pal = static_cast<uint8_t*>(BankAlloc(32));
  const uint16_t entries[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  // Entries are stored high byte first, written out by shifts so that the host's own byte order
  // plays no part.
  for (int i = 0; i < 4; ++i) { pal[2 * i] = uint8_t(entries[i] >> 8); pal[2 * i + 1] = uint8_t(entries[i]); }
  GXTlutObj tlut;
  GXInitTlutObj(&tlut, pal, GX_TL_RGB565, 4);
  // The texture object below names only the slot, so the palette has to be loaded into that same
  // slot before drawing.
  GXLoadTlut(&tlut, GX_TLUT3);
  GXTexObj obj;
  GXInitTexObjCI(&obj, image, 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, GX_TLUT3);
  GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexturedSetup();
  TexQuad(0, 0, 8, 4, 0, 0, 1, 1);
  Finish();
  EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(2, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(3, 0), 0xFFFFFFFFu);
  // Loading another palette into the slot changes the texture's colours.
  pal[0] = 0x00; pal[1] = 0x1F;
  // The edit above changed only memory; entry 0 is now 0x001F. Loading it again brings it into the
  // slot, and pixel 0 turns from red to blue although the image bytes are the same.
  GXLoadTlut(&tlut, GX_TLUT3);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexQuad(0, 0, 8, 4, 0, 0, 1, 1);
  Finish();
  EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);
}

TEST_F(Textures, DecodesOncePerUploadNotPerSample) {
  void* tex = MakeRgba8(4, 4, std::vector<uint32_t>(16, 0x808080FFu));
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  TexturedSetup();
  GXHostStats before;
  // Counts are compared as differences from this snapshot, so decodes done earlier do not matter.
  GXHostGetStats(&before);
  // Ten loads and draws of unchanged content must add up to a single decode.
  for (int i = 0; i < 10; ++i) {
    GXLoadTexObj(&obj, GX_TEXMAP0);
    TexQuad(0, 0, 64, 64, 0, 0, 4, 4);
  }
  GXInvalidateTexAll();  // content unchanged: a check, not a decode
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexQuad(0, 0, 64, 64, 0, 0, 4, 4);
  // Finish comes before the counters are read, so that the draws above are complete and counted.
  Finish();
  GXHostStats after;
  GXHostGetStats(&after);
  EXPECT_EQ(after.textureDecodes - before.textureDecodes, 1u);
  // New content behind the same address is decoded again after invalidation.
  std::memset(tex, 0xFF, 64);
  // The 64 bytes just overwritten are the whole 4x4 RGBA8 tile. Invalidating makes the next use
  // look at memory again instead of keeping the decoded copy.
  GXInvalidateTexAll();
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexQuad(0, 0, 64, 64, 0, 0, 4, 4);
  Finish();
  GXHostGetStats(&after);
  // Still measured from the first snapshot, so 2 means one decode for the old content and one for
  // the new.
  EXPECT_EQ(after.textureDecodes - before.textureDecodes, 2u);
}

// A flat caster drawn after a textured one: its stage switches the texture off
// but keeps map 0, whose image the program has freed (poisoned) and whose
// bytes were reused. Nothing of it may be read, decoded or shown.
TEST_F(Textures, AStageWithItsTextureOffReadsNothingOfItsMap) {
  void* tex = MakeRgba8(4, 4, std::vector<uint32_t>(16, 0x0000FFFFu));
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexturedSetup();
  TexQuad(0, 0, 8, 8, 0, 0, 1, 1);
  Finish();
  // Confirms that the texture was drawn and decoded once, before the counters are taken.
  ASSERT_EQ(Pixel(4, 4), 0xFF0000FFu);
  GXHostStats before;
  GXHostGetStats(&before);

  const uint32_t bytes = GXHostTextureSize(GX_TF_RGBA8, 4, 4);
  // Overwriting comes before poisoning, because a write to poisoned memory would itself be
  // reported.
  std::memset(tex, 0x5A, bytes);
  GXInvalidateTexAll();
  MEMHostPoison(tex, bytes);
  // Map 0 stays named in the stage and only the disable flag is added, so the stage still refers
  // to the image it must not touch.
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP0 | GX_TEX_DISABLE, GX_COLOR0A0);
  // Passes the vertex colour straight through, so the red given to TexQuad is what should appear.
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  TexQuad(16, 0, 24, 8, 0, 0, 1, 1, 0xFF0000FFu);
  // Drawing has to complete while the image is still poisoned; unpoisoning first would let a stray
  // read go unnoticed.
  Finish();
  MEMHostUnpoison(tex, bytes);

  GXHostStats after;
  GXHostGetStats(&after);
  // The image was changed and invalidated, so any use of it would have raised this count.
  EXPECT_EQ(after.textureDecodes, before.textureDecodes);
  EXPECT_EQ(Pixel(20, 4), 0xFFFF0000u);
}

TEST_F(Textures, PerspectiveCorrectAttributesOnATiltedQuad) {
  // A quad receding from z_eye = -1 (left) to -4 (right) under a perspective
  // projection; red runs 0 .. 255 across it in object space.
  const float n = 0.5f, f = 10.0f;
  // The last row sets w to -z, so a point lands on screen at x / -z and the far end of the quad is
  // squeezed.
  const float proj[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0},
                            {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
  GXSetProjection(proj, GX_PERSPECTIVE);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  Draw(GX_QUADS, {{-1, -0.25f, -1, 0x000000FFu}, {4, -0.25f, -4, 0xFF0000FFu},
                  {4, 0.25f, -4, 0xFF0000FFu}, {-1, 0.25f, -1, 0x000000FFu}});
  Finish();
  // Screen x of a point: 320 + 320 * (x / -z). Left edge x = -320 + 320 = 0, right 640.
  for (int px : {40, 160, 320, 480, 600}) {
    // Undoes the viewport at the pixel's centre: column px covers px to px + 1, hence the added
    // half.
    const double sx = (px + 0.5) / 320.0 - 1.0;  // = x / -z
    // Along the edge x = -1 + 5 t, z = -1 - 3 t: x / -z = (-1 + 5t) / (1 + 3t).
    const double t = (sx + 1.0) / (5.0 - 3.0 * sx);
    EXPECT_NEAR(double(Red(Pixel(px, 240))), 255.0 * t, 1.0) << px;
  }
  // An affine interpolation would give about 127 in the middle of the screen.
  EXPECT_LT(Red(Pixel(320, 240)), 100u);
}

TEST_F(Textures, IndexedDisplayListDrawsWhatTheDirectFormDraws) {
  // Positions as s16 with 2 fraction bits and colours as RGB565, in arrays.
  const int16_t pos[4][3] = {{40, 40, 0}, {400, 60, 0}, {300, 380, 0}, {20, 300, 0}};
  const uint16_t col[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
  auto* posArr = static_cast<uint8_t*>(BankAlloc(4 * 6));
  auto* colArr = static_cast<uint8_t*>(BankAlloc(4 * 2));
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Array data is stored high byte first. Going through uint16_t keeps the shift on an
      // unsigned value.
      posArr[i * 6 + k * 2] = uint8_t(uint16_t(pos[i][k]) >> 8);
      posArr[i * 6 + k * 2 + 1] = uint8_t(pos[i][k]);
    }
    colArr[i * 2] = uint8_t(col[i] >> 8);
    colArr[i * 2 + 1] = uint8_t(col[i]);
  }
  // Two fraction bits divide the stored value by 4, so 40 means 10 and 400 means 100.
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_S16, 2);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
  // The last argument is the distance between entries: three 2-byte coordinates make 6 here, and
  // one RGB565 colour makes 2 below.
  GXSetArray(GX_VA_POS, posArr, 6);
  GXSetArray(GX_VA_CLR0, colArr, 2);

  // Direct form.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  // Two triangles sharing the diagonal from corner 0 to corner 2 make up the quad.
  const int order[6] = {0, 1, 2, 0, 2, 3};
  GXBegin(GX_TRIANGLES, GX_VTXFMT2, 6);
  for (int i : order) {
    // Sends the raw stored numbers. Both forms use GX_VTXFMT2, so the same two fraction bits apply
    // to each.
    GXPosition3s16(pos[i][0], pos[i][1], pos[i][2]);
    GXColor1u16(col[i]);
  }
  Finish();
  std::vector<uint32_t> direct(640 * 480);
  // The whole frame is saved before it is cleared for the second form.
  GXHostReadEFB(0, 0, 640, 480, direct.data());

  // Display list: 16-bit position indexes, 8-bit colour indexes.
  ClearEfb();
  // Only the description changes from direct to indexed; the format and the arrays set above stay
  // in force.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
  void* list = BankAlloc(128);
  // From here until GXEndDisplayList the commands are recorded into the buffer instead of being
  // drawn.
  GXBeginDisplayList(list, 128);
  GXBegin(GX_TRIANGLES, GX_VTXFMT2, 6);
  for (int i : order) {
    GXPosition1x16(uint16_t(i));
    GXColor1x8(uint8_t(i));
  }
  const uint32_t size = GXEndDisplayList();
  ASSERT_EQ(size, 32u);  // 3 + 6 x 3 = 21 bytes padded
  GXCallDisplayList(list, size);
  Finish();
  std::vector<uint32_t> listed(640 * 480);
  GXHostReadEFB(0, 0, 640, 480, listed.data());
  // Compared as one boolean, since EXPECT_EQ would try to print the contents of two frames of
  // 307200 pixels.
  EXPECT_TRUE(direct == listed);
  // Guards against two empty frames comparing equal.
  EXPECT_NE(Pixel(50, 50) & 0xFFFFFF, 0u);  // 2 fraction bits: the quad spans 5 .. 100
}

TEST_F(Textures, DisplayListThatDoesNotFitIsRefused) {
  void* list = BankAlloc(32);
  GXBeginDisplayList(list, 32);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  // Each vertex sends 12 bytes of position and 4 of colour, so three need 48 bytes, more than the
  // 32 given. GXEndDisplayList reports that by returning 0.
  for (int i = 0; i < 3; ++i) { GXPosition3f32(0, 0, 0); GXColor1u32(0); }
  EXPECT_EQ(GXEndDisplayList(), 0u);
}

TEST_F(Textures, HalfSizeCopyAveragesEachBlock) {
  // A 4 x 2 frame-buffer region: two 2 x 2 blocks.
  const uint32_t px[2][4] = {{0xFF000000u, 0xFF640000u, 0xFF00C800u, 0xFF00C800u},
                             {0xFFC80000u, 0xFF0A0000u, 0xFF000064u, 0xFF0000C8u}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) GXPokeARGB(uint16_t(x), uint16_t(y), px[y][x]);
  void* dst = BankAlloc(GXHostTextureSize(GX_TF_RGBA8, 2, 1));
  // With the vertical filter off, the averages are taken from the raw pixels.
  GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
  GXSetTexCopySrc(0, 0, 4, 2);
  GXSetTexCopyDst(2, 1, GX_TF_RGBA8, GX_TRUE);
  GXCopyTex(dst, GX_FALSE);
  Finish();
  uint8_t rgba[2 * 1 * 4];
  ASSERT_TRUE(GXHostDecodeTexture(GX_TF_RGBA8, dst, 2, 1, nullptr, 0, 0, rgba));
  // The added 2 rounds to nearest: 310 / 4 is 77.5, and 312 / 4 gives 78.
  EXPECT_EQ(rgba[0], (0 + 100 + 200 + 10 + 2) / 4);   // red of block 0
  EXPECT_EQ(rgba[1], 0);
  EXPECT_EQ(rgba[5], (200 + 200 + 2) / 4);            // green of block 1
  EXPECT_EQ(rgba[6], (100 + 200 + 2) / 4);            // blue of block 1
}

TEST_F(Textures, CopyWithClearResetsTheSourceRectangle) {
  Rect(0, 0, 8, 8, 0.25f, 0xFF0000FFu);
  // The depth given here is what GXPeekZ must return below.
  GXSetCopyClear(GXColor{1, 2, 3, 255}, 0x123456);
  // Depth writing has to be on for the copy's clear to reach the depth buffer as well as the
  // colour.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  void* dst = BankAlloc(GXHostTextureSize(GX_TF_RGB565, 4, 4));
  GXSetTexCopySrc(0, 0, 4, 4);
  GXSetTexCopyDst(4, 4, GX_TF_RGB565, GX_FALSE);
  // The copy takes the pixels before it clears them, so the texture keeps the red square while the
  // frame buffer shows the clear colour.
  GXCopyTex(dst, GX_TRUE);
  Finish();
  EXPECT_EQ(Pixel(0, 0), 0xFF010203u);
  EXPECT_EQ(Red(Pixel(5, 5)), 255u);  // outside the copied rectangle
  uint32_t z;
  GXPeekZ(0, 0, &z);
  EXPECT_EQ(z, 0x123456u);
  uint8_t rgba[16 * 4];
  ASSERT_TRUE(GXHostDecodeTexture(GX_TF_RGB565, dst, 4, 4, nullptr, 0, 0, rgba));
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[1], 0);
}

TEST_F(Textures, RenderToTextureIsSampledAfterTheCopy) {
  // Draw, copy into a texture, then draw with that texture elsewhere.
  Rect(0, 0, 4, 4, 0, 0x00FF00FFu);
  void* dst = BankAlloc(GXHostTextureSize(GX_TF_RGBA8, 4, 4));
  GXSetTexCopySrc(0, 0, 4, 4);
  GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
  // No Finish separates this copy from the draw that samples its result, so the two must take
  // effect in the order they were issued.
  GXCopyTex(dst, GX_FALSE);
  GXTexObj obj;
  GXInitTexObj(&obj, dst, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexturedSetup();
  // Drawn away from the source square, so the green found there can only have come through the
  // texture.
  TexQuad(100, 100, 104, 104, 0, 0, 1, 1);
  Finish();
  EXPECT_EQ(Pixel(101, 101), 0xFF00FF00u);
}

}  // namespace
