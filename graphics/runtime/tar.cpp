/*
 * Builds textures from shape images and sends them to the graphics processor. A TAR takes size,
 * format, palette and wrap modes from its image in InitFromShape, keeps filter and mipmap settings
 * as fields, and turns those into hardware state in Use. The runtime constructor parses a property
 * string, looks up the named image, checks that it is long enough, builds one TAR and copies it
 * over the rest of the array. A built-in image stands in where none is usable. The texture
 * coordinate generators are shared by all TARs and mirrored in a static table.
 */
#include "graphics/runtime/tar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/property.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/renderobjects.h"

namespace VornGLInternal {

namespace {

// A shape file of one 8 x 8 compressed image, "fail": four blocks of colours
// 0x0000 and 0x0001 with every index 0, an opaque black square, and the long
// name "failed".
constexpr uint8_t kFailedShape[112] = {
    'S', 'H', 'P', 'G', 112, 0, 0, 0, 0, 0, 0, 1, 'G', '3', '5', '9',  // header
    'f', 'a', 'i', 'l', 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, 0,             // directory
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                      // padding
    0x1E, 0, 0, 48, 0, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,                  // image block
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,                      // pixels
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
    0x70, 0, 0, 0, 'f', 'a', 'i', 'l', 'e', 'd', 0, 0, 0, 0, 0, 0,      // long name
};
// Created on first demand by FailedShape and kept until FreeFailedShape.
uint8_t* gpFailedShape = nullptr;

}  // namespace

// Returns the image block at offset 48 of the copy, not the start of the file. When memory runs
// out it returns null and the pointer stays null, so a later call tries again.
const SHAPE* FailedShape() {
  // The processor reads textures by bank address, so the image lives in the
  // library's memory rather than in the program's constants.
  if (gpFailedShape == nullptr) {
    gpFailedShape = static_cast<uint8_t*>(VornGLMalloc(sizeof kFailedShape, "VornGLInternal::failed_shape"));
    if (gpFailedShape == nullptr) return nullptr;
    std::memcpy(gpFailedShape, kFailedShape, sizeof kFailedShape);
  }
  return reinterpret_cast<const SHAPE*>(gpFailedShape + 48);
}

// TARs that fell back to this image point into the block, so they must be finished with before it
// is freed. Clearing the pointer lets FailedShape build a new copy.
void FreeFailedShape() {
  VornGLFree(gpFailedShape, sizeof kFailedShape);
  gpFailedShape = nullptr;
}

}  // namespace VornGLInternal

