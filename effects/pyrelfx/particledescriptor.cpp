/*
 * Builds, edits and tears down a tree of emitter descriptions, where a descriptor owns a list of
 * behaviours, a material, a name and a list of child descriptors. Init has to run before anything
 * else, as the list walks rely on null pointers. Blend turns a scaler's value into the current
 * behaviour, taking its whole part as a position in the behaviour list and mixing two neighbours
 * into the blend scratch for a fraction. The current behaviour is a borrowed pointer into that
 * list or to the scratch, so removal has to repoint it.
 */
#include "effects/pyrelfx/particledescriptor.h"

#include <cmath>
#include <cstring>
#include <new>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/pyrelalloc.h"

namespace {
cParticleBehaviour* NewBehaviour(const char* tag) {
  void* mem = ParticleObjectAlloc(sizeof(cParticleBehaviour), tag);
  if (!mem) return nullptr;
  auto* b = new (mem) cParticleBehaviour();
  b->Init();
  ++gParticleDescriptorBehCount;
  return b;
}

void FreeBehaviour(cParticleBehaviour* b) {
  b->DeInit();
  ParticleObjectFree(b);
  --gParticleDescriptorBehCount;
}

// The blend scratch only borrows the waveforms of the behaviours it blends: it
// is freed without giving them back.
void FreeScratch(cParticleBehaviour* b) {
  ParticleObjectFree(b);
  --gParticleDescriptorBehCount;
}
}  // namespace

void cParticleDescriptor::Init() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mRepeatTime = 1.0f;
  mEmitterLifeBase = 1.0f;
  mEmitterLifeInfinite = 1;
}

void cParticleDescriptor::DeInit() {
  // The loop advances only because the child's DeInit takes it off mFirstChild, so that must come
  // before the free.
  while (mFirstChild) {
    cParticleDescriptor* child = mFirstChild;
    child->DeInit();  // unlinks itself
    ParticleObjectFree(child);
  }
  while (mFirstBehaviour) {
    cParticleBehaviour* b = mFirstBehaviour;
    mFirstBehaviour = b->mNext;
    FreeBehaviour(b);
  }
  mBehaviourCount = 0;
  mCurrentBehaviour = nullptr;
  if (mBlendScratch) {
    FreeScratch(mBlendScratch);
    mBlendScratch = nullptr;
  }
  MaterialRemove();
  PyrelSmallAlloc::DeAlloc(mName);
  mName = nullptr;
  if (mParent) {
    for (cParticleDescriptor** link = &mParent->mFirstChild; *link; link = &(*link)->mNext)
      if (*link == this) {
        *link = mNext;
        break;
      }
    mParent = nullptr;
  }
  mNext = nullptr;
}

cParticleBehaviour* cParticleDescriptor::BehaviourAdd() {
  // A second behaviour is the first that can need blending, so the scratch is made then. If that
  // allocation fails, Blend stays on the first behaviour.
  if (mFirstBehaviour && !mBlendScratch) {
    mBlendScratch = NewBehaviour("Pyrel::BehaviourTemp::");
    if (mBlendScratch) mBlendScratch->Build();
  }
  cParticleBehaviour* b = NewBehaviour("Pyrel::Behaviour::");
  if (!b) return nullptr;
  // Appended at the tail, because GetpBehaviour and Blend count positions from the head.
  cParticleBehaviour** tail = &mFirstBehaviour;
  while (*tail) tail = &(*tail)->mNext;
  *tail = b;
  if (!mCurrentBehaviour) mCurrentBehaviour = b;
  ++mBehaviourCount;
  return b;
}

void cParticleDescriptor::BehaviourRemove(cParticleBehaviour* b) {
  if (!b) return;
  bool found = false;
  for (cParticleBehaviour** link = &mFirstBehaviour; *link; link = &(*link)->mNext)
    if (*link == b) {
      *link = b->mNext;
      found = true;
      break;
    }
  // A behaviour that is not in this list is freed too, but the count and the scratch then stay as
  // they are.
  FreeBehaviour(b);
  if (!found) return;
  // The scratch may hold the removed behaviour's waveforms; it is blended anew.
  if (mBlendScratch) {
    for (cParticleWaveForm*& w : mBlendScratch->mWaveForm) w = nullptr;
    // Blend accepts no negative scaler, so −1 matches none and the next fractional value runs Lerp
    // again.
    mLastBlend = -1.0f;
    if (mCurrentBehaviour == mBlendScratch) mCurrentBehaviour = mFirstBehaviour;
  }
  if (mCurrentBehaviour == b) mCurrentBehaviour = mFirstBehaviour;
  --mBehaviourCount;
}

