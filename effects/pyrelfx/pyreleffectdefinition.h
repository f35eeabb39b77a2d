// Effect definitions: one named effect made of up to five parts.
//
// Minimal form of the effect manager: definitions only. Instances, bindings and
// the facade that drives them arrive with the particle runtime; until then the
// geometry, light and post-processing parts stay empty.
#pragma once

#include <cstdint>

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct cPyrelParticleEffect;
struct cPyrelForceEffect;
struct cPyrelBindings;

struct cPyrelEffectDefinition {
  uint32_t mNameHash;
  cPyrelParticleEffect* mParticles;
  void* mPostPro;
  void* mGeom;
  cPyrelForceEffect* mForces;
  void* mLight;
  cPyrelBindings* mBindings;
  uint32_t mWord;

  void Init(const char* name);
  // Detaches and destroys every part.
  void DeInit();
  // The particle part's longest duration; negative means unbounded.
  float GetDurationMax() const;
};

class cPyrelEffectManager {
 public:
  void AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
    mAlloc = alloc;
    mDefinitionCount = 0;
  }
  cPyrelEffectDefinition* EffectDefinitionCreate(const char* name);
  void EffectDefinitionDestroy(cPyrelEffectDefinition* def);

  unsigned int mDefinitionCount = 0;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  static cPyrelEffectManager mSingleton;
};
