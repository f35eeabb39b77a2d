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

enum : uint32_t { GB_FLAG_GLOBAL = 0x1, GB_FLAG_INSTANCING = 0x2, GB_FLAG_BASEMATERIAL = 0x4 };
enum : uint32_t { GBIND_FLAG_CROSSFADE = 0x1 };

// One groper a binding may show, found by its name's hash once it is attached.
struct cGroperState {
  char* mGroperName;
  cGroper* mGroper;
  uint32_t mNameHash;

  void Init();
  void DeInit();
  // The name and its hash; false without memory.
  bool SetGroperName(const char* name);
};

struct cGroperBinding {
  uint32_t mFlags;
  float mCrossFadeTime;
  char* mScubiVar;
  uint32_t mWord;
  uint32_t mStateCount;
  cGroperState* mStates;

  void Init();
  void DeInit();
  cGroperState* StateAdd();
  void StateRemove(cGroperState* state);
  void StateMoveUp(cGroperState* state);
  void StateMoveDown(cGroperState* state);
};

// A renderer's material set asked for on a bind group: the materials made for
// each binding's gropers, one word per texture of all passes.
struct cGroperMaterialSet {
  char* mName;
  int mWord0;
  uint32_t mWord1, mWord2;
  float mValue;
  uint32_t mBindingCount;  // entries of mMaterials
  uint32_t** mMaterials;   // per binding, null until made
  uint32_t* mMaterialCounts;
  cGroperMaterialSet* mNext;
};

struct cGroperBindGroup {
  char* mBaseTexture;
  char* mScubiNode;
  uint32_t mFlags;
  uint32_t mBindingCount;
  cGroperBinding* mBindings;
  cGroperMaterialSet* mMaterialSets;
  cGroperBindGroup* mNext;

  void Init();
  void DeInit();
  cGroperBinding* BindAdd();
  void BindRemove(cGroperBinding* binding);
  void BindMoveUp(cGroperBinding* binding);
  void BindMoveDown(cGroperBinding* binding);
  // Records a material set; its materials are made as gropers attach.
  cGroperMaterialSet* MaterialSetAdd(const char* name, int word0, uint32_t word1, uint32_t word2, float value);
};

// What turns passes into drawing: texture registration by name and one
// material per texture slot. Nothing in the game installs one.
class cGroperRenderer {
 public:
  virtual ~cGroperRenderer() = default;
  virtual void* TextureRegister(const char* name, const cGroperMaterialSettings& settings) = 0;
  virtual void MaterialCreate(void* texture, const cGroperMaterialSettings& settings, const char* setName, int word0,
                              uint32_t word1, uint32_t word2, uint32_t& out, float value) = 0;
};

class GROPERS {
 public:
  static Vorn::Allocator::ITaggedAllocator* mpAllocator;
  static cGroperRenderer* mpRenderer;
  static cGroper* mpGropers;
  static cGroperBindGroup* mpBindGroups;
  // A cleared groper with that many initialised passes; null without memory.
  static cGroper* GroperCreate(unsigned int passCount);
  // Detaches and frees it with its strings.
  static void GroperDestroy(cGroper* g);
  // Reads one GROPER section from pos and attaches it; null without one.
  // Disabled passes are dropped.
  static cGroper* GroperTextLoad(const char* text, unsigned int len, unsigned int& pos);
  // Lists it, loads its textures and gives it to the bind-group states that
  // name it, with materials for every material set asked for.
  static void GroperAttach(cGroper* g);
  static void GroperDetach(cGroper* g);
  static void GroperTexturesLoad(cGroper* g);
  // One material word per texture of all passes (count them with
  // GetTextureCount), made by the renderer; base slots take baseTexture.
  // Null without a renderer, textures or memory.
  static uint32_t* GroperMaterialsLoad(cGroper* g, const char* name, int word0, uint32_t word1, uint32_t word2,
                                       float value, void* baseTexture = nullptr);
  // A cleared bind group on the list; null without memory.
  static cGroperBindGroup* BindGroupCreate();
  static void BindGroupDestroy(cGroperBindGroup* b);
};

// Strings read from a text, given back to the module's allocator.
void GroperPassStringsFree(cGroperPass* p);
void GroperStringsFree(cGroper* g);
void GroperStateStringsFree(cGroperState* s);
void GroperBindingStringsFree(cGroperBinding* b);
void GroperBindGroupStringsFree(cGroperBindGroup* b);