void cParticleDescriptor::BehaviourMoveUp(cParticleBehaviour* b) {
  PyrelListMove(mFirstBehaviour, b, &cParticleBehaviour::mNext, true);
}
void cParticleDescriptor::BehaviourMoveDown(cParticleBehaviour* b) {
  PyrelListMove(mFirstBehaviour, b, &cParticleBehaviour::mNext, false);
}

cParticleDescriptor* cParticleDescriptor::DescriptorAdd() {
  void* mem = ParticleObjectAlloc(sizeof(cParticleDescriptor), "Pyrel::Descriptor::");
  if (!mem) return nullptr;
  auto* d = new (mem) cParticleDescriptor();
  d->Init();
  d->mParent = this;
  d->mNext = mFirstChild;
  mFirstChild = d;
  return d;
}

void cParticleDescriptor::DescriptorRemove(cParticleDescriptor* child) {
  if (!child) return;
  child->DeInit();
  ParticleObjectFree(child);
}

void cParticleDescriptor::DescriptorMoveUp(cParticleDescriptor* child) {
  PyrelListMove(mFirstChild, child, &cParticleDescriptor::mNext, true);
}
void cParticleDescriptor::DescriptorMoveDown(cParticleDescriptor* child) {
  PyrelListMove(mFirstChild, child, &cParticleDescriptor::mNext, false);
}

cParticleMaterial* cParticleDescriptor::MaterialAdd() {
  void* mem = ParticleObjectAlloc(sizeof(cParticleMaterial), "Pyrel::Material::");
  // Returning before the old material is touched means a failed allocation keeps it in place.
  if (!mem) return nullptr;
  auto* m = new (mem) cParticleMaterial();
  m->Init();
  // A second material section replaces the first, which goes back.
  MaterialRemove();
  mMaterial = m;
  return m;
}

void cParticleDescriptor::MaterialRemove() {
  if (!mMaterial) return;
  mMaterial->DeInit();
  ParticleObjectFree(mMaterial);
  mMaterial = nullptr;
}

void cParticleDescriptor::MaterialRemove(cParticleMaterial* m) {
  if (!m) return;
  if (m == mMaterial) {
    MaterialRemove();
    return;
  }
  m->DeInit();
  ParticleObjectFree(m);
}

cParticleBehaviour* cParticleDescriptor::GetpBehaviour(unsigned int n) const {
  cParticleBehaviour* b = mFirstBehaviour;
  while (b && n-- > 0) b = b->mNext;
  return b;
}

bool cParticleDescriptor::IsChildOf(const cParticleDescriptor* d) const {
  for (const cParticleDescriptor* p = mParent; p; p = p->mParent)
    if (p == d) return true;
  return false;
}

// Adds the longest behaviour, the pause and the emitter life at their upper ends, then the first
// child's own maximum. With a 2 s behaviour, pause 1 + 0.5 and life 3 + 0 that is 6.5 s; a child
// of 4 s makes it 10.5, and an unbounded child makes the whole −1.
float cParticleDescriptor::GetDurationMax() const {
  if (mEmitterLifeInfinite) return -1.0f;
  float longest = 0;
  for (const cParticleBehaviour* b = mFirstBehaviour; b; b = b->mNext) longest = fmax2(longest, b->GetDurationMax());
  float sum = longest + mPauseTime + mPauseTimeVariance + mEmitterLifeBase + mEmitterLifeVariance;
  if (mFirstChild) {
    const float child = mFirstChild->GetDurationMax();
    sum = child < 0 ? child : sum + child;
  }
  return sum;
}

cParticleBehaviour* cParticleDescriptor::Blend(const float* scaler) {
  mCurrentBehaviour = mFirstBehaviour;
  if (!scaler) return mCurrentBehaviour;
  const float s = *scaler;
  // The negated test also turns away NaN, and the upper limit keeps the conversion to uint32_t
  // defined.
  if (!mBlendScratch || !(s >= 0) || s >= 4294967296.0f) return mCurrentBehaviour;
  const uint32_t i = uint32_t(s);
  const float f = s - float(i);
  // With three behaviours, 1.25 gives i = 1 and f = 0.25, a Lerp between positions 1 and 2; 1.0
  // uses position 1 directly; 2.7 has no successor and uses position 2 alone.
  if (uint64_t(i) + 1 < mBehaviourCount) {
    if (f == 0) {
      mCurrentBehaviour = GetpBehaviour(i);
    } else {
      if (s != mLastBlend) mBlendScratch->Lerp(GetpBehaviour(i), GetpBehaviour(i + 1), f);
      mCurrentBehaviour = mBlendScratch;
    }
  } else if (i < mBehaviourCount) {
    mCurrentBehaviour = GetpBehaviour(i);
  }
  mLastBlend = s;
  return mCurrentBehaviour;
}
