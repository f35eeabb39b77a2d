// Effect definitions (one named effect made of up to five parts) and the live
// instances of them, each tied to the game through its bindings: a locator, a
// scaler and a trigger that the game moves.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelalloc.h"

struct cPyrelParticleEffect;
struct cPyrelForceEffect;
struct cPyrelBindings;
struct cParticleLocator;
struct cParticleTrigger;

struct cPyrelEffectDefinition {
  uint32_t mNameHash;
  cPyrelParticleEffect* mParticles;
  void* mPostPro;
  void* mGeom;
  cPyrelForceEffect* mForces;
  void* mLight;
  cPyrelBindings* mBindings;  // of every instance, newest first
  uint32_t mWord;

  void Init(const char* name);
  // Detaches and destroys every part.
  void DeInit();
  // The particle part's longest duration; negative means unbounded.
  float GetDurationMax() const;
};

struct cPyrelBindings {
  uint32_t mWord;
  uint32_t mWorld;  // 0 draws in the current render pass
  void* mOwned;     // filled by the particle system, freed at DeInit
  cParticleLocator* mLocator;
  float* mScaler;
  cParticleTrigger* mTrigger;
  uint32_t mSeed;
  cPyrelBindings* mNext;  // of the same definition

  void Init();
  void DeInit();
};

struct cPyrelEffectInstance {
  cPyrelEffectDefinition* mDefinition;
  cPyrelBindings mBindings;
  cPyrelEffectInstance* mNext;
};

class cPyrelEffectManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int max);
  void AppDeInit();
  cPyrelEffectDefinition* EffectDefinitionCreate(const char* name);
  void EffectDefinitionDestroy(cPyrelEffectDefinition* def);
  // Null unless all four are given and an instance block is free.
  cPyrelEffectInstance* EffectCreate(cPyrelEffectDefinition* def, cParticleLocator* locator, float* scaler,
                                     cParticleTrigger* trigger, unsigned int world);
  void EffectDestroy(cPyrelEffectInstance* inst);
  void EffectDefinitionStop(cPyrelEffectDefinition* def);
  void EffectDefinitionStart(cPyrelEffectDefinition* def);

  unsigned int mDefinitionCount = 0;
  unsigned int mInstanceCount = 0;
  cPyrelEffectInstance* mInstances = nullptr;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  cPyrelBlockAlloc mPool;
  static cPyrelEffectManager mSingleton;
};
