// The small objects through which the game steers an effect instance: a locator
// (the transform over time), a scaler (one value that picks or blends
// behaviours) and a trigger (on and off, and the timing of fades).
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

struct cParticleLocator {
  cMatrix mCurrent;
  cVector mVelocity;
  cQuat mRot[2];
  cVector mPos[2];
  cTime mTime[2];
  cTime mLastBridge;
  uint32_t mIndex;  // the slot the next update writes (the older sample)
  uint32_t mFlags;  // bit 0: no velocity yet
  void* mPointer;

  void Init();
  void Update(const cMatrix& m, const cTime& t);
  // The transform at t, blended linearly between the two samples.
  void BridgeUpdate(const cTime& t);
};

// A pool of fixed-size objects handed out by name (the name is not kept).
class cParticlePoolManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int blockSize, unsigned int count) {
    return mPool.Init(alloc, blockSize, count);
  }
  void AppDeInit() { mPool.DeInit(); }
  void UnRegister(void* p) { mPool.DeAlloc(p); }
  unsigned int InUse() const { return mPool.InUse(); }

 protected:
  cPyrelBlockAlloc mPool;
};

class cParticleLocatorManager : public cParticlePoolManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int count) {
    return cParticlePoolManager::AppInit(alloc, sizeof(cParticleLocator), count);
  }
  cParticleLocator* RegisterLocator(const char* name);

  cTime mBridgeTime;
  static cParticleLocatorManager mSingleton;
};

class cParticleScalerManager : public cParticlePoolManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int count) {
    return cParticlePoolManager::AppInit(alloc, sizeof(float), count);
  }
  // A scaler of value 1.0.
  float* RegisterScaler(const char* name);

  static cParticleScalerManager mSingleton;
};

struct cParticleTrigger {
  uint32_t mOn;
  cTime mLastOn;
  cTime mStart;  // the earliest switch-on since the trigger was last off
  cTime mLastOff;

  // 0 inactive, 1 fading in, 2 fully on, 3 fading out; fade is the strength and
  // time the time into the cycle, both in seconds.
  int GetStatus(const cTime& now, float fadeIn, float duration, float fadeOut, float pause, float loop,
                unsigned int infinite, float& fade, float& time) const;
};

class cParticleTriggerManager : public cParticlePoolManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int count) {
    return cParticlePoolManager::AppInit(alloc, sizeof(cParticleTrigger), count);
  }
  cParticleTrigger* RegisterTrigger(const char* name);

  static cParticleTriggerManager mSingleton;
};

// a − b × trunc(a / b); a when b is 0.
float qfmodf(float a, float b);
