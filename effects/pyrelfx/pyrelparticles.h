// The particle part of an effect: an ordered list of descriptors, its manager,
// and the parser of the PYREL_PARTICLES section with its key vocabulary.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelalloc.h"

struct cParticleDescriptor;
struct cPyrelEffectDefinition;
struct cPyrelBindings;
class cPyrelTokenTable;
class cKeyStringTable;

struct cPyrelParticleEffect {
  uint32_t mNameHash;
  uint32_t mWord1, mWord2;
  cParticleDescriptor* mFirst;  // top-level descriptors in file order
  cPyrelParticleEffect* mNext;

  void Init(const char* name);
  void DeInit();
  cParticleDescriptor* DescriptorAdd();
  void DescriptorRemove(cParticleDescriptor* d);
  void DescriptorMoveUp(cParticleDescriptor* d);
  void DescriptorMoveDown(cParticleDescriptor* d);
  // Negative (unbounded) as soon as one descriptor is.
  float GetDurationMax() const;
};

class cPyrelParticleEffectManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int max);
  void AppDeInit();
  cPyrelParticleEffect* EffectCreate(const char* name);
  void EffectDestroy(cPyrelParticleEffect* pe);
  void DefinitionAttach(cPyrelEffectDefinition* def);
  void DefinitionRemove(cPyrelEffectDefinition* def);
  // One emitter per enabled top-level descriptor for the instance's bindings.
  void BindingsAttach(cPyrelParticleEffect* pe, cPyrelBindings* b);
  void BindingsRemove(cPyrelParticleEffect* pe, cPyrelBindings* b, cPyrelBindings* next);

  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  cPyrelBlockAlloc mPool;
  cPyrelParticleEffect* mList = nullptr;  // newest first
  static cPyrelParticleEffectManager mSingleton;
};

// Top-level descriptors created minus those removed.
extern int gPyrelParticleEffectDesCount;

class cPyrelParticleParser {
 public:
  // One particle section whose head was just read.
  static cPyrelParticleEffect* TextLoad(const char* text, unsigned int len, unsigned int& pos, const char* name);
  static void DescriptorTextLoad(cParticleDescriptor* d, const char* text, unsigned int len, unsigned int& pos,
                                 unsigned int order);
  // Removes disabled children, depth first.
  static void DescriptorRemoveDisabled(cParticleDescriptor* d);

  static Vorn::Allocator::ITaggedAllocator* mAlloc;
  static float mAlphaReScale;
  static float mRGBReScale;
};

// The key tables of the particle sections.
const cPyrelTokenTable& PyrelParticleDescriptorTokens();
const cPyrelTokenTable& PyrelParticleBehaviourTokens();
const cPyrelTokenTable& PyrelParticleMaterialTokens();
const cPyrelTokenTable& PyrelParticleWaveTokens();
const cKeyStringTable& PyrelParticleSectionTable();  // null, DESCRIPTOR, BEHAVIOUR, MATERIAL, WAVEFORM
const cKeyStringTable& PyrelParticleBehWaveTable();  // WAVEFORM_ALPHA ... WAVEFORM_Z
// COPYRGB ... SRCADDDEST, value = position; post-processing tints use it too.
const cKeyStringTable& PyrelBlendModeTable();
