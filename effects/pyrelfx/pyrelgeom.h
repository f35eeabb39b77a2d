// Geometry parts of effects: simple shapes (cube, cylinder, quad, sphere,
// spline) placed, scaled and turned along trajectories and faded by the
// instance's trigger. Shapes are read, timed and evaluated; their render
// hooks draw nothing on this platform.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
class cPyrelTokenTable;
struct cParticleMaterial;
struct cPyrelBindings;
struct cPyrelEffectDefinition;
struct cPyrelGeomDescriptor;

// Motion of one quantity, used alike for position, scale and rotation: a start value, a velocity
// and an acceleration, each with its variance, and a wave for each axis that multiplies their sum.
struct cPyrelTrajectory {
  cVector mBase, mVariance, mVelBase, mVelVariance, mAccBase, mAccVariance;
  cParticleWaveForm mWave[3];  // x, y, z

  void Init();
  void Update(cParticleRandomSeed& seed, float t, cVector& out) const;
};

// What Update works out for one binding and Render passes to the behaviour. It holds usable values
// only after Update has returned a phase other than 0.
struct sPyrelGeomDesTransform {
  cVector position, rotation, scale;
  // The time reported by the trigger, at which the trajectories were evaluated.
  float time = 0;
};

// Base for the values of one shape. A plugin makes and frees it, and mNext links it into a
// descriptor's list, so it can be in only one list at a time.
class cPyrelGeomBehaviour {
 public:
  virtual void Init() {}
  virtual void DeInit() {}
  virtual void Lerp(const cPyrelGeomBehaviour& a, const cPyrelGeomBehaviour& b, float t);
  virtual unsigned int GetSize() const = 0;
  // Empty here: nothing draws shapes on this platform.
  virtual void Render(const cPyrelGeomDescriptor*, sPyrelGeomDesTransform*, cPyrelBindings*) {}
  virtual const cPyrelTokenTable& GetpTokenTable() const = 0;
  virtual ~cPyrelGeomBehaviour() = default;
  // The keyed members, laid out as the token table's offsets say.
  virtual void* Params() = 0;
  // Casts const away to reach the virtual version, so an override must only return an address and
  // change nothing.
  const void* Params() const { return const_cast<cPyrelGeomBehaviour*>(this)->Params(); }

  cPyrelGeomBehaviour* mNext = nullptr;
};

// Base for a shape kind. Registration calls AppInit, which supplies mAlloc; without it
// BehaviourDestroy runs the destructor but frees no memory.
class cPyrelGeomPlugin {
 public:
  virtual void AppInit(Vorn::Allocator::ITaggedAllocator* alloc) { mAlloc = alloc; }
  virtual void AppDeInit() {}
  virtual const cPyrelTokenTable& GetpTokenTable() const = 0;
  virtual const char* GetpName() const = 0;
  virtual unsigned int GetBehaviourSize() const = 0;
  virtual cPyrelGeomBehaviour* BehaviourCreate() = 0;
  virtual void BehaviourDestroy(cPyrelGeomBehaviour* b);
  virtual ~cPyrelGeomPlugin() = default;

  cPyrelGeomPlugin* mNext = nullptr;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
};

extern cPyrelGeomPlugin& gPyrelGeomPluginCube;
extern cPyrelGeomPlugin& gPyrelGeomPluginCylinder;
extern cPyrelGeomPlugin& gPyrelGeomPluginQuad;
extern cPyrelGeomPlugin& gPyrelGeomPluginSphere;
extern cPyrelGeomPlugin& gPyrelGeomPluginSpline;

// Each flag is a single bit of mFlags and also the mask of its FLAG_ key, so a new flag needs a
// free bit and a row in DescriptorKeys.
enum : uint32_t {
  PG_FLAG_INFINITE = 0x1, PG_FLAG_REPEAT = 0x2, PG_FLAG_TRAJ_POS = 0x4, PG_FLAG_TRAJ_SCALE = 0x8,
  PG_FLAG_TRAJ_ROT = 0x10, PG_FLAG_PIVOT = 0x20, PG_FLAG_AXIS = 0x40, PG_FLAG_DOTPROD = 0x80,
  PG_FLAG_CAMFACE = 0x100, PG_FLAG_DISABLED = 0x200, PG_FLAG_LIT = 0x400,
};