namespace VornGL {

namespace {

// A power of two shares no bit with the number below it: 8 & 7 is 0, while 12 & 11 is 8. Zero
// passes as well.
bool PowerOfTwo(uint32_t n) { return (n & (n - 1)) == 0; }
bool PowerOfTwoSides(const SHAPE* s) { return PowerOfTwo(s->width.get()) && PowerOfTwo(s->height.get()); }

// The texel format in the graphics processor's terms, and whether texels are indexes that need a
// palette.
struct Format {
  uint32_t texel;
  bool paletted;
};
Format TexelFormat(int imageType) {
  switch (imageType) {
    case 0x10: return {GX_TF_I4, false};
    case 0x11: return {GX_TF_I8, false};
    case 0x12: return {GX_TF_IA4, false};
    case 0x13: return {GX_TF_IA8, false};
    case 0x14: return {GX_TF_RGB565, false};
    case 0x15: return {GX_TF_RGB5A3, false};
    case 0x16: return {GX_TF_RGBA8, false};
    case 0x18: return {GX_TF_C4, true};
    case 0x19: return {GX_TF_C8, true};
    case 0x1A: return {GX_TF_C14X2, true};
    // Types not listed are treated as CMPR, which has no palette.
    default: return {GX_TF_CMPR, false};
  }
}
GXTlutFmt PaletteFormat(int paletteType) {
  switch (paletteType) {
    case 0x31: return GX_TL_RGB565;
    case 0x32: return GX_TL_RGB5A3;
    // Other palette types, including the double palette 0x33 that Use handles, are read as IA8.
    default: return GX_TL_IA8;
  }
}
void* PixelData(const SHAPE* s) { return const_cast<void*>(INLINESHAPE_data(s)); }

// A null end means the extent is unknown and passes without a check. The size is compared with the
// bytes remaining instead of being added to the pointer, so a huge size cannot wrap around.
bool Holds(const void* data, uint64_t bytes, const uint8_t* end) {
  const auto* at = static_cast<const uint8_t*>(data);
  return end == nullptr || (at <= end && bytes <= uint64_t(end - at));
}

// The graphics processor reads a palette as 16-bit entries, one for each
// column of the palette block.
bool PaletteFits(const SHAPE* palette, const uint8_t* end) {
  return Holds(INLINESHAPE_data(palette), 2ull * palette->width.get(), end);
}

// What the graphics processor reads of an image as a TAR's texture (every level
// the TAR asks for, in the processor's tiles) and of its palette must lie
// inside the bytes the image has.
bool TextureFits(const SHAPE* s, const uint8_t* end) {
  const Format f = TexelFormat(SHAPE_gettype(s));
  // A side of 0 is measured as 1.
  const uint16_t w = std::max<uint16_t>(s->width.get(), 1), h = std::max<uint16_t>(s->height.get(), 1);
  uint32_t possible = 1;
  // Counts the levels down to a single texel by halving the longer side: 8 gives 8, 4, 2, 1, so
  // possible ends at 4.
  for (uint32_t side = std::max(w, h); side > 1; side >>= 1) ++possible;
  // The smallest of three limits: what the image claims, what its size permits, and 11, the count
  // for a side of 1024. An 8 x 8 image claiming 5 extra levels is measured with min(6, 4, 11) = 4.
  // Images without power-of-two sides count one level, as in InitFromShape.
  const uint32_t levels = std::min({PowerOfTwoSides(s) ? uint32_t(SHAPE_mipcount(s)) + 1 : 1u, possible, 11u});
  if (!Holds(INLINESHAPE_data(s), GXGetTexBufferSize(w, h, f.texel, levels > 1, uint8_t(levels)), end)) return false;
  // An image without a palette has nothing more to check.
  const SHAPE* palette = f.paletted ? SHAPE_clut(const_cast<SHAPE*>(s)) : nullptr;
  return palette == nullptr || PaletteFits(palette, end);
}

}  // namespace

// The generators last requested, starting from the defaults that DefaultTexGen recognises.
// RestoreTexCoordGens sends this table back to the processor.
TexGenEntry TARExtension::gTexGens[8] = {
    {GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY},
    {GX_TG_MTX2x4, GX_TG_TEX2, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX3, GX_IDENTITY, 0, GX_PTIDENTITY},
    {GX_TG_MTX2x4, GX_TG_TEX4, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX5, GX_IDENTITY, 0, GX_PTIDENTITY},
    {GX_TG_MTX2x4, GX_TG_TEX6, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX7, GX_IDENTITY, 0, GX_PTIDENTITY},
};
// Remembered so that RestoreTexCoordGens can send the count again.
uint32_t TARExtension::gNumTexGens = 1;

namespace {
// Coordinates whose generator the processor is known to hold at the default
// (2x4 identity of its own texture coordinate): sending the default again is
// skipped. Other code only ever sends the defaults (GXInit, the home menu's
// coordinate 0), so the knowledge holds until a coordinate is sent something
// else here.
uint8_t gDefaultTexGenKnown = 0;

bool DefaultTexGen(uint32_t coordinate, const TexGenEntry& e) {
  return e.type == GX_TG_MTX2x4 && e.source == GX_TG_TEX0 + coordinate && e.matrix == GX_IDENTITY &&
         e.normalise == 0 && e.postMatrix == GX_PTIDENTITY;
}

// Sends without looking at what is known, then updates the bit for this coordinate, so the
// knowledge follows what was really sent.
void SendTexGen(uint32_t coordinate, const TexGenEntry& e) {
  GXSetTexCoordGen2(static_cast<GXTexCoordID>(coordinate), static_cast<GXTexGenType>(e.type),
                    static_cast<GXTexGenSrc>(e.source), e.matrix, e.normalise, e.postMatrix);
  const auto bit = static_cast<uint8_t>(1u << coordinate);
  if (DefaultTexGen(coordinate, e)) gDefaultTexGenKnown |= bit;
  else gDefaultTexGenKnown &= static_cast<uint8_t>(~bit);
}
}  // namespace

TARExtension::TARExtension()
    : mpShape(nullptr), mMipLevels(1), mTexelFormat(GX_TF_CMPR), mFilterMode(FILTER_LINEAR), mMipMapMode(MIPMAP_BLEND),
      mLODBias(0.0f), mWrapS(REPEAT), mWrapT(REPEAT), mTexObj{}, mTlutObj{}, mBiasClamp(0), mPaletted(0),
      mpTextureMatrix(nullptr) {}

TARExtension::~TARExtension() {
  VornGLInternal::VornGLFree(mpTextureMatrix, sizeof(TextureMatrixBlock));
  mpTextureMatrix = nullptr;
}

// Copies settings and hardware objects by value and shares the image, which a TAR does not own.
// The matrix block is the exception: it is reused, allocated or freed so that both sides agree on
// having one. If that allocation fails, this TAR ends up without a texture matrix.
TARExtension& TARExtension::operator=(const TARExtension& other) {
  if (this == &other) return *this;
  // Kept aside because this TAR's own block may be reused for the copy below.
  TextureMatrixBlock* block = mpTextureMatrix;
  mpShape = other.mpShape;
  mMipLevels = other.mMipLevels;
  mTexelFormat = other.mTexelFormat;
  mFilterMode = other.mFilterMode;
  mMipMapMode = other.mMipMapMode;
  mLODBias = other.mLODBias;
  mWrapS = other.mWrapS;
  mWrapT = other.mWrapT;
  mTexObj = other.mTexObj;
  mTlutObj = other.mTlutObj;
  mBiasClamp = other.mBiasClamp;
  mPaletted = other.mPaletted;
  // Each TAR owns its own texture-matrix block.
  if (other.mpTextureMatrix != nullptr) {
    if (block == nullptr)
      block = static_cast<TextureMatrixBlock*>(
          VornGLInternal::VornGLMalloc(sizeof(TextureMatrixBlock), "VornGL::TAR texture matrix"));
    if (block != nullptr) *block = *other.mpTextureMatrix;
  } else if (block != nullptr) {
    VornGLInternal::VornGLFree(block, sizeof(TextureMatrixBlock));
    block = nullptr;
  }
  mpTextureMatrix = block;
  return *this;
}

// A null image selects the built-in one, and false means that could not be allocated either. Wrap
// modes must be set beforehand, since they are read here and written into the texture object.
bool TARExtension::InitFromShape(const SHAPE* image) {
  if (image == nullptr) image = VornGLInternal::FailedShape();
  if (image == nullptr) return false;
  mpShape = image;
  // The stored count leaves out the base level, so an image with 3 smaller levels has 4.
  mMipLevels = SHAPE_mipcount(image) + 1;
  // The graphics processor repeats and mipmaps only textures with power-of-two sides, so other
  // images get one level and clamped edges.
  if (!PowerOfTwoSides(image)) {
    mMipLevels = 1;
    if (mWrapS != CLAMP || mWrapT != CLAMP) mWrapS = mWrapT = CLAMP;
  }
  const Format f = TexelFormat(SHAPE_gettype(image));
  mTexelFormat = f.texel;
  mPaletted = f.paletted;
  const uint16_t w = image->width.get(), h = image->height.get();
  if (mPaletted) {
    // SetClut tests mPaletted, so that field has to be assigned before this call.
    SetClut(SHAPE_clut(const_cast<SHAPE*>(image)));
    GXInitTexObjCI(&mTexObj, PixelData(image), w, h, static_cast<GXTexFmt>(mTexelFormat),
                   static_cast<GXTexWrapMode>(mWrapS), static_cast<GXTexWrapMode>(mWrapT), GX_FALSE, GX_TLUT0);
  } else {
    // No mipmaps are requested here; SetTextureLODStates sets the level range and filters at each
    // Use.
    GXInitTexObj(&mTexObj, PixelData(image), w, h, static_cast<GXTexFmt>(mTexelFormat),
                 static_cast<GXTexWrapMode>(mWrapS), static_cast<GXTexWrapMode>(mWrapT), GX_FALSE);
  }
  return true;
}

// Replaces the palette object only, leaving the image untouched. False means the texture has no
// use for a palette or none was given, and the previous one stays.
bool TARExtension::SetClut(const SHAPE* palette) {
  if (!mPaletted || palette == nullptr) return false;
  GXInitTlutObj(&mTlutObj, PixelData(palette), PaletteFormat(SHAPE_gettype(palette)), palette->width.get());
  return true;
}

// Combines the TAR's own settings with the render context's overrides on each call, so a changed
// override takes effect at the next Use without touching the stored fields.
void TARExtension::SetTextureLODStates() {
  float maxLod = static_cast<float>(mMipLevels - 1);
  GXTexFilter minFilter = mMipLevels <= 1 ? GX_LINEAR : GX_LIN_MIP_NEAR;
  // -1 stays in place when no override is set, and then the TAR's own mode applies.
  int mipMode = -1;
  RenderContextExtensionBase::GetMipMapModeOverride(mipMode);
  if (mipMode == -1) mipMode = mMipMapMode;
  if (mipMode == MIPMAP_OFF) {
    maxLod = 0.0f;
    minFilter = GX_LINEAR;
  } else if (mipMode == MIPMAP_BLEND && !mPaletted && mMipLevels > 1) {
    // Blending between levels is kept for textures without a palette that have more than one
    // level; the others stay on the filter chosen above.
    minFilter = GX_LIN_MIP_LIN;
  }
  int filter = mFilterMode;
  int filterOverride = -1;
  RenderContextExtensionBase::GetFilterModeOverride(filterOverride);
  // Values outside 1 to 3 are ignored.
  if (filterOverride >= 1 && filterOverride <= 3) filter = filterOverride;
  float bias = mLODBias;
  float biasOverride = 0.0f;
  RenderContextExtensionBase::GetMipmapLODBiasOverride(biasOverride);
  // Zero counts as no override, so the TAR's own bias remains.
  if (biasOverride != 0.0f) bias = biasOverride;
  int anisotropyOverride = 2;
  RenderContextExtensionBase::GetMaxAnisotropyOverride(anisotropyOverride);
  // The starting value of 2 selects up to 4 samples when nothing overrides it; 0 and 1 select 1
  // and 2 samples.
  const GXAnisotropy anisotropy = anisotropyOverride == 0 ? GX_ANISO_1 : anisotropyOverride == 1 ? GX_ANISO_2 : GX_ANISO_4;
  // Palette textures do not get the anisotropic filter and use the linear one instead.
  if (mPaletted && filter == FILTER_ANISOTROPIC) filter = FILTER_LINEAR;
  switch (filter) {
    case FILTER_POINT:
      // Point sampling pins the level range to 0, so the smaller levels are not used.
      GXInitTexObjLOD(&mTexObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, bias, mBiasClamp, GX_TRUE, GX_ANISO_1);
      break;
    case FILTER_LINEAR:
      GXInitTexObjLOD(&mTexObj, minFilter, GX_LINEAR, 0.0f, maxLod, bias, mBiasClamp, GX_TRUE, GX_ANISO_1);
      break;
    case FILTER_ANISOTROPIC:
      GXInitTexObjLOD(&mTexObj, minFilter, GX_LINEAR, 0.0f, maxLod, bias, mBiasClamp, GX_TRUE, anisotropy);
      break;
    default:
      // An unknown filter leaves the texture object's earlier filter state in place.
      break;
  }
}

// Order matters: filters and palette slot are written into the texture object first, because
// GXLoadTexObj sends the object as it stands. With a double palette the call also occupies
// textureMap + 1 and paletteSlot + 1.
bool TARExtension::Use(uint32_t textureMap, uint32_t paletteSlot) {
  if (mpTextureMatrix != nullptr)
    GXLoadTexMtxImm(mpTextureMatrix->m, mpTextureMatrix->slot, static_cast<GXTexMtxType>(mpTextureMatrix->type));
  SetTextureLODStates();
  if (mPaletted) {
    GXLoadTlut(&mTlutObj, paletteSlot);
    GXInitTexObjTlut(&mTexObj, paletteSlot);
  }
  GXLoadTexObj(&mTexObj, static_cast<GXTexMapID>(textureMap));
  // A double palette: one index image feeds two maps with two palettes.
  const SHAPE* palette = mpShape ? SHAPE_clut(const_cast<SHAPE*>(mpShape)) : nullptr;
  if (palette != nullptr && SHAPE_gettype(palette) == 0x33) {
    const uint32_t entries = palette->width.get();
    // The second palette starts at the next multiple of 32 bytes after the first: 20 entries take
    // 40 bytes, and (40 + 31) & ~31 gives 64.
    auto* second = static_cast<uint8_t*>(PixelData(palette)) + ((entries * 2u + 31u) & ~31u);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, second, GX_TL_IA8, static_cast<uint16_t>(entries));
    GXLoadTlut(&tlut, paletteSlot + 1);
    // The same texture object is pointed at the second palette and loaded again; the first map was
    // already sent with the first one.
    GXInitTexObjTlut(&mTexObj, paletteSlot + 1);
    GXLoadTexObj(&mTexObj, static_cast<GXTexMapID>(textureMap + 1));
  }
  return true;
}

