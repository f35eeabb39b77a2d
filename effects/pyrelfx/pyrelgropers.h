// Material passes: named multi-pass materials (gropers) whose passes hold up
// to eight textures, render settings, colour and alpha animation and animated
// texture-coordinate transforms, and the list editing the chunk editor uses.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct cParticleWaveForm;

enum : uint32_t {
  GP_FLAG_DISABLED = 0x1, GP_FLAG_ANIM_PINGPONG = 0x2, GP_FLAG_INFINITE = 0x4, GP_FLAG_INTERFRAMEBLEND = 0x8,
  GP_FLAG_LOOPING = 0x10, GP_FLAG_FOG = 0x20,
};
enum : uint32_t {
  GM_FLAG_ALPHATESTENABLE = 0x1, GM_FLAG_ALPHAWRITEDISABLE = 0x2, GM_FLAG_BIND = 0x4, GM_FLAG_LAYERGROUP = 0x8,
  GM_FLAG_RGBWRITEDISABLE = 0x10, GM_FLAG_VERTEXMOD = 0x20, GM_FLAG_WRAPU = 0x40, GM_FLAG_WRAPV = 0x80,
  GM_FLAG_ZWRITE = 0x100,
};

struct cGroperMaterialSettings {
  uint32_t mFlags = GM_FLAG_ZWRITE;
  int32_t mLayer = 0;
  float mMipMapBias = 0;
  uint32_t mSurface = 0;
  int32_t mZBias = 0;
  char* mRenderRegionName = nullptr;
  char* mLayerGroupName = nullptr;
  uint16_t mBlendMode = 1;
  uint16_t mPad = 0;
  uint16_t mBindWidth = 256, mBindHeight = 256;
  uint8_t mTextureMode = 4;
  uint8_t mAlphaTestMode = 1;
  uint8_t mAlphaTestValue = 0;
  uint8_t mZTestMode = 2;
};

struct cGroperUV {
  cParticleWaveForm* mWaveForm;
  cMatrix mMatrix;
  float mBaseU, mBaseV, mSpeedU, mSpeedV, mQuantiseU, mQuantiseV;
  uint32_t mType;

  void Init();
  void DeInit() { WaveFormRemove(); }
  cParticleWaveForm* WaveFormAdd();
  void WaveFormRemove();
};

struct cGroperPass {
  static constexpr int kTextures = 8, kWaveForms = 4;
  float mBaseColour[4], mColourRange[4];
  char* mTextureNames[kTextures];
  void* mTextures[kTextures];
  uint32_t mFlags, mBaseTextureFlags;
  float mDuration, mFadeInTime, mFadeOutTime, mLoopTime, mPauseTime, mAnimSpeed;
  cParticleWaveForm* mWaveForms[kWaveForms];  // alpha, alpha test, mipmap bias, RGB
  cGroperUV* mUVs;
  cColour8 mRGBA0, mRGBA1;
  uint16_t mCullType;
  uint8_t mTextureCount, mUVCount;
  uint8_t mRGBGrope, mAlphaGrope, mMipMapBiasGrope, mAlphaTestGrope;
  cGroperMaterialSettings mSettings;

  void Init();
  void DeInit();
  // Base colour and range from RGBA0 and RGBA1, lowest-order byte first.
  void Build();
  cGroperUV* UVsAlloc(unsigned int count);
  cParticleWaveForm* WaveFormAdd(unsigned int slot);
  void WaveFormRemove(unsigned int slot);
  cGroperUV* UVAdd();
  void UVRemove(cGroperUV* uv);
  void UVMoveUp(cGroperUV* uv);
  void UVMoveDown(cGroperUV* uv);
};

struct cGroper {
  char* mName;
  uint32_t mNameHash;
  uint32_t mPassCount;
  cGroperPass* mPasses;
  cGroper* mNext;

  unsigned int GetTextureCount() const;
  cGroperPass* PassAdd();
  void PassRemove(cGroperPass* pass);
  void PassMoveUp(cGroperPass* pass);
  void PassMoveDown(cGroperPass* pass);
};

class GROPERS {
 public:
  static Vorn::Allocator::ITaggedAllocator* mpAllocator;
  static cGroper* mpGropers;
  // A cleared groper with that many initialised passes; null without memory.
  static cGroper* GroperCreate(unsigned int passCount);
  // Detaches and frees it with its strings.
  static void GroperDestroy(cGroper* g);
  // Reads one GROPER section from pos and attaches it; null without one.
  // Disabled passes are dropped.
  static cGroper* GroperTextLoad(const char* text, unsigned int len, unsigned int& pos);
  static void GroperAttach(cGroper* g);
  static void GroperDetach(cGroper* g);
};

// Strings read from a text, given back to the module's allocator.
void GroperPassStringsFree(cGroperPass* p);
void GroperStringsFree(cGroper* g);