// One shape of an effect with its motion, timing, material and behaviours. The plain members have
// no initialisers, so Init must run before use, and DeInit before the memory is freed.
struct cPyrelGeomDescriptor {
  cPyrelTrajectory mPos, mScale, mRot;
  cVector mPivot, mAxis;
  uint32_t mWord;
  float mDotProdBase, mDotProdAdd, mDotProdMax, mDotProdMin, mDotProdMul;
  float mDuration, mCleared, mFadeInTime, mFadeOutTime;
  uint32_t mFrameLerpMode;
  uint32_t mFlags;
  float mLoopTime, mPauseTime;
  uint32_t mRenderGroup;
  int32_t mPriority;
  // Owned, and null until MaterialAdd succeeds.
  cParticleMaterial* mMaterial;
  // Points into the mBehaviours list and owns nothing.
  cPyrelGeomBehaviour* mCurrent;
  cPyrelGeomBehaviour* mBehaviours;
  // Owned but not linked into mBehaviours, so DeInit frees it separately.
  cPyrelGeomBehaviour* mOwn;
  // Not owned, but needed until DeInit, which returns the behaviours to it.
  cPyrelGeomPlugin* mPlugin;
  cPyrelEffectDefinition* mDefinition;
  // Links the descriptors of one effect. mGroupNext links those of one render group, so a
  // descriptor can be in both lists at once.
  cPyrelGeomDescriptor* mNext;
  cPyrelGeomDescriptor* mGroupNext;

  void Init(cPyrelGeomPlugin* p);
  void DeInit();
  cPyrelGeomBehaviour* BehaviourAdd();
  void BehaviourRemove(cPyrelGeomBehaviour* b);
  cParticleMaterial* MaterialAdd();
  void MaterialRemove();
  float GetDurationMax() const;
  int IsActive(const cTime& now, cPyrelBindings* b, float& fade, float& time) const;
  int Update(const cTime& now, cPyrelBindings& b, sPyrelGeomDesTransform* out);
};

// Owns the descriptors that start at mFirst. The calls that add or remove them are also given
// mDescriptorCount, so the list should not be edited by hand.
struct cPyrelGeomEffect {
  uint32_t mNameHash;
  uint32_t mWord;
  uint32_t mDescriptorCount;
  uint32_t mRenderGroup;
  cPyrelGeomDescriptor* mFirst;
  cPyrelGeomEffect* mNext;

  void Init(const char* name);
  void DeInit();
  // Null when the kind is not registered or memory is short.
  cPyrelGeomDescriptor* DescriptorAdd(const char* pluginName);
  void DescriptorRemove(cPyrelGeomDescriptor* d);
  float GetDurationMax() const;
};

// Keeps the list of effects and the heads of the render groups. The groups only borrow
// descriptors, which still belong to their effects.
class cPyrelGeomEffectManager {
 public:
  static constexpr unsigned int kGroups = 64;
  void AppInit(Vorn::Allocator::ITaggedAllocator* alloc);
  cPyrelGeomEffect* EffectCreate(const char* name);
  void EffectDestroy(cPyrelGeomEffect* e);
  void DefinitionAttach(cPyrelEffectDefinition* def);
  void DefinitionRemove(cPyrelEffectDefinition* def);
  // The number of shapes handed to their render hooks.
  unsigned int Render(const cTime& now, unsigned int firstGroup, unsigned int lastGroup, unsigned int world);

  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  cPyrelGeomEffect* mEffects = nullptr;
  cPyrelGeomDescriptor* mGroups[kGroups] = {};
  static cPyrelGeomEffectManager mSingleton;
};

// The list is threaded through the plugins themselves, so registering allocates nothing and the
// manager owns none of them.
class cPyrelGeomPluginManager {
 public:
  void PluginRegister(cPyrelGeomPlugin* p);
  void PluginUnRegister(cPyrelGeomPlugin* p);
  cPyrelGeomPlugin* GetpPlugin(const char* name) const;

  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  unsigned int mCount = 0;
  cPyrelGeomPlugin* mPlugins = nullptr;
  static cPyrelGeomPluginManager mSingleton;
};

// AppInit must come before effects are made or loaded, because both the allocator and the plugins
// come from it.
class cPyrelGeomSystem {
 public:
  static void AppInit(Vorn::Allocator::ITaggedAllocator* alloc);
  static void AppDeInit();
  static Vorn::Allocator::ITaggedAllocator* mAlloc;
};

class cPyrelGeomParser {
 public:
  // On entry pos is where reading starts, and on return where it stopped. The result is null when
  // the effect could not be made.
  static cPyrelGeomEffect* TextLoad(const char* text, unsigned int len, unsigned int& pos, const char* name);
};

const cPyrelTokenTable& PyrelGeomDescriptorTokens();
