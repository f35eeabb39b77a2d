/*
 * Creates and destroys effect definitions and their live instances, and keeps the particle, light,
 * geometry, post-processing and force managers in step with both. An instance sits in two lists at
 * once: the manager's list of instances, and through its embedded bindings the definition's own
 * list. Creation links both and attaches the bindings to the particle and light parts; destruction
 * undoes this while the definition is still there to be read. The manager must have its allocator
 * and pool from AppInit before anything is created.
 */
#include "effects/pyrelfx/pyreleffectdefinition.h"

#include <cstring>
#include <new>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelgeom.h"
#include "effects/pyrelfx/pyrellight.h"
#include "effects/pyrelfx/pyrelpostpro.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelEffectManager cPyrelEffectManager::mSingleton;

// Zeroing leaves every part pointer null, which is how DeInit knows a part was never loaded.
void cPyrelEffectDefinition::Init(const char* name) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mNameHash = ELFHASH::BuildHash(name);
}

// Each manager that keeps track of definitions drops this one before its part is destroyed, since
// removal still reads the part through the definition. Nulling each pointer afterwards makes a
// second call harmless.
void cPyrelEffectDefinition::DeInit() {
  if (mParticles) {
    cPyrelParticleEffectManager::mSingleton.DefinitionRemove(this);
    cPyrelParticleEffectManager::mSingleton.EffectDestroy(mParticles);
    mParticles = nullptr;
  }
  if (mGeom) {
    cPyrelGeomEffectManager::mSingleton.DefinitionRemove(this);
    cPyrelGeomEffectManager::mSingleton.EffectDestroy(static_cast<cPyrelGeomEffect*>(mGeom));
    mGeom = nullptr;
  }
  if (mPostPro) {
    cPyrelPostProEffectManager::mSingleton.DefinitionRemove(this);
    cPyrelPostProEffectManager::mSingleton.EffectDestroy(static_cast<cPyrelPostProEffect*>(mPostPro));
    mPostPro = nullptr;
  }
  if (mLight) {
    cPyrelLightEffectManager::mSingleton.EffectDestroy(static_cast<cPyrelLightEffect*>(mLight));
    mLight = nullptr;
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

// Clears the whole struct, so locator, scaler, trigger and world have to be set after this call.
// The shared base seed moves on by 42 each time, giving successive instances different seeds: from
// a base of 100 they get 142, then 184.
void cPyrelBindings::Init() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  cParticleRandomSeed::mBaseSeed += 42;
  mSeed = cParticleRandomSeed::mBaseSeed;
}

void cPyrelBindings::DeInit() {
  if (mOwned) {
    Vorn::Allocator::ITaggedAllocator* a = cPyrelEffectManager::mSingleton.mAlloc;
    if (a) a->Free(mOwned, 0);
  }
  mOwned = nullptr;
  mWord = 0;
}

bool cPyrelEffectManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int max) {
  mAlloc = alloc;
  mDefinitionCount = mInstanceCount = 0;
  mInstances = nullptr;
  return mPool.Init(alloc, sizeof(cPyrelEffectInstance), max);
}

void cPyrelEffectManager::AppDeInit() {
  mPool.DeInit();
  mInstances = nullptr;
  mInstanceCount = 0;
}

cPyrelEffectDefinition* cPyrelEffectManager::EffectDefinitionCreate(const char* name) {
  auto* def = static_cast<cPyrelEffectDefinition*>(
      PyrelTaggedAlloc(mAlloc, sizeof(cPyrelEffectDefinition), "Pyrel::EffectDefinition::"));
  if (!def) return nullptr;
  ++mDefinitionCount;
  def->Init(name);
  return def;
}