// The table is updated even when the send is skipped, so RestoreTexCoordGens still reproduces the
// latest request. Coordinates of 8 and above are ignored.
void TARExtension::SetTexCoordGen(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix,
                                  bool normalise, uint32_t postMatrix) {
  if (coordinate >= 8) return;
  const TexGenEntry& e = gTexGens[coordinate] = {type, source, matrix, static_cast<uint8_t>(normalise), postMatrix};
  if ((gDefaultTexGenKnown & (1u << coordinate)) != 0 && DefaultTexGen(coordinate, e)) return;
  SendTexGen(coordinate, e);
}

void TARExtension::SetNumTexGens(uint32_t n) {
  gNumTexGens = n;
  GXSetNumTexGens(static_cast<uint8_t>(n));
}

// Goes through SetTexCoordGen, so coordinates already known to be at the default cost no command.
void TARExtension::ResetTexCoordGens() {
  for (uint32_t i = 0; i < 8; ++i)
    SetTexCoordGen(i, GX_TG_MTX2x4, GX_TG_TEX0 + i, GX_IDENTITY, false, GX_PTIDENTITY);
}

// Uses SendTexGen directly, so all eight generators are sent whatever gDefaultTexGenKnown says.
// This suits the case where the processor's state may no longer match the table.
void TARExtension::RestoreTexCoordGens() {
  for (uint32_t i = 0; i < 8; ++i) SendTexGen(i, gTexGens[i]);
  GXSetNumTexGens(static_cast<uint8_t>(gNumTexGens));
}

