// Minimal form: see the header.
#include "effects/pyrelfx/pyreleffectdefinition.h"

#include <cstring>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelEffectManager cPyrelEffectManager::mSingleton;

void cPyrelEffectDefinition::Init(const char* name) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mNameHash = ELFHASH::BuildHash(name);
}

void cPyrelEffectDefinition::DeInit() {
  if (mParticles) {
    cPyrelParticleEffectManager::mSingleton.DefinitionRemove(this);
    cPyrelParticleEffectManager::mSingleton.EffectDestroy(mParticles);
    mParticles = nullptr;
  }
  if (mForces) {
    cPyrelForceManager::mSingleton.DefinitionRemove(this);
    cPyrelForceManager::mSingleton.EffectDestroy(mForces);
    mForces = nullptr;
  }
}

float cPyrelEffectDefinition::GetDurationMax() const {
  return mParticles ? mParticles->GetDurationMax() : 0.0f;
}

cPyrelEffectDefinition* cPyrelEffectManager::EffectDefinitionCreate(const char* name) {
  auto* def = static_cast<cPyrelEffectDefinition*>(
      PyrelTaggedAlloc(mAlloc, sizeof(cPyrelEffectDefinition), "Pyrel::EffectDefinition::"));
  if (!def) return nullptr;
  ++mDefinitionCount;
  def->Init(name);
  return def;
}

void cPyrelEffectManager::EffectDefinitionDestroy(cPyrelEffectDefinition* def) {
  if (!def) return;
  def->DeInit();
  mAlloc->Free(def, 0);
  --mDefinitionCount;
}
