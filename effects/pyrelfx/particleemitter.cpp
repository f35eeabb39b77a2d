/*
 * Runs the live emitters, which come from a fixed pool and move between a free and an active list.
 * A pass over a world updates its active emitters: forces are gathered, the trigger's time window
 * is tested, the descriptor's behaviour is blended, and due particles go into buckets chained to
 * the emitter. An emitted particle can register sub-emitters for the child descriptors; of that
 * particle they keep only the seed, birth time and matrix, and rebuild it from them. ParticleBuild
 * measures age from the shared clock msNow, which has to be set before such a rebuild. AppInit
 * comes first, since it makes the pool.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlesystem.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"

cParticleEmitterManager cParticleEmitterManager::mSingleton;
cTime cParticleEmitter::msNow;

namespace {
// cTime counts 3000 ticks a second, so three make a millisecond: 4500 ticks are 1500 ms.
int32_t NowMs(const cTime& now) { return int32_t(now.t / 3u); }

cMatrix IdentityAt(const cVector& t) {
  cMatrix m = cMatrix::Identity();
  m.SetTrans(t);
  return m;
}

// An unsigned conversion that stays defined for any float.
uint32_t ToU32(float f) {
  if (!(f > 0)) return 0;
  if (f >= 4294967295.0f) return 0xFFFFFFFFu;
  return uint32_t(f);
}
}  // namespace

// ---- Emitters ------------------------------------------------------------------

void cParticleEmitter::Init() {
  mForces.Zero();
  mEmitted = 0;
  mFlags = 0;
  mNextEmission = 0;
  mDescriptor = nullptr;
  mBindings = nullptr;
  // Only forgotten here, not freed: an emitter that holds buckets has to go through DeInit.
  mBuckets = nullptr;
  mNext = nullptr;
  mLastUpdate = cTime();
  mRepeatStart = cTime();
}

void cParticleEmitter::DeInit() {
  while (mBuckets) cParticleBucketManager::Singleton.Free(mBuckets);  // unlinks itself
  Init();
}

const cMatrix& cParticleEmitter::LocatorMatrix() const {
  static const cMatrix identity = cMatrix::Identity();
  cParticleLocator* l = mBindings ? mBindings->mLocator : nullptr;
  if (!l) return identity;
  l->BridgeUpdate(cParticleLocatorManager::mSingleton.mBridgeTime);
  return l->mCurrent;
}

void cParticleEmitter::CollectForces(const cParticleDescriptor* d) {
  const cVector at = LocatorMatrix().Trans();
  const float mass = d && d->mCurrentBehaviour ? d->mCurrentBehaviour->mMass : 0.0f;
  cPyrelForceManager::mSingleton.CollectForces(at, mass, mForces);
}

unsigned int cParticleEmitter::GetParticleCount() const {
  unsigned n = 0;
  for (const cParticleBucket* b = mBuckets; b; b = b->mEmitterNext) n += b->GetParticleCount();
  return n;
}

void cParticleEmitter::Blend() {
  // The choice is stored in the descriptor, which several emitters can share, so it has to be made
  // again just before use.
  if (mDescriptor) mDescriptor->Blend(mBindings ? mBindings->mScaler : nullptr);
}

// The manager unregisters an emitter that returns 0. A sub-emitter whose parent particle has died
// returns its particle count, so it stops emitting at once but stays until its own particles are
// gone; otherwise the result is 1.
unsigned int cParticleEmitter::Update(const cTime& now) {
  if (mFlags & PE_SUBEMITTER) {
    const cParticleDescriptor* parent = mDescriptor ? mDescriptor->mParent : nullptr;
    if (parent) {
      if (!(parent->mFlags & PD_DYNAMIC_PLACEMENT_FLAG)) {
        const cMatrix& l = LocatorMatrix();
        if (parent->mFlags & PD_DO_IGNORE_ROT) mMatrix = IdentityAt(l.Trans());
        else mMatrix = l;
      }
      CollectForces(parent);
      SetTimeNow(now);
      sParticle p;
      cParticleRandomSeedHW seed{mParentSeed};
      if (ParticleBuild(&p, &mMatrix, seed, mParentBirth, parent)) {
        mVelocity.Zero();
        mVelocityTime = now;
      } else {
        return GetParticleCount();
      }
    }
  }
  if (mDescriptor) CollectForces(mDescriptor);
  if ((mFlags & PE_REGISTERED) && (mFlags & PE_VISIBLE)) Generate(now);
  else mFlags &= ~PE_PRIMED;
  mLastUpdate = now;
  return 1;
}

bool cParticleEmitter::IsGenerating(cParticleRandomSeed& seed, const cTime& last, const cTime& now) {
  if (!(mFlags & PE_REGISTERED) || !mDescriptor || !mBindings || !mBindings->mTrigger) return false;
  const cParticleTrigger* t = mBindings->mTrigger;
  if (!t->mOn && t->mLastOn.t == 0) return false;
  const cParticleDescriptor* d = mDescriptor;
  const float pause = seed.Build(d->mPauseTime, d->mPauseTimeVariance);
  const float life = seed.Build(d->mEmitterLifeBase, d->mEmitterLifeVariance);
  // Times are seconds past the pause. With a start at 10 s, pause 1 and life 2, a finite emitter
  // without repeat runs while the previous update lies between 11 and 13 s.
  const float a = last.SecondsSince(t->mStart) - pause;
  const float b = now.SecondsSince(t->mStart) - pause;
  if (a < 0) return false;
  if (d->mFlags & PD_DO_REPEAT) {
    if (!t->mOn) return false;
    const float repeat = seed.Build(d->mRepeatTime, d->mRepeatTimeVariance);
    if (mRepeatStart.t == 0) mRepeatStart = cTime(ToU32(3000.0f * pause));
    if (now.SecondsSince(mRepeatStart) > repeat) {
      mRepeatStart = now;
      return true;
    }
    return last.SecondsSince(mRepeatStart) < life;
  }
  if (d->mEmitterLifeInfinite) return t->mOn != 0;
  return (a >= 0 && a <= life) || (a <= 0 && b >= 0);
}

void cParticleEmitter::Generate(const cTime& now) {
  const cParticleDescriptor* d = mDescriptor;
  if (!d || !d->mFirstBehaviour) return;
  // The rate and the time window are drawn from a copy, so testing them leaves mSeed alone; only
  // the draws made for emissions are stored back.
  cParticleRandomSeed copy{mSeed};
  const cParticleBehaviour* first = d->mFirstBehaviour;
  float rate = copy.Build(first->mEmissionRateBase, first->mEmissionRateVariance);
  if (!(rate >= 0.1f)) rate = 0.1f;
  const float interval = 1000.0f / rate;
  if (!IsGenerating(copy, mLastUpdate, now)) {
    // Resetting here makes the emission clamp count afresh for each run, and holding the next
    // emission at now leaves no backlog to catch up on.
    mEmitted = 0;
    mFlags &= ~PE_PRIMED;
    mNextEmission = NowMs(now);
    return;
  }
  Blend();
  const cParticleBehaviour* b = d->mCurrentBehaviour ? d->mCurrentBehaviour : first;
  cParticleRandomSeed own{mSeed};
  if (b->mFlags & PB_DO_BURST) {
    if (!(mFlags & PE_PRIMED)) {
      // A burst fills up to the clamp in one go, and PE_PRIMED and mEmitted hold it back until
      // emission has stopped and started again: clamp 20 with none emitted gives 20 particles
      // stamped now.
      const int n = int(b->mEmissionCountClamp) - int(mEmitted);
      for (int i = 0; i < n; ++i) Emit(own, now);
      mFlags |= PE_PRIMED;
    }
    mSeed = own.s;
    mNextEmission = NowMs(now);
    return;
  }
  // Starting one longest life in the past fills the effect from the outset: a life of 2 + 0.5 s
  // puts the first emission 2500 ms back. The unsigned subtraction may wrap, where a signed one
  // could overflow.
  if ((d->mFlags & PD_DO_PREFORM) && !(mFlags & PE_PRIMED))
    mNextEmission = int32_t(uint32_t(NowMs(now)) - ToU32(1000.0f * (b->mLifeBase + b->mLifeVariance)));
  int allowance = 256;
  if (b->mEmissionCountClamp) {
    allowance = int(b->mEmissionCountClamp) - int(mEmitted);
    if (allowance <= 0) return;
  }
  const int32_t start = mNextEmission;
  float acc = 0;
  const int32_t nowMs = NowMs(now);
  while (nowMs > mNextEmission && allowance > 0) {
    Emit(own, cTime(uint32_t(mNextEmission) * 3u));
    acc += interval;
    // The due time is taken from the start plus the float sum, so fractions are not lost at each
    // step: 400 a second gives an interval of 2.5 ms and offsets 2, 5, 7 and 10.
    mNextEmission = int32_t(uint32_t(start) + ToU32(acc));
    --allowance;
  }
  // With the allowance spent, overdue emissions are dropped rather than carried over, so one long
  // frame cannot build up a debt for the next updates.
  if (allowance == 0) mNextEmission = nowMs;
  mSeed = own.s;
  mFlags |= PE_PRIMED;
}

void cParticleEmitter::Emit(cParticleRandomSeed& seed, const cTime& t) {
  ++mEmitted;
  cMatrix m;
  cVector v;
  if (mFlags & PE_SUBEMITTER) {
    ParentMatrixCurrentBuild(m, t);
    v = mVelocity;
    m.SetTrans(m.Trans() + mVelocity * t.SecondsSince(mVelocityTime));
  } else {
    m = LocatorMatrix();
    cParticleLocator* l = mBindings ? mBindings->mLocator : nullptr;
    v = l ? l->mVelocity : cVector();
    const cTime bridge = l ? l->mLastBridge : t;
    // Shifts the matrix along the locator's velocity from its last bridge to the emission time, so
    // particles of one update spread along its path.
    m.SetTrans(m.Trans() + v * t.SecondsSince(bridge));
  }
  const cParticleBehaviour* b = mDescriptor->mCurrentBehaviour ? mDescriptor->mCurrentBehaviour
                                                                : mDescriptor->mFirstBehaviour;
  cVector offset;
  seed.Build(offset, b->mPosBase, b->mPosVariance);
  (void)m.Apply(offset);  // the particle's own position is rebuilt from its own seed
  // ParticleInsert answers the slot plus one, and 0 when the bucket did not take the particle.
  for (cParticleBucket* bucket = mBuckets; bucket; bucket = bucket->mEmitterNext)
    if (const unsigned slot = bucket->ParticleInsert(&m, t, v)) {
      SpawnSubEmitter(bucket, slot);
      return;
    }
  unsigned kind = 0;
  if (mDescriptor->mFlags & PD_DYNAMIC_PLACEMENT_FLAG) {
    const uint32_t shape = mDescriptor->mShape;
    kind = (shape == PD_SHAPE_SPRITE || shape == PD_SHAPE_TILT || shape == PD_SHAPE_AXIS) ? 1 : 2;
  }
  cParticleBucket* bucket = cParticleBucketManager::Singleton.Alloc(0, t, kind);
  if (!bucket) return;
  bucket->mEmitterNext = mBuckets;
  mBuckets = bucket;
  bucket->mOwner = this;
  bucket->mMask = 0;
  SpawnSubEmitter(bucket, bucket->ParticleInsert(&m, t, v));
}

void cParticleEmitter::SpawnSubEmitter(cParticleBucket* bucket, unsigned int slotPlusOne) {
  if (!slotPlusOne || !mDescriptor) return;
  for (cParticleDescriptor* child = mDescriptor->mFirstChild; child; child = child->mNext)
    cParticleEmitterManager::mSingleton.SubEmitterCreate(child, bucket, slotPlusOne - 1, mBindings);
}

void cParticleEmitter::SubEmitterInit(cParticleBucket* bucket, unsigned int slot) {
  mFlags |= PE_SUBEMITTER;
  cParticleRandomSeed s;
  bucket->GetRandomSeed(slot, s);
  mParentSeed = s.s;
  mParentBirth = cTime(bucket->mBirth[slot].birth);
  bucket->GetpMatrix(slot, &mMatrix);
}

void cParticleEmitter::ParentMatrixCurrentBuild(cMatrix& out, const cTime& now) {
  const cParticleDescriptor* parent = mDescriptor ? mDescriptor->mParent : nullptr;
  if (!parent) {
    out = mMatrix;
    return;
  }
  CollectForces(parent);
  SetTimeNow(now);
  sParticle p{};
  cParticleRandomSeedHW seed{mParentSeed};
  ParticleBuild(&p, &mMatrix, seed, mParentBirth, parent);
  cMatrix r;
  r.BuildRotate(cVector(p.rotation[0], p.rotation[1], p.rotation[2]));
  r.SetTrans(p.position);
  out = r * mMatrix;
}

// ---- The manager ------------------------------------------------------------------

bool cParticleEmitterManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int n) {
  mAlloc = alloc;
  mEmitters = static_cast<cParticleEmitter*>(
      PyrelTaggedAlloc(alloc, sizeof(cParticleEmitter) * (n ? n : 1ul), "Pyrel::Emitters::"));
  mFree = mActive = nullptr;
  mActiveCount = 0;
  if (!mEmitters) {
    mCapacity = 0;
    return false;
  }
  mCapacity = n;
  for (unsigned i = n; i-- > 0;) {
    cParticleEmitter* e = new (&mEmitters[i]) cParticleEmitter();
    e->Init();
    e->mSeed = 0;
    e->mNext = mFree;
    mFree = e;
  }
  return true;
}

void cParticleEmitterManager::AppDeInit() {
  while (mActive) UnRegister(mActive);
  if (mAlloc) mAlloc->Free(mEmitters, 0);
  mEmitters = mFree = mActive = nullptr;
  mCapacity = mActiveCount = 0;
}

cParticleEmitter* cParticleEmitterManager::Register(cParticleDescriptor* d) {
  if (!d || !d->mFirstBehaviour || !d->mCurrentBehaviour || !d->mMaterial) return nullptr;
  // A clone descriptor shares one emitter: later callers get the one already active.
  if (d->mCurrentBehaviour->mFlags & PB_DO_CLONE)
    for (cParticleEmitter* e = mActive; e; e = e->mNext)
      if (e->mDescriptor == d) return e;
  cParticleEmitter* e = mFree;
  if (!e) return nullptr;
  mFree = e->mNext;
  // The seed outlives the registration, so a reused emitter goes on with its random sequence
  // instead of repeating it.
  const uint32_t seed = e->mSeed;
  e->Init();
  e->mSeed = seed;
  e->mDescriptor = d;
  e->mFlags |= PE_REGISTERED;
  e->mNext = mActive;
  mActive = e;
  ++mActiveCount;
  return e;
}

void cParticleEmitterManager::UnRegister(cParticleEmitter* e) {
  if (!e) return;
  bool found = false;
  for (cParticleEmitter** link = &mActive; *link; link = &(*link)->mNext)
    if (*link == e) {
      *link = e->mNext;
      found = true;
      break;
    }
  // An emitter that is not active is ignored, so a second call cannot put it on the free list
  // twice.
  if (!found) return;
  e->DeInit();
  e->mNext = mFree;
  mFree = e;
  --mActiveCount;
}

namespace {
bool Shows(const cParticleEmitter* e, const cParticleDescriptor* d) {
  return e->mDescriptor && (e->mDescriptor == d || e->mDescriptor->IsChildOf(d));
}
}  // namespace

// Takes in emitters of d and of its descendants. For a clone the shared emitter is handed to next
// when that differs from its bindings, else released; otherwise only emitters bound to b are
// released.
void cParticleEmitterManager::UnRegister(cParticleDescriptor* d, cPyrelBindings* b, cPyrelBindings* next) {
  if (!d) return;
  const bool clone = d->mCurrentBehaviour && (d->mCurrentBehaviour->mFlags & PB_DO_CLONE);
  for (cParticleEmitter* e = mActive; e;) {
    cParticleEmitter* following = e->mNext;
    if (Shows(e, d)) {
      if (clone) {
        if (next && next != e->mBindings) e->mBindings = next;
        else UnRegister(e);
      } else if (e->mBindings == b) {
        UnRegister(e);
      }
    }
    e = following;
  }
}

void cParticleEmitterManager::UnRegisterDescriptor(cParticleDescriptor* d) {
  for (cParticleEmitter* e = mActive; e;) {
    cParticleEmitter* following = e->mNext;
    if (e->mDescriptor == d) UnRegister(e);
    e = following;
  }
}

// The successor is read first, as UnRegister relinks the emitter. Sub-emitters registered during
// the pass join at the head, so they get their first update in the next one.
void cParticleEmitterManager::Update(const cTime& now, unsigned int world) {
  for (cParticleEmitter* e = mActive; e;) {
    cParticleEmitter* following = e->mNext;
    if (e->mBindings && e->mBindings->mWorld == world && e->Update(now) == 0) UnRegister(e);
    e = following;
  }
}

void cParticleEmitterManager::SubEmitterCreate(cParticleDescriptor* d, cParticleBucket* bucket, unsigned int slot,
                                               cPyrelBindings* bindings) {
  if (!d || !bucket) return;
  cParticleEmitter* e = Register(d);
  if (!e) return;
  e->SubEmitterInit(bucket, slot);
  e->mBindings = bindings;
}