// Leaves the default fields without an image, for an element that is about to be assigned from
// another TAR.
TAR::TAR(NoImage) {}

TAR::TAR(const SHAPE* image) {
  const SHAPE* s = image ? image : VornGLInternal::FailedShape();
  // The wrap is chosen from the image that will really be used, so a null image takes the built-in
  // 8 x 8 one and repeats. It is set before InitFromShape, which copies it into the texture
  // object.
  const ClampMode wrap = s && PowerOfTwoSides(s) ? REPEAT : CLAMP;
  mWrapS = mWrapT = wrap;
  InitFromShape(image);
}

TAR::~TAR() {}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* TAR::operator new(std::size_t size) noexcept {
  return VornGLInternal::VornGLMalloc(static_cast<unsigned>(size), "VornGL::TAR");
}
void TAR::operator delete(void* p, std::size_t size) { VornGLInternal::VornGLFree(p, static_cast<unsigned>(size)); }

// Keeps the current wrap modes unless the new image forces clamping. That clamping lasts: swapping
// back to a power-of-two image does not restore REPEAT.
bool TAR::SwapShape(const SHAPE* image) { return InitFromShape(image); }

// A mode other than CLAMP is turned into CLAMP for an image without power-of-two sides, and the
// result is still true. The texture object changes at once, unlike the filter settings, which wait
// for Use.
bool TAR::SetClampMode(ClampMode mode) {
  if (mpShape != nullptr && !PowerOfTwoSides(mpShape) && mode != CLAMP) mode = CLAMP;
  mWrapS = mWrapT = mode;
  GXInitTexObjWrapMode(&mTexObj, static_cast<GXTexWrapMode>(mode), static_cast<GXTexWrapMode>(mode));
  return true;
}

