// A texture the processor copied out of the frame buffer, drawn texel for
// pixel: read back in the copy's format it samples what decoding its bytes
// gives, without the cache decoding them again; read as another format, or
// after the program rewrote the bytes, it samples what is in memory then; a
// copy made over one nothing read samples the same.
#include <cstring>
#include <random>
#include <vector>

#include "gx_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"

namespace {

using namespace gxtest;

struct CopiedCase {
  const char* name;
  uint32_t copyFormat, storage;  // what the copy writes, and the format it stores
  uint32_t otherFormat;          // another format, reading no more bytes than the copy wrote
  uint32_t threads;
  // Partial tiles in both directions; large enough, the threads share the
  // copy's bands and finish them out of order.
  int w = 37, h = 21;
};

class CopiedTexture : public GxTest, public ::testing::WithParamInterface<CopiedCase> {
 protected:
  uint32_t Threads() const override { return GetParam().threads; }
  const int width_ = GetParam().w, height_ = GetParam().h;

  // Random colours in the copy's rectangle at (3, 5), copied to dst.
  void CopyRandom(void* dst, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) GXPokeARGB(uint16_t(3 + x), uint16_t(5 + y), rng());
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    GXSetTexCopySrc(3, 5, width_, height_);
    GXSetTexCopyDst(width_, height_, GXTexFmt(GetParam().copyFormat), GX_FALSE);
    GXCopyTex(dst, GX_FALSE);
  }

  // The texture drawn at (100, 100), one pixel a texel, its colour replacing the vertex's.
  void DrawTexture(void* image, uint32_t format) {
    GXTexObj obj;
    GXInitTexObj(&obj, image, width_, height_, GXTexFmt(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    GXPosition3f32(100, 100, 0); GXTexCoord2f32(0, 0);
    GXPosition3f32(100 + width_, 100, 0); GXTexCoord2f32(1, 0);
    GXPosition3f32(100 + width_, 100 + height_, 0); GXTexCoord2f32(1, 1);
    GXPosition3f32(100, 100 + height_, 0); GXTexCoord2f32(0, 1);
    Finish();
  }

  // Pixels whose colour is not that of the memory's bytes decoded as format.
  int WrongPixels(const void* image, uint32_t format) {
    std::vector<uint8_t> rgba(size_t(width_) * height_ * 4);
    EXPECT_TRUE(GXHostDecodeTexture(format, image, width_, height_, nullptr, 0, 0, rgba.data()));
    int wrong = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const uint8_t* t = &rgba[(size_t(y) * width_ + x) * 4];
        const uint32_t want = uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
        wrong += (Pixel(100 + x, 100 + y) & 0xFFFFFFu) != want;
      }
    return wrong;
  }

  uint64_t Decodes() {
    GXHostStats s;
    GXHostGetStats(&s);
    return s.textureDecodes;
  }
};

TEST_P(CopiedTexture, SamplesWhatItsBytesDecodeTo) {
  const CopiedCase& c = GetParam();
  const uint32_t bytes = GXHostTextureSize(c.storage, width_, height_);
  ASSERT_LE(GXHostTextureSize(c.otherFormat, width_, height_), bytes);
  auto* dst = static_cast<uint8_t*>(BankAlloc(bytes));
  CopyRandom(dst, 7);

  // In the copy's format: the copy's own texels, nothing decoded, even after a content check.
  const uint64_t before = Decodes();
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
  GXInvalidateTexAll();
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
  EXPECT_EQ(Decodes(), before);

  // As another format: the same bytes decoded its way.
  DrawTexture(dst, c.otherFormat);
  EXPECT_EQ(WrongPixels(dst, c.otherFormat), 0);
  EXPECT_EQ(Decodes(), before + 1);

  // Copied again, then rewritten by the program before any draw reads it.
  CopyRandom(dst, 8);
  Finish();
  for (uint32_t i = 0; i < bytes; ++i) dst[i] = uint8_t(i * 37 + 11);
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
  EXPECT_EQ(Decodes(), before + 2);

  // Rewritten after a draw read it: seen once the program invalidates the cache.
  CopyRandom(dst, 9);
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
  std::memset(dst, 0x3C, bytes);
  GXInvalidateTexAll();
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
  EXPECT_EQ(Decodes(), before + 3);

  // Copied over before a draw read it: the second copy, read, samples the same.
  CopyRandom(dst, 10);
  CopyRandom(dst, 11);
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
  CopyRandom(dst, 12);
  DrawTexture(dst, c.storage);
  EXPECT_EQ(WrongPixels(dst, c.storage), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopiedTexture,
    ::testing::Values(CopiedCase{"Rgb565AsIa8", GX_TF_RGB565, GX_TF_RGB565, GX_TF_IA8, 1},
                      CopiedCase{"Rgb5a3AsRgb565ThreeThreads", GX_TF_RGB5A3, GX_TF_RGB5A3, GX_TF_RGB565, 3},
                      CopiedCase{"Rgba8AsRgb565TwoThreads", GX_TF_RGBA8, GX_TF_RGBA8, GX_TF_RGB565, 2},
                      CopiedCase{"R8StoredI8AsIa4FourThreads", GX_CTF_R8, GX_TF_I8, GX_TF_IA4, 4},
                      CopiedCase{"I4AsCmpr", GX_TF_I4, GX_TF_I4, GX_TF_CMPR, 1},
                      CopiedCase{"LargeRgb565AsIa8EightThreads", GX_TF_RGB565, GX_TF_RGB565, GX_TF_IA8, 8, 301, 203},
                      CopiedCase{"LargeRgba8AsRgb565FifteenThreads", GX_TF_RGBA8, GX_TF_RGBA8, GX_TF_RGB565, 15, 290, 170}),
    [](const ::testing::TestParamInfo<CopiedCase>& i) { return std::string(i.param.name); });

}  // namespace