// The definition goes last because EffectDestroy reads the instance's definition and its parts.
void cPyrelEffectManager::EffectDefinitionDestroy(cPyrelEffectDefinition* def) {
  if (!def) return;
  // Instances must not outlive their definition; any left are ended first.
  for (cPyrelEffectInstance* i = mInstances; i;) {
    // Read before the instance is destroyed, as its block then returns to the pool.
    cPyrelEffectInstance* next = i->mNext;
    if (i->mDefinition == def) EffectDestroy(i);
    i = next;
  }
  def->DeInit();
  mAlloc->Free(def, 0);
  --mDefinitionCount;
}

cPyrelEffectInstance* cPyrelEffectManager::EffectCreate(cPyrelEffectDefinition* def, cParticleLocator* locator,
                                                        float* scaler, cParticleTrigger* trigger,
                                                        unsigned int world) {
  // Tested before a block is taken, so a refused call has nothing to give back.
  if (!def || !locator || !scaler || !trigger) return nullptr;
  void* mem = mPool.Alloc();
  if (!mem) return nullptr;
  ++mInstanceCount;
  auto* inst = new (mem) cPyrelEffectInstance();
  inst->mBindings.Init();
  inst->mBindings.mLocator = locator;
  inst->mBindings.mScaler = scaler;
  inst->mBindings.mTrigger = trigger;
  inst->mBindings.mWorld = world;
  inst->mDefinition = def;
  if (def->mParticles) cPyrelParticleEffectManager::mSingleton.BindingsAttach(def->mParticles, &inst->mBindings);
  cPyrelLightEffectManager::mSingleton.BindingsAttach(static_cast<cPyrelLightEffect*>(def->mLight), &inst->mBindings);
  // The definition now points into the instance's own block, so an instance must stay at its
  // address until EffectDestroy unlinks it.
  inst->mBindings.mNext = def->mBindings;
  def->mBindings = &inst->mBindings;
  inst->mNext = mInstances;
  mInstances = inst;
  return inst;
}

void cPyrelEffectManager::EffectDestroy(cPyrelEffectInstance* inst) {
  if (!inst) return;
  cPyrelEffectDefinition* def = inst->mDefinition;
  cPyrelLightEffectManager::mSingleton.BindingsRemove(static_cast<cPyrelLightEffect*>(def->mLight), &inst->mBindings);
  inst->mBindings.DeInit();
  // Remembered before unlinking as the first choice of heir to the shared emitter. The oldest
  // instance has no next, so the definition's newest remaining one is used, or null when none is
  // left.
  cPyrelBindings* next = inst->mBindings.mNext;
  for (cPyrelBindings** link = &def->mBindings; *link; link = &(*link)->mNext)
    if (*link == &inst->mBindings) {
      *link = inst->mBindings.mNext;
      break;
    }
  // A shared emitter passes to the next instance of the definition.
  if (def->mParticles)
    cPyrelParticleEffectManager::mSingleton.BindingsRemove(def->mParticles, &inst->mBindings,
                                                           next ? next : def->mBindings);
  for (cPyrelEffectInstance** link = &mInstances; *link; link = &(*link)->mNext)
    if (*link == inst) {
      *link = inst->mNext;
      break;
    }
  mPool.DeAlloc(inst);
  --mInstanceCount;
}

// Passing null as the heir means no other instance takes over the emitter. The instances stay in
// the definition's list, which is what lets EffectDefinitionStart find and attach them again.
void cPyrelEffectManager::EffectDefinitionStop(cPyrelEffectDefinition* def) {
  if (!def || !def->mParticles) return;
  for (cPyrelBindings* b = def->mBindings; b; b = b->mNext)
    cPyrelParticleEffectManager::mSingleton.BindingsRemove(def->mParticles, b, nullptr);
}

void cPyrelEffectManager::EffectDefinitionStart(cPyrelEffectDefinition* def) {
  if (!def || !def->mParticles) return;
  for (cPyrelBindings* b = def->mBindings; b; b = b->mNext)
    cPyrelParticleEffectManager::mSingleton.BindingsAttach(def->mParticles, b);
}