bool TAR::SetFilterMode(FilterMode mode) {
  if (mode == -1) return false;
  mFilterMode = mode;
  return true;
}

bool TAR::SetMIPMAPMode(MIPMAPMode mode) {
  mMipMapMode = mode;
  return true;
}

// Limits the bias to -4.0 through 3.99 and reports whether it fitted: 5.0 stores 3.99 and returns
// false.
bool TAR::SetMIPMAPLODBias(float bias) {
  bool ok = true;
  if (bias > 3.99f) {
    bias = 3.99f;
    ok = false;
  } else if (bias < -4.0f) {
    bias = -4.0f;
    ok = false;
  }
  mLODBias = bias;
  return ok;
}

// An existing matrix is kept as it is; a new one starts as the identity. Having the block is what
// makes Use load a texture matrix. False means no memory was left.
bool TAR::EnsureTextureMatrix() {
  if (mpTextureMatrix != nullptr) return true;
  mpTextureMatrix = static_cast<TextureMatrixBlock*>(
      VornGLInternal::VornGLMalloc(sizeof(TextureMatrixBlock), "VornGL::TAR texture matrix"));
  if (mpTextureMatrix == nullptr) return false;
  mpTextureMatrix->slot = GX_TEXMTX0;
  mpTextureMatrix->type = GX_MTX2x4;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mpTextureMatrix->m[r][c] = r == c ? 1.0f : 0.0f;
  return true;
}

