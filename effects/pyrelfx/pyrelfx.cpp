// Minimal form: see the header.
#include "effects/pyrelfx/pyrelfx.h"

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlestats.h"
#include "effects/pyrelfx/pyrelchunk.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelconvert.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltextparser.h"

bool cPyrelFX::mEnabledFlag = false;

bool cPyrelFX::Init(Vorn::Allocator::ITaggedAllocator* alloc, iParticleRender*, unsigned int maxEffects,
                    unsigned int maxParticles, unsigned int maxMatrices) {
  PyrelTrigInit();
  Vorn::Allocator::ITaggedAllocator* wrapped = cParticleStatsManager::mSingleton.WrapAllocator(alloc);
  PyrelSmallAlloc::Init(wrapped, 65536, 4096);
  cPyrelEffectManager::mSingleton.AppInit(wrapped);
  cPyrelTextParser::mAlloc = wrapped;
  cParticleStatsManager::mSingleton.mEnabled = 0;
  bool ok = cParticleLocatorManager::mSingleton.AppInit(wrapped, 2 * maxEffects);
  ok = cParticleScalerManager::mSingleton.AppInit(wrapped, 2 * maxEffects) && ok;
  ok = cParticleTriggerManager::mSingleton.AppInit(wrapped, 2 * maxEffects) && ok;
  ok = cPyrelParticleEffectManager::mSingleton.AppInit(wrapped, 2 * maxEffects) && ok;
  cParticleWaveFormTable::mSingleton.BuildAll();
  cPyrelConvert::mAlloc = wrapped;
  cPyrelForceManager::mSingleton.AppInit(wrapped);
  cPyrelParticleParser::mAlloc = wrapped;
  cPyrelParticleParser::mAlphaReScale = 1.0f;
  cPyrelParticleParser::mRGBReScale = 1.0f;
  cParticleStatsManager::Capacities caps;
  caps.emitters = maxEffects;
  caps.buckets = (maxParticles + 31) / 32;
  caps.matrixBlocks = (maxMatrices + 31) / 32;
  caps.instances = maxEffects;
  caps.locators = caps.scalers = caps.triggers = 2 * maxEffects;
  caps.particles = maxParticles;
  cParticleStatsManager::mSingleton.GameInit(caps);
  mEnabledFlag = ok;
  return ok;
}

void cPyrelFX::DeInit() {
  cPyrelChunkManager::AppDeInit();
  cPyrelParticleEffectManager::mSingleton.AppDeInit();
  cParticleLocatorManager::mSingleton.AppDeInit();
  cParticleScalerManager::mSingleton.AppDeInit();
  cParticleTriggerManager::mSingleton.AppDeInit();
  PyrelSmallAlloc::DeInit();
}

cPyrelEffectDefinition* cPyrelFX::TextLoad(const char* text, unsigned int len) {
  if (!text) return nullptr;
  if (cPyrelTextParser::GetVersion(text, len) < 3.0f) {
    char* converted = cPyrelConvert::TextConvert(text, len);
    if (!converted) return nullptr;
    unsigned int n = 0;
    while (converted[n]) ++n;
    cPyrelEffectDefinition* def = cPyrelTextParser::TextLoad(converted, n);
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
void cPyrelFX::ScalerUpdate(float* s, float value, const cTime&) {
  if (s) *s = value;
}

cParticleTrigger* cPyrelFX::TriggerRegister(const char* name) {
  return cParticleTriggerManager::mSingleton.RegisterTrigger(name);
}
void cPyrelFX::TriggerUnRegister(cParticleTrigger* t) { cParticleTriggerManager::mSingleton.UnRegister(t); }
void cPyrelFX::TriggerUpdate(cParticleTrigger* t, unsigned int on, const cTime& time) {
  if (!t) return;
  if (on) {
    if (!t->mOn || time.t < t->mStart.t) t->mStart = time;
    t->mLastOn = time;
  } else if (t->mOn) {
    t->mLastOff = time;
  }
  t->mOn = on;
}
