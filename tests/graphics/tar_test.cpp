/*
 * Builds shape images in memory, binds them with TAR and checks the packed texture object and the
 * GX calls that Capture records. TarTest places single images in bank memory and holds the blocks
 * until TearDown. TarLinkTest wraps an image in a module, so that textures are found by symbol
 * name through property strings, either called directly or met at link time. The coordinate
 * generators, the loader pools and the fallback shape outlive a single TAR, so the tests or
 * TearDown reset or free them before the next test runs.
 */
#include "graphics/runtime/tar.h"

#include <cstring>
#include <vector>

#include "graphics/runtime/dlopen.h"
#include "graphics_fixture.h"
#include "gx_capture.h"
#include "sdk/gx/state.h"
#include "tools/assetobj/assetobj.h"
#include "tools/shape/shapewriter.h"

namespace {

using brisko::tools::ShapeImage;
using gfxtest::Capture;
using gfxtest::GXCall;
using gfxtest::GXCapture;
using gfxtest::Reg;
using VornGL::TAR;

// Takes the pixel size from the type, sides and mip count, so the chain is complete for whatever a
// test asks. The 0x5A filler carries no meaning. No palette is set here; a test that wants one
// fills in the palette fields afterwards.
ShapeImage Image(uint8_t type, uint16_t w, uint16_t h, int mips = 0) {
  ShapeImage im;
  im.name = "img";
  im.type = type;
  im.width = w;
  im.height = h;
  im.mips = mips;
  im.pixels.assign(brisko::tools::ShapePixelBytes(type, w, h, mips), 0x5A);
  return im;
}

class TarTest : public gfxtest::GraphicsGXTest {
 protected:
  // One image chain in bank memory; returns its first block.
  SHAPE* Place(const ShapeImage& image) {
    const std::vector<uint8_t> chain = brisko::tools::WriteShapeChain(image);
    uint8_t* p = Load(chain);
    // The fixture keeps ownership: callers borrow the pointer, and a TAR built on it must not free
    // it, since TearDown does.
    loaded.push_back(p);
    return reinterpret_cast<SHAPE*>(p);
  }
  void TearDown() override {
    // The textures declared in a test body are gone by now, so no TAR still points into these
    // blocks. FreeFailedShape must accept being called when no fallback was made or when the test
    // has freed it already, because it runs after every test.
    for (uint8_t* p : loaded) MemMgr::Free(p);
    VornGLInternal::FreeFailedShape();
    GraphicsGXTest::TearDown();
  }
  // Unpacks the words stored in the TAR itself, not those of a captured load. Settings that are
  // applied on use, such as the filters in LevelOfDetailSettings, are read after a call to Use.
  static sdk::gx::TexObjState Obj(const TAR& t) { return sdk::gx::UnpackTexObj(t.mTexObj.data); }
  std::vector<uint8_t*> loaded;
};

TEST_F(TarTest, EveryImageTypeBindsItsFormat) {
  // The last four rows share GX_TF_CMPR: 0x17, 0x1B and 0x05 bind the same format as 0x1E. The
  // paletted rows, 0x18 to 0x1A, are built without a palette, so the format and the flag have to
  // come from the type alone.
  struct Case {
    uint8_t type;
    uint32_t format;
    bool paletted;
  } cases[] = {
      {0x10, GX_TF_I4, false},   {0x11, GX_TF_I8, false},     {0x12, GX_TF_IA4, false},  {0x13, GX_TF_IA8, false},
      {0x14, GX_TF_RGB565, false}, {0x15, GX_TF_RGB5A3, false}, {0x16, GX_TF_RGBA8, false}, {0x18, GX_TF_C4, true},
      {0x19, GX_TF_C8, true},    {0x1A, GX_TF_C14X2, true},   {0x1E, GX_TF_CMPR, false}, {0x17, GX_TF_CMPR, false},
      {0x1B, GX_TF_CMPR, false}, {0x05, GX_TF_CMPR, false},
  };
  for (const Case& c : cases) {
    SHAPE* s = Place(Image(c.type, 16, 8, 1));
    auto* t = new TAR(s);
    EXPECT_EQ(t->mTexelFormat, c.format) << std::hex << int(c.type);
    EXPECT_EQ(t->mPaletted != 0, c.paletted) << std::hex << int(c.type);
    const sdk::gx::TexObjState o = Obj(*t);
    EXPECT_EQ(o.format, c.format);
    EXPECT_EQ(o.width, 16);
    EXPECT_EQ(o.height, 8);
    // The object holds a bank word, not a host pointer, so the expected address is converted in
    // the same way.
    EXPECT_EQ(o.image, MEMHostToWord(INLINESHAPE_data(s)));
    EXPECT_EQ(o.wrapS, GX_REPEAT);
    // The image's mip count leaves out the base level: 1 mip gives 2 levels.
    EXPECT_EQ(t->mMipLevels, 2);
    delete t;
  }
}

TEST_F(TarTest, PalettesAndTheDoublePalette) {
  // 0x33 shares GX_TL_IA8 with 0x30 but carries two palettes, which is why its loads are checked
  // apart below.
  struct Case {
    uint8_t paletteType;
    uint32_t format;
  } cases[] = {{0x30, GX_TL_IA8}, {0x31, GX_TL_RGB565}, {0x32, GX_TL_RGB5A3}, {0x33, GX_TL_IA8}};
  for (const Case& c : cases) {
    ShapeImage im = Image(0x19, 8, 8);
    im.hasPalette = true;
    im.paletteType = c.paletteType;
    im.paletteColours = 20;
    // 20 colours of 2 bytes take 40 bytes. The double palette needs 128: two halves of 64, the
    // second starting past the 40 bytes used by the first.
    im.paletteEntries.assign(c.paletteType == 0x33 ? 128 : 40, 0x11);
    SHAPE* s = Place(im);
    TAR t(s);
    const SHAPE* palette = SHAPE_clut(s);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(t.mTlutObj.data[0], MEMHostToWord(INLINESHAPE_data(palette)));
    // The low half of the word is the format and the high half the colour count, so type 0x31 with
    // 20 colours gives 0x00140001.
    EXPECT_EQ(t.mTlutObj.data[1] & 0xFFFF, c.format);
    EXPECT_EQ(t.mTlutObj.data[1] >> 16, 20u);
    // Asks for map 1 and palette 2. The first word of each captured load is the slot it fills: a
    // map for LoadTexObj, a palette for LoadTlut.
    const auto calls = Capture([&] { t.TARExtension::Use(1, 2); });
    const auto tluts = GXCapture::Only(calls, Reg::LoadTlut);
    const auto maps = GXCapture::Only(calls, Reg::LoadTexObj);
    if (c.paletteType != 0x33) {
      ASSERT_EQ(tluts.size(), 1u);
      EXPECT_EQ(tluts[0].words[0], 2u);
      ASSERT_EQ(maps.size(), 1u);
      EXPECT_EQ(maps[0].words[0], 1u);
    } else {
      // Map n with palette n, map n + 1 with the second palette, 64 bytes on.
      ASSERT_EQ(tluts.size(), 2u);
      EXPECT_EQ(tluts[1].words[0], 3u);
      EXPECT_EQ(tluts[1].words[1], MEMHostToWord(INLINESHAPE_data(palette)) + 64);
      ASSERT_EQ(maps.size(), 2u);
      EXPECT_EQ(maps[1].words[0], 2u);
      // The texture object starts at word 1, after the map. Map 2 must name palette 3; if it kept
      // palette 2, both maps would show the first palette.
      EXPECT_EQ(sdk::gx::UnpackTexObj(&maps[1].words[1]).tlut, 3);
    }
  }
}

TEST_F(TarTest, SidesThatAreNotPowersOfTwoClamp) {
  // 64 is a power of two but 48 is not, and one such side is enough: both directions clamp, and
  // the two mips are dropped, leaving the base level.
  TAR t(Place(Image(0x16, 64, 48, 2)));
  EXPECT_EQ(t.mMipLevels, 1);
  EXPECT_EQ(t.mWrapS, VornGL::CLAMP);
  // The call reports success even though the sides keep the texture at CLAMP, so the return value
  // doesn't tell whether the requested mode was taken.
  EXPECT_TRUE(t.SetClampMode(VornGL::REPEAT));
  EXPECT_EQ(t.mWrapS, VornGL::CLAMP);
  EXPECT_EQ(t.mWrapT, VornGL::CLAMP);
  EXPECT_EQ(Obj(t).wrapS, GX_CLAMP);
  TAR square(Place(Image(0x16, 64, 64)));
  EXPECT_TRUE(square.SetClampMode(VornGL::MIRROR));
  EXPECT_EQ(Obj(square).wrapT, GX_MIRROR);
}

TEST_F(TarTest, LevelOfDetailSettings) {
  TAR t(Place(Image(0x16, 32, 32, 2)));
  // A bias out of range is still stored, cut to the 3.99 limit, and false reports the cut. -4.0 is
  // within the range and is kept exactly.
  EXPECT_FALSE(t.SetMIPMAPLODBias(5.0f));
  EXPECT_FLOAT_EQ(t.mLODBias, 3.99f);
  EXPECT_TRUE(t.SetMIPMAPLODBias(-4.0f));
  EXPECT_FLOAT_EQ(t.mLODBias, -4.0f);
  EXPECT_FALSE(t.SetFilterMode(static_cast<VornGL::FilterMode>(-1)));
  EXPECT_EQ(t.mFilterMode, VornGL::FILTER_LINEAR);

  // Each image has 2 mips, hence 3 levels and a highest level of 2.0 when mipmaps are in use.
  // FILTER_POINT turns them off even with MIPMAP_NEAREST. The paletted type 0x19 never blends
  // between levels and stays at GX_ANISO_1, whatever was asked.
  struct Case {
    uint8_t type;
    VornGL::MIPMAPMode mip;
    VornGL::FilterMode filter;
    uint8_t minFilter, magFilter;
    float maxLod;
    uint8_t aniso;
  } cases[] = {
      {0x16, VornGL::MIPMAP_BLEND, VornGL::FILTER_LINEAR, GX_LIN_MIP_LIN, GX_LINEAR, 2.0f, GX_ANISO_1},
      {0x19, VornGL::MIPMAP_BLEND, VornGL::FILTER_LINEAR, GX_LIN_MIP_NEAR, GX_LINEAR, 2.0f, GX_ANISO_1},
      {0x16, VornGL::MIPMAP_OFF, VornGL::FILTER_LINEAR, GX_LINEAR, GX_LINEAR, 0.0f, GX_ANISO_1},
      {0x16, VornGL::MIPMAP_NEAREST, VornGL::FILTER_POINT, GX_NEAR, GX_NEAR, 0.0f, GX_ANISO_1},
      {0x16, VornGL::MIPMAP_NEAREST, VornGL::FILTER_ANISOTROPIC, GX_LIN_MIP_NEAR, GX_LINEAR, 2.0f, GX_ANISO_4},
      {0x19, VornGL::MIPMAP_NEAREST, VornGL::FILTER_ANISOTROPIC, GX_LIN_MIP_NEAR, GX_LINEAR, 2.0f, GX_ANISO_1},
  };
  for (const Case& c : cases) {
    TAR x(Place(Image(c.type, 32, 32, 2)));
    x.SetMIPMAPMode(c.mip);
    x.SetFilterMode(c.filter);
    // The modes are set one after the other and combined here, since the minifying filter depends
    // on both of them and on the image type.
    x.Use();
    const sdk::gx::TexObjState o = Obj(x);
    EXPECT_EQ(o.minFilter, c.minFilter) << int(c.type) << " " << c.mip << " " << c.filter;
    EXPECT_EQ(o.magFilter, c.magFilter);
    EXPECT_FLOAT_EQ(o.maxLod, c.maxLod);
    EXPECT_EQ(o.maxAniso, c.aniso);
  }
}

TEST_F(TarTest, AMissingImageIsTheBlackFallback) {
  TAR t(nullptr);
  const SHAPE* s = t.GetShape();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SHAPE_gettype(s), 0x1E);
  EXPECT_EQ(s->width.get(), 8);
  EXPECT_STREQ(SHAPE_longname(s), "failed");
  EXPECT_EQ(t.mTexelFormat, GX_TF_CMPR);
  const auto* d = static_cast<const uint8_t*>(INLINESHAPE_data(s));
  const uint8_t block[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  // 8 by 8 texels at 4 bits each are 32 bytes, so the four blocks compared are the whole image.
  for (int b = 0; b < 4; ++b) EXPECT_EQ(std::memcmp(d + 8 * b, block, 8), 0);
  uint8_t rgba[8 * 8 * 4];
  ASSERT_TRUE(GXHostDecodeTexture(GX_TF_CMPR, d, 8, 8, nullptr, 0, 0, rgba));
  EXPECT_EQ(rgba[0], 0);
  EXPECT_EQ(rgba[3], 255) << "opaque black";
  // The fallback must lie in bank memory like a loaded image, because the texture object can hold
  // its pixels only as a bank word.
  EXPECT_TRUE(MEMHostIsBankAddress(s));
}

TEST_F(TarTest, TexCoordGenCacheRestores) {
  auto calls = Capture([] {
    // Each setter sends its call at once and records the values, which gives the 2 calls counted
    // below. The restore then replays the record, so it needs no arguments.
    VornGL::TARExtension::SetTexCoordGen(2, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX1, true, GX_PTTEXMTX0);
    VornGL::TARExtension::SetNumTexGens(3);
  });
  EXPECT_EQ(calls.size(), 2u);
  calls = Capture([] { VornGL::TARExtension::RestoreTexCoordGens(); });
  const auto gens = GXCapture::Only(calls, Reg::TexCoordGen);
  ASSERT_EQ(gens.size(), 8u);
  // Generators are replayed in order, so index 2 is generator 2. The bool is issued as the word 1.
  EXPECT_EQ(gens[2].words, (std::vector<uint32_t>{2, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX1, 1, GX_PTTEXMTX0}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::NumTexGens), (std::vector<GXCall>{{Reg::NumTexGens, {3}}}));
  // The record is static; left as it is, it would carry generator 2 and the count of 3 into the
  // next test.
  VornGL::TARExtension::ResetTexCoordGens();
  VornGL::TARExtension::SetNumTexGens(1);
  EXPECT_EQ(VornGL::TARExtension::gTexGens[2].source, uint32_t(GX_TG_TEX2));
}

// A generator is sent again at its default only where the processor may hold
// another; a restore sends all eight whatever it holds.
TEST_F(TarTest, AResetSendsTheGeneratorsThatMayDiffer) {
  using VornGL::TARExtension;
  // Lists the generator numbers in the order they were sent and drops all other GX calls.
  const auto coordinates = [](const std::vector<GXCall>& calls) {
    std::vector<uint32_t> out;
    for (const GXCall& c : GXCapture::Only(calls, Reg::TexCoordGen)) out.push_back(c.words[0]);
    return out;
  };
  // This first reset may send anything, depending on what ran before. It brings the processor to
  // the defaults, so that the captured one has nothing to do.
  TARExtension::ResetTexCoordGens();
  EXPECT_TRUE(Capture([] { TARExtension::ResetTexCoordGens(); }).empty());
  auto calls = Capture([] {
    TARExtension::SetTexCoordGen(5, GX_TG_MTX2x4, GX_TG_TEXCOORD0, GX_TEXMTX0, false, GX_PTIDENTITY);
    TARExtension::SetTexCoordGen(5, GX_TG_MTX2x4, GX_TG_TEXCOORD0, GX_TEXMTX0, false, GX_PTIDENTITY);
  });
  EXPECT_EQ(coordinates(calls), (std::vector<uint32_t>{5, 5})) << "a generator other than the default is always sent";
  calls = Capture([] { TARExtension::ResetTexCoordGens(); });
  ASSERT_EQ(coordinates(calls), (std::vector<uint32_t>{5}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::TexCoordGen)[0].words,
            (std::vector<uint32_t>{5, GX_TG_MTX2x4, GX_TG_TEX5, GX_IDENTITY, 0, GX_PTIDENTITY}));
  // The restore sends eight defaults and leaves them known, so the reset after it is silent again.
  EXPECT_EQ(coordinates(Capture([] { TARExtension::RestoreTexCoordGens(); })).size(), 8u);
  EXPECT_TRUE(Capture([] { TARExtension::ResetTexCoordGens(); }).empty());
}

class TarLinkTest : public TarTest {
 protected:
  // A module holding the image "shape_tree" (and no other shapes).
  VornGL::DynamicLoader* TreeModule(const ShapeImage& tree = Image(0x14, 16, 16)) {
    brisko::tools::AssetObjectWriter w;
    const uint32_t data = w.AddSection(".data");
    w.PutZeros(data, 16);  // puts the pixels on a 32-byte boundary
    const std::vector<uint8_t> chain = brisko::tools::WriteShapeChain(tree);
    w.PutBytes(data, chain.data(), static_cast<uint32_t>(chain.size()));
    // The offset 16 skips the zeros written above and has to change along with them, or the symbol
    // would not name the start of the shape.
    w.Define("shape_tree", "SHAPE", data, 16);
    const std::vector<uint8_t> file = w.Emit();
    image = Load(file);
    loaded.push_back(image);
    auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(file.size()), nullptr);
    void* p = nullptr;
    // tree_ is the shape's address inside the loaded image, which the tests compare with GetShape
    // to see that nothing was copied. The caller deletes the loader; the image bytes stay until
    // TearDown.
    EXPECT_TRUE(loader->GetAddr("SHAPE", "shape_tree", p));
    tree_ = static_cast<SHAPE*>(p);
    return loader;
  }
  uint8_t* image = nullptr;
  SHAPE* tree_ = nullptr;
};

