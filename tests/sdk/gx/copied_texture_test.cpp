// A texture the processor copied out of the frame buffer, drawn texel for
// pixel: read back in the copy's format it samples what decoding its bytes
// gives, without the cache decoding them again; read as another format, or
// after the program rewrote the bytes, it samples what is in memory then; a
// copy made over one nothing read samples the same. In every copy format the
// texels the copy hands the cache, colour and alpha, are its bytes' decode.
#include <cstring>
#include <random>
#include <vector>

#include "gx_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"

namespace {

using namespace gxtest;

// The texture drawn at (100, 100), one pixel a texel, its colour (or, with
// alpha, its alpha in all three channels) replacing the vertex's.
void DrawAt100(void* image, uint32_t format, int w, int h, bool alpha) {
  GXTexObj obj;
  GXInitTexObj(&obj, image, uint16_t(w), uint16_t(h), GXTexFmt(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  TexturedSetup();
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  if (alpha) {
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  }
  GXBegin(GX_QUADS, GX_VTXFMT1, 4);
  GXPosition3f32(100, 100, 0); GXTexCoord2f32(0, 0);
  GXPosition3f32(float(100 + w), 100, 0); GXTexCoord2f32(1, 0);
  GXPosition3f32(float(100 + w), float(100 + h), 0); GXTexCoord2f32(1, 1);
  GXPosition3f32(100, float(100 + h), 0); GXTexCoord2f32(0, 1);
  GXDrawDone();
}

// Pixels at (100, 100) whose colour (or alpha) is not that of the memory's
// bytes decoded as format.
int WrongAt100(const void* image, uint32_t format, int w, int h, bool alpha) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  EXPECT_TRUE(GXHostDecodeTexture(format, image, uint32_t(w), uint32_t(h), nullptr, 0, 0, rgba.data()));
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* t = &rgba[(size_t(y) * w + x) * 4];
      const uint32_t want = alpha ? t[3] * 0x010101u : uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
      wrong += (Pixel(100 + x, 100 + y) & 0xFFFFFFu) != want;
    }
  return wrong;
}

uint64_t TextureDecodes() {
  GXHostStats s;
  GXHostGetStats(&s);
  return s.textureDecodes;
}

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

  void DrawTexture(void* image, uint32_t format) { DrawAt100(image, format, width_, height_, false); }
  int WrongPixels(const void* image, uint32_t format) { return WrongAt100(image, format, width_, height_, false); }

  uint64_t Decodes() { return TextureDecodes(); }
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

// Every copy format, from a frame buffer of channel values on either side of
// where each format's fields round (a 5-bit field keeps 0xF8 of 0xFB, a
// 4-bit one 0xF0; RGB5A3 turns opaque at alpha 0xE0): the texels the copy
// hands the cache, colour and alpha, are those its bytes decode to.
struct FormatCase {
  const char* name;
  uint32_t copyFormat, storage;
  uint32_t threads;
};

class CopiedFormat : public GxTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  uint32_t Threads() const override { return GetParam().threads; }
};

TEST_P(CopiedFormat, HandsTheCacheTheTexelsItsBytesDecodeTo) {
  const FormatCase& c = GetParam();
  constexpr uint8_t kEdges[] = {0x00, 0x07, 0x08, 0x0F, 0x10, 0x1F, 0x20, 0x7F,
                                0x80, 0x83, 0xDF, 0xE0, 0xF7, 0xF8, 0xFB, 0xFF};
  constexpr int kCount = int(sizeof kEdges);
  // Partial tiles of every layout both ways, several bands with three threads.
  constexpr int kW = 37, kH = 19;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = kEdges[(x + 5 * y) % kCount], r = kEdges[(x + y) % kCount];
      const uint32_t g = kEdges[(3 * x + y) % kCount], b = kEdges[(x + 7 * y + 3) % kCount];
      GXPokeARGB(uint16_t(2 + x), uint16_t(1 + y), a << 24 | r << 16 | g << 8 | b);
    }
  const uint32_t bytes = GXHostTextureSize(c.storage, kW, kH);
  ASSERT_GT(bytes, 0u);
  auto* dst = static_cast<uint8_t*>(BankAlloc(bytes));
  GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
  GXSetTexCopySrc(2, 1, kW, kH);
  GXSetTexCopyDst(kW, kH, GXTexFmt(c.copyFormat), GX_FALSE);
  GXCopyTex(dst, GX_FALSE);
  const uint64_t before = TextureDecodes();
  DrawAt100(dst, c.storage, kW, kH, false);
  EXPECT_EQ(WrongAt100(dst, c.storage, kW, kH, false), 0);
  DrawAt100(dst, c.storage, kW, kH, true);
  EXPECT_EQ(WrongAt100(dst, c.storage, kW, kH, true), 0);
  EXPECT_EQ(TextureDecodes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CopiedFormat,
    ::testing::Values(FormatCase{"I4", GX_TF_I4, GX_TF_I4, 1}, FormatCase{"I8", GX_TF_I8, GX_TF_I8, 3},
                      FormatCase{"Ia4", GX_TF_IA4, GX_TF_IA4, 1}, FormatCase{"Ia8", GX_TF_IA8, GX_TF_IA8, 3},
                      FormatCase{"Rgb565", GX_TF_RGB565, GX_TF_RGB565, 1},
                      FormatCase{"Rgb5a3", GX_TF_RGB5A3, GX_TF_RGB5A3, 3},
                      FormatCase{"Rgba8", GX_TF_RGBA8, GX_TF_RGBA8, 1}, FormatCase{"R4", GX_CTF_R4, GX_TF_I4, 3},
                      FormatCase{"Ra4", GX_CTF_RA4, GX_TF_IA4, 1}, FormatCase{"Ra8", GX_CTF_RA8, GX_TF_IA8, 3},
                      FormatCase{"A8", GX_CTF_A8, GX_TF_I8, 1}, FormatCase{"R8", GX_CTF_R8, GX_TF_I8, 3},
                      FormatCase{"G8", GX_CTF_G8, GX_TF_I8, 1}, FormatCase{"B8", GX_CTF_B8, GX_TF_I8, 3},
                      FormatCase{"Rg8", GX_CTF_RG8, GX_TF_IA8, 1}, FormatCase{"Gb8", GX_CTF_GB8, GX_TF_IA8, 3}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

}  // namespace
