/*
 * Forwards the library's public calls to the managers behind it, adding the start-up order, the
 * on/off flag and the choice between old and current texts. Init must come first, as it hands the
 * managers their allocator and pools and sets the flag that Update and Render obey. The game then
 * loads a definition, registers a locator, scaler and trigger, and creates instances from these.
 * Later updates write into those registered objects, whose pointers the instances hold, so no
 * instance has to be told.
 */
#include "effects/pyrelfx/pyrelfx.h"

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/particlesystem.h"
#include "effects/pyrelfx/particlestats.h"
#include "effects/pyrelfx/pyrelchunk.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelconvert.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelgeom.h"
#include "effects/pyrelfx/pyrellight.h"
#include "effects/pyrelfx/pyrelpostpro.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltextparser.h"

bool cPyrelFX::mEnabledFlag = false;

bool cPyrelFX::Init(Vorn::Allocator::ITaggedAllocator* alloc, iParticleRender* render, unsigned int maxEffects,
                    unsigned int maxParticles, unsigned int maxMatrices) {
  PyrelTrigInit();
  // Everything below gets the wrapped allocator, not the one passed in.
  Vorn::Allocator::ITaggedAllocator* wrapped = cParticleStatsManager::mSingleton.WrapAllocator(alloc);
  PyrelSmallAlloc::Init(wrapped, 65536, 4096);
  bool ok = cPyrelEffectManager::mSingleton.AppInit(wrapped, maxEffects);
  cPyrelTextParser::mAlloc = wrapped;
  cPyrelGeomSystem::AppInit(wrapped);
  cPyrelLightSystem::AppInit(wrapped);
  cPyrelPostProSystem::AppInit(wrapped);
  // The call stands before ok so that it runs even when the effect pool has already failed.
  // Particles and matrices are rounded up to blocks of 32: 1000 particles need 32 blocks, with
  // room for 1024.
  ok = cParticleSystem::AppInit(wrapped, maxEffects, (maxParticles + 31) / 32, (maxMatrices + 31) / 32) && ok;
  cParticleRender::mSingleton.AppInit(wrapped, render);
  cParticleStatsManager::Capacities caps;
  caps.emitters = maxEffects;
  caps.buckets = (maxParticles + 31) / 32;
  caps.matrixBlocks = (maxMatrices + 31) / 32;
  caps.instances = maxEffects;
  // Twice the number of effects, so 100 effects give a capacity of 200 for each of the three.
  caps.locators = caps.scalers = caps.triggers = 2 * maxEffects;
  caps.particles = maxParticles;
  cParticleStatsManager::mSingleton.GameInit(caps);
  mEnabledFlag = ok;
  return ok;
}

void cPyrelFX::DeInit() {
  cParticleSystem::AppDeInit();
  cPyrelGeomSystem::AppDeInit();
  cPyrelPostProSystem::AppDeInit();
  cPyrelEffectManager::mSingleton.AppDeInit();
  PyrelSmallAlloc::DeInit();
}

void cPyrelFX::Update(const cTime& t, unsigned int flags) {
  if (mEnabledFlag) cParticleRender::mSingleton.Update(t, flags);
}

// Particles are drawn first and post-processing last. The group range applies to the geometry,
// light and post-processing passes; the particle pass takes only the world.
void cPyrelFX::Render(const cTime& t, unsigned int world, unsigned int firstGroup, unsigned int lastGroup) {
  if (!mEnabledFlag) return;
  cParticleRender::mSingleton.Render(t, world);
  cPyrelGeomEffectManager::mSingleton.Render(t, firstGroup, lastGroup, world);
  cPyrelLightEffectManager::mSingleton.Render(t, firstGroup, lastGroup, world);
  cPyrelPostProEffectManager::mSingleton.Render(t, firstGroup, lastGroup, world);
}

cPyrelEffectInstance* cPyrelFX::EffectCreate(cPyrelEffectDefinition* def, cParticleLocator* locator, float* scaler,
                                             cParticleTrigger* trigger, unsigned int world) {
  return cPyrelEffectManager::mSingleton.EffectCreate(def, locator, scaler, trigger, world);
}

void cPyrelFX::EffectDestroy(cPyrelEffectInstance* instance) { cPyrelEffectManager::mSingleton.EffectDestroy(instance); }

// Only the number in the bindings changes; the instance stays in its lists and keeps its
// attachments.
void cPyrelFX::EffectSetWorldIndex(cPyrelEffectInstance* instance, unsigned int world) {
  if (instance) instance->mBindings.mWorld = world;
}

cPyrelEffectDefinition* cPyrelFX::TextLoad(const char* text, unsigned int len) {
  if (!text) return nullptr;
  // A text of version 2.5 is converted first, while one of exactly 3.0 goes straight to the
  // parser.
  if (cPyrelTextParser::GetVersion(text, len) < 3.0f) {
    char* converted = cPyrelConvert::TextConvert(text, len);
    if (!converted) return nullptr;
    // The converter returns no length, so it is counted up to the terminating zero.
    unsigned int n = 0;
    while (converted[n]) ++n;
    cPyrelEffectDefinition* def = cPyrelTextParser::TextLoad(converted, n);
    // The converted text lives only for the parse, so a definition must not keep pointers into it.
    cPyrelConvert::Free(converted);
    return def;
  }
  return cPyrelTextParser::TextLoad(text, len);
}

void cPyrelFX::UnLoad(cPyrelEffectDefinition* def) { cPyrelEffectManager::mSingleton.EffectDefinitionDestroy(def); }

cParticleLocator* cPyrelFX::LocatorRegister(const char* name) {
  return cParticleLocatorManager::mSingleton.RegisterLocator(name);
}
void cPyrelFX::LocatorUnRegister(cParticleLocator* l) { cParticleLocatorManager::mSingleton.UnRegister(l); }
void cPyrelFX::LocatorUpdate(cParticleLocator* l, const cMatrix& m, const cTime& t) {
  if (l) l->Update(m, t);
}

float* cPyrelFX::ScalerRegister(const char* name) { return cParticleScalerManager::mSingleton.RegisterScaler(name); }
void cPyrelFX::ScalerUnRegister(float* s) { cParticleScalerManager::mSingleton.UnRegister(s); }
// Writes through the pointer that ScalerRegister returned. Instances created with that pointer
// hold the same address, so they all see the new value.
void cPyrelFX::ScalerUpdate(float* s, float value, const cTime&) {
  if (s) *s = value;
}

cParticleTrigger* cPyrelFX::TriggerRegister(const char* name) {
  return cParticleTriggerManager::mSingleton.RegisterTrigger(name);
}
void cPyrelFX::TriggerUnRegister(cParticleTrigger* t) { cParticleTriggerManager::mSingleton.UnRegister(t); }
// Turns a level sent on each call into edge times. Called with on at times 1 and 2 and off at 3
// and 4, it leaves mStart 1, mLastOn 2 and mLastOff 3.
void cPyrelFX::TriggerUpdate(cParticleTrigger* t, unsigned int on, const cTime& time) {
  if (!t) return;
  if (on) {
    // A time before the stored start means the clock went back, so the start is taken again even
    // though the trigger never went off.
    if (!t->mOn || time.t < t->mStart.t) t->mStart = time;
    t->mLastOn = time;
  } else if (t->mOn) {
    t->mLastOff = time;
  }
  // Stored last, because the branches above compare against the previous state.
  t->mOn = on;
}