TEST_F(TarLinkTest, PropertyStringsBuildArraysOfEqualTextures) {
  VornGL::DynamicLoader* loader = TreeModule();
  int count = 0;
  bool owned = false;
  // Property 1 names the image, as in shape_tree, and the count, so it creates the array; those
  // after it apply to all three elements. The leading 22=0 comes before there is anything to apply
  // it to. Property 0 is what sets owned.
  void* p = VornGLInternal::RuntimeAllocTARConstructor("22=0;1=tree,3;0;60=1;25=1", loader, count, owned, "t");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(owned);
  auto* tars = static_cast<TAR*>(p);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tars[i].GetShape(), tree_);
    EXPECT_EQ(tars[i].mWrapS, VornGL::REPEAT) << "the wrap before property 1 was skipped";
    EXPECT_EQ(tars[i].mFilterMode, VornGL::FILTER_POINT);
    ASSERT_NE(tars[i].mpTextureMatrix, nullptr);
    if (i > 0) {
      // If two elements shared a matrix, destroying the array would free it twice.
      EXPECT_NE(tars[i].mpTextureMatrix, tars[0].mpTextureMatrix) << "each owns its block";
    }
  }
  VornGLInternal::RuntimeAllocTARDestructor(p, count);

  // By the directory name when the long name is unknown, and black when neither is found.
  p = VornGLInternal::RuntimeAllocTARConstructor("1=treetop,1", loader, count, owned, "t");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<TAR*>(p)->GetShape(), tree_);
  VornGLInternal::RuntimeAllocTARDestructor(p, count);
  p = VornGLInternal::RuntimeAllocTARConstructor("1=rock,1", loader, count, owned, "t");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(SHAPE_gettype(static_cast<TAR*>(p)->GetShape()), 0x1E);
  VornGLInternal::RuntimeAllocTARDestructor(p, count);

  // Cleared by hand so that the check below shows the failed call left it alone, although the
  // string does contain property 0.
  owned = false;
  EXPECT_EQ(VornGLInternal::RuntimeAllocTARConstructor("0;22=1", loader, count, owned, "t"), nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(owned);
  // A count that is missing or zero fails, and so does a later property without its value. In the
  // last two the image and count are valid, so the block count at the end also shows that a late
  // failure leaks nothing.
  for (const char* bad : {"1=tree", "1=tree,0", "1=tree,2;22", "1=tree,1;60"}) {
    EXPECT_EQ(VornGLInternal::RuntimeAllocTARConstructor(bad, loader, count, owned, "t"), nullptr) << bad;
  }
  delete loader;
  VornGLInternal::FreeFailedShape();
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(TarLinkTest, AnImageShorterThanItsTextureIsTheBlackFallback) {
  // The processor reads 4-bit texels in tiles of 8 rows: one row of 2048
  // texels is 1 KB in the file and 8 KB as a texture.
  const struct { ShapeImage image; bool taken; } cases[] = {
      {Image(0x10, 2048, 8), true},
      {Image(0x10, 2048, 1), false},
  };
  for (const auto& c : cases) {
    VornGL::DynamicLoader* loader = TreeModule(c.image);
    int count = 0;
    bool owned = false;
    void* p = VornGLInternal::RuntimeAllocTARConstructor("1=tree,1", loader, count, owned, "t");
    ASSERT_NE(p, nullptr);
    // TreeModule sets tree_ anew in each round, so the comparison is with this round's image. At 4
    // bits, 2048 by 8 texels fill exactly 8 KB and are taken.
    EXPECT_EQ(static_cast<TAR*>(p)->GetShape() == tree_, c.taken) << c.image.height;
    VornGLInternal::RuntimeAllocTARDestructor(p, count);
    delete loader;
  }
  VornGLInternal::FreeFailedShape();
}

TEST_F(TarLinkTest, AssetFilesGetTheirTexturesAndStatesAtLinkTime) {
  // Has to come before the model is built: its constructor links, and resolving a RUNTIME_ALLOC
  // name needs the type's constructor in the pool. The module with the trees is loaded first for
  // the same reason.
  VornGL::DynamicLoader::gRuntimeAllocConsPool.AddType("VornGL::TAR", VornGLInternal::RuntimeAllocTARConstructor,
                                                       VornGLInternal::RuntimeAllocTARDestructor);
  VornGL::DynamicLoader* trees = TreeModule();
  brisko::tools::AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  const uint32_t at = w.PutRelocated(data, w.Undefined("RUNTIME_ALLOC::1=tree,2;0", "VornGL::TAR"), 2);
  const std::vector<uint8_t> file = w.Emit();
  uint8_t* img = Load(file);
  loaded.push_back(img);
  auto* model = new VornGL::DynamicLoader(img, static_cast<unsigned>(file.size()), nullptr);
  ASSERT_TRUE(model->IsLinked());
  void* section = nullptr;
  // The word now names the first of two textures bound to the other file's image.
  const uint32_t shoff = ReadLE32(file.data() + 32);
  // The section table starts at shoff with entries of 40 bytes: 40 skips entry 0, and 16 more
  // reaches the file offset of .data in entry 1. These fields are little-endian, while the linked
  // word read next is big-endian.
  section = img + ReadLE32(file.data() + shoff + 40 + 16);
  const auto* tars = MEMHostFromWord<TAR>(ReadBE32(static_cast<uint8_t*>(section) + at));
  ASSERT_NE(tars, nullptr);
  EXPECT_EQ(tars[1].GetShape(), tree_);
  delete model;  // property 0: the array goes with the module
  delete trees;
  // The pools are static, so they are emptied by hand, and only after both modules are gone, since
  // deleting the model still has its array to destroy.
  VornGL::DynamicLoader::gSymbolPool.FreeMemory();
  VornGL::DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
  VornGLInternal::FreeFailedShape();
  EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
