// The particle runtime: fixed pools of emitters and of 32-slot particle
// buckets. A particle is stored only as its birth time (and, for dynamically
// placed emitters, the emitter's transform or position at birth); everything
// else is evaluated from its own seed and age whenever it is needed.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

struct cParticleDescriptor;
struct cPyrelBindings;
class cParticleEmitter;

// One evaluated particle, as the renderer gets it.
struct sParticle {
  cVector position;
  cVector second;  // TILT: 0.05 s ahead; AXIS: plus AXIS_BASE
  float rotation[3];
  cColour8 colour;
  float size[3];
  float frame;
};

struct sParticleNucleus {
  uint32_t birth;
  uint32_t BuildSeed(uint32_t seed) const { return birth + seed; }
};

using cParticleRandomSeedHW = cParticleRandomSeed;

class cParticleBucket {
 public:
  static constexpr int kSlots = 32;

  void Init();
  // Slot + 1, or 0 when every slot is taken.
  unsigned int ParticleInsert(const cMatrix* m, const cTime& t, const cVector& velocity);
  int GetFirst(sParticle* out, const cTime& now);
  int GetNext(sParticle* out);
  void GetRandomSeed(unsigned int slot, cParticleRandomSeed& out) const;
  void GetpMatrix(unsigned int slot, cMatrix* out) const;
  unsigned int GetParticleCount() const;
  void RemoveDead(const cTime& now);

  uint32_t mMask;
  cTime mLastInsert;
  uint32_t mIterSeed;
  uint32_t mSeedBase;
  cParticleEmitter* mOwner;
  sParticleNucleus* mBirth;
  cMatrix* mMatrices;
  cVector* mPositions;
  cParticleBucket* mNext;         // free or used list
  cParticleBucket* mEmitterNext;  // the owner's chain

  // Scratch of the one enumeration that may run at a time.
  static uint32_t masSeeds[kSlots];
  static uint8_t masIterators[kSlots];
  static cMatrix* mapsMatrices[kSlots];
  static cMatrix mBatchMats[kSlots];
  static cMatrix mParentMat;
  static cMatrix* mpsMat;
  static int mpsCount, mpsCursor, mpsDrawn;
  static cParticleBucket* mpsBucket;
  static uint32_t stillActiveCount, retiredCount;
};

class cParticleBucketManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int buckets, unsigned int matrixBlocks);
  void AppDeInit();
  // kind 1: positions, 2: matrices, else neither. Null when every bucket had a
  // particle inserted in the current millisecond.
  cParticleBucket* Alloc(unsigned int group, const cTime& now, unsigned int kind);
  cParticleBucket* BucketAlloc(unsigned int group, const cTime& now);
  void Free(cParticleBucket* b);
  cMatrix* MatrixBucketAlloc();
  void MatrixBucketFree(cMatrix* p);
  cVector* VectorBucketAlloc();
  void VectorBucketFree(cVector* p);
  bool GetVectorBucketActiveBit(unsigned int n) const;
  void SetVectorBucketActiveBit(unsigned int n, bool on);
  bool GetMatrixBucketActiveBit(unsigned int i) const;
  void SetMatrixBucketActiveBit(unsigned int i, bool on);

  unsigned int GetParticleCount() const;
  unsigned int GetDynamicParticleCount() const;
  unsigned int GetUsedCount() const;
  unsigned int GetDynamicUsedCount() const;
  unsigned int GetVecBucketUsedCount() const;
  unsigned int GetVecParticleCount() const;
  unsigned int GetMatBucketUsedCount() const;
  unsigned int GetMatParticleCount() const;

  unsigned int mCount = 0;
  unsigned int mMatrixBlocks = 0;
  unsigned int mVectorBlocks = 0;
  unsigned int mActiveWords = 0;
  uint32_t* mActive = nullptr;
  cParticleBucket* mBuckets = nullptr;
  cParticleBucket* mFree = nullptr;
  cParticleBucket* mUsed = nullptr;
  sParticleNucleus* mTimes = nullptr;
  uint8_t* mPool = nullptr;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;

  static cParticleBucketManager Singleton;
};

enum : uint32_t {
  PE_REGISTERED = 0x1,
  PE_PRIMED = 0x4,
  PE_SUBEMITTER = 0x8,
  PE_VISIBLE = 0x10,
};

class cParticleEmitter {
 public:
  void Init();
  void DeInit();
  // 1 to stay; a sub-emitter whose parent particle is gone gives its particle count.
  unsigned int Update(const cTime& now);
  void Generate(const cTime& now);
  bool IsGenerating(cParticleRandomSeed& seed, const cTime& last, const cTime& now);
  void Emit(cParticleRandomSeed& seed, const cTime& t);
  void Blend();
  void SpawnSubEmitter(cParticleBucket* bucket, unsigned int slotPlusOne);
  void SubEmitterInit(cParticleBucket* bucket, unsigned int slot);
  void ParentMatrixCurrentBuild(cMatrix& out, const cTime& now);
  // The particle at msNow; 0 when it is dead (out is then not to be used).
  int ParticleBuild(sParticle* out, const cMatrix* m, cParticleRandomSeedHW& seed, const cTime& birth,
                    const cParticleDescriptor* d) const;
  unsigned int GetParticleCount() const;
  void SetVisibleFlag(unsigned int v) { mFlags = (mFlags & ~PE_VISIBLE) | ((v & 1u) ? PE_VISIBLE : 0u); }
  static void SetTimeNow(const cTime& now) { msNow = now; }
  // The bindings' locator matrix at the locator manager's bridge time.
  const cMatrix& LocatorMatrix() const;

  cMatrix mMatrix;
  cVector mVelocity;
  cVector mForces;
  cTime mParentBirth;
  uint32_t mParentSeed;
  cTime mVelocityTime;
  cTime mRepeatStart;
  cTime mLastUpdate;
  int32_t mNextEmission;  // milliseconds
  uint32_t mSeed;
  uint32_t mFlags;
  uint32_t mEmitted;
  cParticleDescriptor* mDescriptor;
  cPyrelBindings* mBindings;
  cParticleBucket* mBuckets;
  cParticleEmitter* mNext;

  static cTime msNow;

 private:
  void CollectForces(const cParticleDescriptor* d);
};

class cParticleEmitterManager {
 public:
  bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int n);
  void AppDeInit();
  cParticleEmitter* Register(cParticleDescriptor* d);
  void UnRegister(cParticleEmitter* e);
  void UnRegister(cParticleDescriptor* d, cPyrelBindings* b, cPyrelBindings* next);
  void UnRegisterDescriptor(cParticleDescriptor* d);
  void Update(const cTime& now, unsigned int world);
  void SubEmitterCreate(cParticleDescriptor* d, cParticleBucket* bucket, unsigned int slot, cPyrelBindings* bindings);

  unsigned int mCapacity = 0;
  unsigned int mActiveCount = 0;
  cParticleEmitter* mEmitters = nullptr;
  cParticleEmitter* mFree = nullptr;
  cParticleEmitter* mActive = nullptr;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;

  static cParticleEmitterManager mSingleton;
};

class cParticleSystem {
 public:
  static bool AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int maxEffects, unsigned int bucketCount,
                      unsigned int matrixBlockCount);
  static void AppDeInit();
};
