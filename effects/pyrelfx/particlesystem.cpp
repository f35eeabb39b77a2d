/*
 * Sets up and tears down the pools and managers of the particle runtime. AppInit attempts every
 * pool even after one fails, so a false result can leave others initialised.
 */
#include "effects/pyrelfx/particlesystem.h"

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlestats.h"
#include "effects/pyrelfx/pyrelchunk.h"
#include "effects/pyrelfx/pyrelconvert.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelparticles.h"

bool cParticleSystem::AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int maxEffects,
                              unsigned int bucketCount, unsigned int matrixBlockCount) {
  bool ok = cParticleBucketManager::Singleton.AppInit(alloc, bucketCount, matrixBlockCount);
  // The call stands left of && so that it runs even when ok is already false; swapped, a failure
  // would skip it.
  ok = cParticleEmitterManager::mSingleton.AppInit(alloc, maxEffects) && ok;
  // A limit of 100 effects gives 100 emitters but 200 each of locators, scalers and triggers.
  ok = cParticleLocatorManager::mSingleton.AppInit(alloc, 2 * maxEffects) && ok;
  ok = cParticleScalerManager::mSingleton.AppInit(alloc, 2 * maxEffects) && ok;
  cParticleStatsManager::mSingleton.Reset();
  cParticleStatsManager::mSingleton.mEnabled = 0;
  ok = cParticleTriggerManager::mSingleton.AppInit(alloc, 2 * maxEffects) && ok;
  cParticleWaveFormTable::mSingleton.BuildAll();
  cPyrelConvert::mAlloc = alloc;
  cPyrelForceManager::mSingleton.AppInit(alloc);
  // Twice the effect limit: the particle part of every loaded definition.
  ok = cPyrelParticleEffectManager::mSingleton.AppInit(alloc, 2 * maxEffects) && ok;
  cPyrelParticleParser::mAlloc = alloc;
  cPyrelParticleParser::mAlphaReScale = 1.0f;
  cPyrelParticleParser::mRGBReScale = 1.0f;
  return ok;
}

void cParticleSystem::AppDeInit() {
  // Emitters go before buckets because they hold chains of buckets that their teardown may still
  // touch.
  cParticleEmitterManager::mSingleton.AppDeInit();
  cParticleBucketManager::Singleton.AppDeInit();
  cParticleLocatorManager::mSingleton.AppDeInit();
  cParticleScalerManager::mSingleton.AppDeInit();
  cParticleTriggerManager::mSingleton.AppDeInit();
  cPyrelChunkManager::AppDeInit();
  cPyrelParticleEffectManager::mSingleton.AppDeInit();
}
