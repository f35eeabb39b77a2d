// Texture objects: one image of a shape file bound to the graphics processor's
// texture and palette objects, with wrap, filter, mipmap and level-of-detail
// settings. A missing image is replaced by a small black fallback image, so a
// missing texture draws black instead of failing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/system/creates.h"
#include "sdk/gx/gx.h"

namespace VornGL {

class DynamicLoader;

enum FilterMode : int { FILTER_POINT = 1, FILTER_LINEAR = 2, FILTER_ANISOTROPIC = 3 };
enum MIPMAPMode : int { MIPMAP_OFF = 0, MIPMAP_NEAREST = 1, MIPMAP_BLEND = 2 };
enum ClampMode : int { CLAMP = 0, REPEAT = 1, MIRROR = 2 };

struct TextureMatrixBlock {
  uint32_t slot;  // GX_TEXMTX0
  uint32_t type;  // GX_MTX2x4
  float m[4][4];
};

struct TexGenEntry {
  uint32_t type;
  uint32_t source;
  uint32_t matrix;
  uint8_t normalise;
  uint32_t postMatrix;
};

class TARExtension {
 public:
  bool Use(uint32_t textureMap, uint32_t paletteSlot);
  bool InitFromShape(const SHAPE* image);
  bool SetClut(const SHAPE* palette);
  void SetTextureLODStates();
  TARExtension& operator=(const TARExtension& other);

  // The texture-coordinate generator cache.
  static void SetTexCoordGen(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix, bool normalise,
                             uint32_t postMatrix);
  static void SetNumTexGens(uint32_t n);
  static void ResetTexCoordGens();
  static void RestoreTexCoordGens();
  static TexGenEntry gTexGens[8];
  static uint32_t gNumTexGens;

  const SHAPE* mpShape;
  int mMipLevels;
  uint32_t mTexelFormat;
  FilterMode mFilterMode;
  MIPMAPMode mMipMapMode;
  float mLODBias;
  ClampMode mWrapS, mWrapT;
  GXTexObj mTexObj;
  GXTlutObj mTlutObj;
  uint8_t mBiasClamp;
  int mPaletted;
  TextureMatrixBlock* mpTextureMatrix;

 protected:
  TARExtension();
  ~TARExtension();
};

class TAR : public TARExtension {
 public:
  explicit TAR(const SHAPE* image);
  ~TAR();
  TAR(const TAR&) = delete;
  TAR& operator=(const TAR& other) {
    TARExtension::operator=(other);
    return *this;
  }
  // TARs live in the library's memory.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  static void* operator new(std::size_t, void* place) noexcept { return place; }

  bool SwapShape(const SHAPE* image);
  const SHAPE* GetShape() const { return mpShape; }
  bool SetClampMode(ClampMode mode);
  bool SetFilterMode(FilterMode mode);
  bool SetMIPMAPMode(MIPMAPMode mode);
  bool SetMIPMAPLODBias(float bias);
  bool Use() { return TARExtension::Use(0, 0); }

  // Creates a texture-matrix block with the defaults when there is none.
  bool EnsureTextureMatrix();
  void FreeTextureMatrix();

  // The defaults without an image: the elements of a link-time array after the
  // first, which are then assigned from it.
  struct NoImage {};
  explicit TAR(NoImage);
};

}  // namespace VornGL

namespace VornGLInternal {

struct Property;

// The built-in black image ("fail" in a shape file of its own, in library memory).
const SHAPE* FailedShape();
void FreeFailedShape();

// Registered for "VornGL::TAR".
void* RuntimeAllocTARConstructor(const char* properties, VornGL::DynamicLoader* loader, int& count, bool& owned,
                                 const char* name);
void RuntimeAllocTARDestructor(void* array, int count);
// Ids 24 to 27; false when the property lacks its value.
bool HandleDefaultTARProp(VornGL::TAR& tar, const Property& property);

}  // namespace VornGLInternal