// With the pointer null again, Use stops loading a matrix for this TAR.
void TAR::FreeTextureMatrix() {
  VornGLInternal::VornGLFree(mpTextureMatrix, sizeof(TextureMatrixBlock));
  mpTextureMatrix = nullptr;
}

}  // namespace VornGL

namespace VornGLInternal {

using VornGL::TAR;

namespace {

// "shape_" + name: a link name, then a symbol of any linked module, then the
// loader's own SHAPE symbols. Images found in a module must hold together inside
// its image, or they count as missing.
// *end is where the image's bytes end (null for a registered image, which is
// the program's own).
const SHAPE* FindShape(const char* name, size_t cut, VornGL::DynamicLoader* loader, const uint8_t** end) {
  *end = nullptr;
  // Room for the 6-character prefix, up to 256 characters of the name and the terminator, which
  // strncat adds itself.
  char symbol[6 + 256 + 1] = "shape_";
  std::strncat(symbol, name, cut < 256 ? cut : 256);
  bool found = false;
  void* p = VornGL::DynamicLoader::gSymbolPool.Search(symbol, found);
  if (found && p != nullptr) return static_cast<const SHAPE*>(p);
  unsigned available = 0;
  if ((p = VornGL::FindModuleSymbol(symbol, &available)) != nullptr) {
    // A module image that fails the check ends the search, and the loader's own symbols are not
    // tried.
    if (!SHAPE_checkchain(p, available, static_cast<const SHAPE*>(p))) return nullptr;
    *end = static_cast<const uint8_t*>(p) + available;
    return static_cast<const SHAPE*>(p);
  }
  if (loader != nullptr && loader->GetAddr(VornGL::DynamicLoader::ShapeType, symbol, p) && p != nullptr) {
    const auto* base = static_cast<const uint8_t*>(loader->GetImage());
    // Contains comes first, so the offset subtracted from the image size below is known to lie
    // within the image.
    if (loader->Contains(p, 4) &&
        SHAPE_checkchain(p, loader->GetImageSize() - static_cast<unsigned>(static_cast<uint8_t*>(p) - base),
                         static_cast<const SHAPE*>(p))) {
      *end = base + loader->GetImageSize();
      return static_cast<const SHAPE*>(p);
    }
  }
  return nullptr;
}

void TooShort(const char* name) {
  PRINT_string(PRINT_CH_ALERT, "VornGL: texture %s: its image is shorter than the texture it makes\n", name ? name : "");
}

bool Refused(const char* name, int id) {
  PRINT_string(PRINT_CH_ALERT, "VornGL: texture %s: property %d is missing its values\n", name ? name : "", id);
  return false;
}

}  // namespace

// Handles the properties for wrap, filter, bias and mipmap mode. Other ids are accepted and
// ignored; false means one of these four came without its value.
bool HandleDefaultTARProp(TAR& tar, const Property& property) {
  const int id = property.GetId();
  if (id < 24 || id > 27) return true;
  if (!property.Has(1)) return false;
  switch (id) {
    case 24: tar.SetClampMode(static_cast<VornGL::ClampMode>(property.mpValues[0].GetDataAsInteger())); break;
    case 25: tar.SetFilterMode(static_cast<VornGL::FilterMode>(property.mpValues[0].GetDataAsInteger())); break;
    case 26: tar.SetMIPMAPLODBias(property.mpValues[0].GetDataAsFloat()); break;
    case 27: tar.SetMIPMAPMode(static_cast<VornGL::MIPMAPMode>(property.mpValues[0].GetDataAsInteger())); break;
  }
  return true;
}

// Properties apply in list order to the first element, and the finished element is then copied to
// the others. Property 1 creates the array, so settings listed before it have no effect. Null is
// returned when there is no property 1, a value is missing or memory runs out, and count is then
// 1.
void* RuntimeAllocTARConstructor(const char* properties, VornGL::DynamicLoader* loader, int& count, bool& owned,
                                 const char* name) {
  count = 1;
  PropertyList list;
  if (!list.Parse(properties)) return nullptr;
  TAR* array = nullptr;
  int size = 1;
  bool own = false;
  // The array pointer is set once its first element exists, so a non-null pointer means one
  // destructor to run and a block of size elements to free.
  auto fail = [&](int id) -> void* {
    Refused(name, id);
    if (array != nullptr) {
      // Only the first element has been built so far.
      array[0].~TAR();
      VornGLFree(array, static_cast<unsigned>(size) * sizeof(TAR));
    }
    count = 1;
    return nullptr;
  };
  for (int i = 0; i < list.Count(); ++i) {
    const Property& p = list[i];
    const int id = p.GetId();
    if (id == 0) {
      own = true;
      continue;
    }
    if (id == 1) {
      if (array != nullptr) continue;  // only the first counts
      if (!p.Has(2)) return fail(id);
      size = p.mpValues[1].GetDataAsInteger();
      if (size < 1) return fail(id);
      const char* imageName = p.mpValues[0].mpData;
      const uint8_t* end = nullptr;
      const SHAPE* image = FindShape(imageName, std::strlen(imageName), loader, &end);
      // A second try with the first four characters: "failed" is sought as "shape_failed", then as
      // "shape_fail".
      if (image == nullptr) image = FindShape(imageName, 4, loader, &end);
      if (image != nullptr && !VornGL::TextureFits(image, end)) {
        TooShort(name);
        // Null makes the TAR constructor fall back to the built-in image, so a short image still
        // produces a texture.
        image = nullptr;
      }
      auto* memory = VornGLMalloc(static_cast<unsigned>(size) * sizeof(TAR), "VornGL::TAR");
      if (memory == nullptr) {
        size = 1;
        return nullptr;
      }
      // Memory for the whole array is reserved, but elements after the first stay unbuilt until
      // the properties are done.
      array = new (memory) TAR(image);
      continue;
    }
    if (array == nullptr) continue;
    TAR& first = array[0];
    switch (id) {
      case 2: {
        if (!p.Has(1)) return fail(id);
        const uint8_t* end = nullptr;
        // Palettes are looked up by the first four characters alone.
        const SHAPE* palette = FindShape(p.mpValues[0].mpData, 4, loader, &end);
        if (palette != nullptr) {
          const int t = SHAPE_gettype(palette);
          // The name may lead to an image instead of a palette block, in which case the palette
          // attached to it is taken.
          if (t < 0x30 || t > 0x32) palette = SHAPE_clut(const_cast<SHAPE*>(palette));
          if (palette != nullptr && !VornGL::PaletteFits(palette, end)) {
            TooShort(name);
            palette = nullptr;
          }
          // Without a usable replacement the palette from the image stays in force.
          if (palette != nullptr) first.SetClut(palette);
        }
        break;
      }
      case 21:
        if (!p.Has(1)) return fail(id);
        first.mBiasClamp = p.mpValues[0].GetDataAsInteger() != 0;
        break;
      case 22:
      case 23: {
        if (!p.Has(1)) return fail(id);
        auto wrap = static_cast<VornGL::ClampMode>(p.mpValues[0].GetDataAsInteger());
        // Each direction is judged by its own side, unlike SetClampMode: an 8 x 12 image may
        // repeat across its width while its height stays clamped.
        const uint32_t side = id == 22 ? first.mpShape->width.get() : first.mpShape->height.get();
        if ((side & (side - 1)) != 0) wrap = VornGL::CLAMP;
        (id == 22 ? first.mWrapS : first.mWrapT) = wrap;
        GXInitTexObjWrapMode(&first.mTexObj, static_cast<GXTexWrapMode>(first.mWrapS),
                             static_cast<GXTexWrapMode>(first.mWrapT));
        break;
      }
      case 60:
        if (!p.Has(1)) return fail(id);
        // A non-zero value gives the texture a matrix, and zero removes it.
        if (p.mpValues[0].GetDataAsInteger() != 0) first.EnsureTextureMatrix();
        else first.FreeTextureMatrix();
        break;
      default:
        if (!HandleDefaultTARProp(first, p)) return fail(id);
        break;
    }
  }
  if (array == nullptr) return nullptr;
  for (int i = 1; i < size; ++i) {
    // Assignment needs a constructed target, so an empty TAR is built first. It also gives each
    // copy its own matrix block.
    TAR* copy = new (&array[i]) TAR(TAR::NoImage{});
    *copy = array[0];
  }
  count = size;
  owned = own;
  // Registered with the size of the whole array, after its elements are complete.
  AddRenderObject(array, static_cast<size_t>(size) * sizeof(TAR), RenderObjectKind::kTexture);
  return array;
}

// Expects the count the constructor returned, since it sets both how many elements are destroyed
// and the size given to VornGLFree. The array leaves the render object list before its memory is
// released.
void RuntimeAllocTARDestructor(void* array, int count) {
  if (array == nullptr) return;
  RemoveRenderObject(array);
  auto* tars = static_cast<TAR*>(array);
  for (int i = 0; i < count; ++i) tars[i].~TAR();
  VornGLFree(array, static_cast<unsigned>(count) * sizeof(TAR));
}

}  // namespace VornGLInternal
