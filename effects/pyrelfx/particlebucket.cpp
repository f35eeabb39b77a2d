/*
 * Stores live particles in fixed-size buckets and walks them for drawing. The manager allocates
 * everything in AppInit and moves buckets between a free and a used list, lending some a block of
 * positions or matrices from one shared pool. An emitter's bucket takes particles through
 * ParticleInsert, and its mask records which slots are live. GetFirst and then GetNext rebuild
 * each live particle through the owning emitter and drop those it refuses. The walk's state is
 * static and shared by all buckets, so only one walk can run at a time.
 */
#include <cstring>
#include <new>

#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlesystem.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"

cParticleBucketManager cParticleBucketManager::Singleton;

uint32_t cParticleBucket::masSeeds[kSlots];
uint8_t cParticleBucket::masIterators[kSlots];
cMatrix* cParticleBucket::mapsMatrices[kSlots];
// Entries of mapsMatrices can point in here, so they hold good only until a later walk overwrites
// them.
cMatrix cParticleBucket::mBatchMats[kSlots];
cMatrix cParticleBucket::mParentMat;
cMatrix* cParticleBucket::mpsMat = nullptr;
int cParticleBucket::mpsCount = 0;
int cParticleBucket::mpsCursor = 0;
int cParticleBucket::mpsDrawn = 0;
cParticleBucket* cParticleBucket::mpsBucket = nullptr;
uint32_t cParticleBucket::stillActiveCount = 0;
uint32_t cParticleBucket::retiredCount = 0;

namespace {
// A matrix block is exactly four vector blocks, which lets both kinds be cut from the same pool
// and tracked by the same bits.
constexpr unsigned kMatrixBlockBytes = 2048;
constexpr unsigned kVectorBlockBytes = 512;

cMatrix IdentityAt(const cVector& t) {
  cMatrix m = cMatrix::Identity();
  m.SetTrans(t);
  return m;
}

const cParticleDescriptor* DescriptorOf(const cParticleBucket* b) { return b->mOwner ? b->mOwner->mDescriptor : nullptr; }
}  // namespace

// ---- Buckets -----------------------------------------------------------------

void cParticleBucket::Init() {
  mMask = 0;
  mOwner = nullptr;
  mNext = mEmitterNext = nullptr;
  mMatrices = nullptr;
  mPositions = nullptr;
  // The shared seed moves on with each Init, so buckets don't repeat each other's random sequence.
  cParticleRandomSeed::mBaseSeed += 42;
  mSeedBase = cParticleRandomSeed::mBaseSeed;
}

unsigned int cParticleBucket::ParticleInsert(const cMatrix* m, const cTime& t, const cVector& velocity) {
  // Also protects the next line, since __builtin_ctz is undefined for zero.
  if (mMask == 0xFFFFFFFFu) return 0;
  const unsigned slot = unsigned(__builtin_ctz(~mMask));
  mBirth[slot].birth = t.t;
  const cParticleDescriptor* d = DescriptorOf(this);
  if (mMatrices && m) {
    cMatrix& s = mMatrices[slot];
    s = (d && (d->mFlags & PD_DO_IGNORE_ROT)) ? IdentityAt(m->Trans()) : *m;
    // The fourth column carries the birth velocity alongside the transform, so code that copies or
    // multiplies this matrix has to allow for it.
    s.row[0].w = velocity.x;
    s.row[1].w = velocity.y;
    s.row[2].w = velocity.z;
  }
  // Position storage keeps the translation alone; rotation and velocity are dropped.
  if (mPositions && m) mPositions[slot] = m->Trans();
  mLastInsert = t;
  mMask |= 1u << slot;
  // One-based, so 0 can mean a full bucket. A mask of 0b0111 fills slot 3 and returns 4.
  return slot + 1;
}

void cParticleBucket::GetRandomSeed(unsigned int slot, cParticleRandomSeed& out) const {
  cParticleRandomSeed s{mSeedBase};
  // Repeats the stepping GetFirst does, slot 2 taking three steps, so a particle looked up alone
  // gets the same seed as in a walk. The two must change together.
  for (unsigned i = 0; i <= slot; ++i) s.Step();
  out.s = mBirth[slot].BuildSeed(s.s);
}

void cParticleBucket::GetpMatrix(unsigned int slot, cMatrix* out) const {
  // Storage owned by the bucket wins over the emitter's current locator, so particles with their
  // own placement stay where they were born.
  if (mMatrices) *out = mMatrices[slot];
  else if (mPositions) *out = IdentityAt(mPositions[slot]);
  else if (mOwner) *out = mOwner->LocatorMatrix();
  else *out = cMatrix::Identity();
  const cParticleDescriptor* d = DescriptorOf(this);
  // Applied last so that it covers each source above; it also clears the velocity held in the
  // fourth column.
  if (d && (d->mFlags & PD_DO_IGNORE_ROT)) *out = IdentityAt(out->Trans());
}

unsigned int cParticleBucket::GetParticleCount() const { return unsigned(__builtin_popcount(mMask)); }

void cParticleBucket::RemoveDead(const cTime& now) {
  const cParticleDescriptor* d = DescriptorOf(this);
  if (!d || !d->mCurrentBehaviour) return;
  // The longest life the behaviour allows, not the one drawn for each particle. A particle that
  // ends sooner stays until GetNext finds that ParticleBuild refuses it.
  const float life = d->mCurrentBehaviour->mLifeBase + d->mCurrentBehaviour->mLifeVariance;
  for (unsigned k = 0; k < kSlots; ++k)
    if ((mMask & (1u << k)) && now.SecondsSince(cTime(mBirth[k].birth)) >= life) mMask &= ~(1u << k);
}

int cParticleBucket::GetFirst(sParticle* out, const cTime& now) {
  if (mMask == 0 || !mOwner) return 0;
  cParticleEmitter* e = mOwner;
  const cParticleDescriptor* d = e->mDescriptor;
  if (d && (d->mFlags & PD_DYNAMIC_PLACEMENT_FLAG)) {
    mpsMat = mBatchMats;
  } else if (e->mFlags & PE_SUBEMITTER) {
    // A sub-emitter follows its parent, so its matrix is worked out for this moment.
    e->ParentMatrixCurrentBuild(mParentMat, now);
    mpsMat = &mParentMat;
  } else if (d && (d->mFlags & PD_DO_IGNORE_ROT)) {
    mBatchMats[0] = IdentityAt(e->LocatorMatrix().Trans());
    mpsMat = mBatchMats;
  } else {
    mBatchMats[0] = e->LocatorMatrix();
    mpsMat = mBatchMats;
  }
  mIterSeed = mSeedBase;
  mpsCount = 0;
  uint32_t remaining = mMask;
  for (unsigned k = 0; k < kSlots && remaining; ++k) {
    // Steps for empty slots too, which ties a seed to the slot and not to the number of live
    // particles. A mask of 0b101 takes the states after steps 1 and 3, so a death in one slot
    // doesn't alter its neighbours.
    mIterSeed = mIterSeed * 69069u + 41u;
    if (mMask & (1u << k)) {
      masSeeds[mpsCount] = mIterSeed;
      // The live slots are listed up front, so GetNext can clear mask bits without upsetting the
      // walk.
      masIterators[mpsCount] = uint8_t(k);
      ++mpsCount;
      remaining &= ~(1u << k);
    }
  }
  cParticleEmitter::SetTimeNow(now);
  mpsCursor = 0;
  mpsDrawn = 0;
  mpsBucket = this;
  return GetNext(out);
}

int cParticleBucket::GetNext(sParticle* out) {
  // The cursor belongs to the bucket that last started a walk; any other bucket gets 0.
  if (mpsBucket != this) return 0;
  const cParticleDescriptor* d = DescriptorOf(this);
  while (mpsCursor < mpsCount) {
    const int n = mpsCursor++;
    const unsigned k = masIterators[n];
    cParticleRandomSeedHW seed{mBirth[k].BuildSeed(masSeeds[n])};
    const cMatrix* m = mpsMat ? mpsMat : (mMatrices ? &mMatrices[k] : nullptr);
    // A refused particle is retired at once and the loop tries the next. Without a descriptor all
    // that remain are retired.
    if (!d || !mOwner->ParticleBuild(out, m, seed, cTime(mBirth[k].birth), d)) {
      ++retiredCount;
      mMask &= ~(1u << k);
      continue;
    }
    ++stillActiveCount;
    // The renderer consumes one matrix per particle it gets, in order.
    const int drawn = mpsDrawn++;
    // The index counts drawn particles, not visited ones: if slot 1 of slots 0 to 2 is retired,
    // slot 2's matrix goes into entry 1.
    if (mMatrices) {
      mapsMatrices[drawn] = &mMatrices[k];
    } else if (mPositions) {
      // Indexed by slot so that each matrix lasts until the batch is drawn.
      mBatchMats[k] = IdentityAt(mPositions[k]);
      mapsMatrices[drawn] = &mBatchMats[k];
    } else {
      mapsMatrices[drawn] = mpsMat;
    }
    return 1;
  }
  return 0;
}

// ---- The manager ---------------------------------------------------------------

bool cParticleBucketManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int buckets,
                                     unsigned int matrixBlocks) {
  mAlloc = alloc;
  mCount = buckets;
  mMatrixBlocks = matrixBlocks;
  mVectorBlocks = 4 * matrixBlocks;
  // Rounds up to whole words: 10 matrix blocks make 40 vector blocks and need 2 words.
  mActiveWords = (mVectorBlocks + 31) / 32;
  // Asks for at least one element even when the count is 0, so a null result means only that
  // allocation failed.
  mBuckets = static_cast<cParticleBucket*>(PyrelTaggedAlloc(alloc, sizeof(cParticleBucket) * (buckets ? buckets : 1ul), "Pyrel::Buckets::"));
  mTimes = static_cast<sParticleNucleus*>(
      PyrelTaggedAlloc(alloc, sizeof(sParticleNucleus) * cParticleBucket::kSlots * (buckets ? buckets : 1ul), "Pyrel::Particles::"));
  mPool = static_cast<uint8_t*>(PyrelTaggedAlloc(alloc, kMatrixBlockBytes * (matrixBlocks ? matrixBlocks : 1ul), "Pyrel::Matrices::"));
  mActive = static_cast<uint32_t*>(PyrelTaggedAlloc(alloc, 4ul * (mActiveWords ? mActiveWords : 1u), "Pyrel::VectorBucketActiveBits::"));
  if (!mBuckets || !mTimes || !mPool || !mActive) {
    AppDeInit();
    return false;
  }
  std::memset(mTimes, 0, sizeof(sParticleNucleus) * cParticleBucket::kSlots * (buckets ? buckets : 1ul));
  mFree = mUsed = nullptr;
  // Appending through the tail link keeps the free list in array order, so bucket 0 is handed out
  // first.
  cParticleBucket** tail = &mFree;
  for (unsigned i = 0; i < buckets; ++i) {
    cParticleBucket* b = new (&mBuckets[i]) cParticleBucket();
    b->Init();
    // Each bucket keeps its own run of kSlots birth records through later frees and reuse.
    b->mBirth = mTimes + std::size_t(i) * cParticleBucket::kSlots;
    *tail = b;
    tail = &b->mNext;
  }
  std::memset(mActive, 0, 4ul * (mActiveWords ? mActiveWords : 1u));
  return true;
}

// Emitters' bucket lists aren't touched, so they must not be used after this.
void cParticleBucketManager::AppDeInit() {
  if (mAlloc) {
    mAlloc->Free(mBuckets, 0);
    mAlloc->Free(mTimes, 0);
    mAlloc->Free(mPool, 0);
    mAlloc->Free(mActive, 0);
  }
  mBuckets = nullptr;
  mTimes = nullptr;
  mPool = nullptr;
  mActive = nullptr;
  mFree = mUsed = nullptr;
  mCount = mMatrixBlocks = mVectorBlocks = mActiveWords = 0;
}

cParticleBucket* cParticleBucketManager::BucketAlloc(unsigned int, const cTime& now) {
  cParticleBucket* b = mFree;
  if (b) {
    mFree = b->mNext;
  } else {
    cParticleBucket* oldest = nullptr;
    uint32_t oldestAge = 0;
    for (cParticleBucket* u = mUsed; u; u = u->mNext) {
      // Reusing an empty bucket costs no particles, so the search stops here.
      if (u->mMask == 0) {
        oldest = u;
        break;
      }
      // The signed difference survives a wrap of the time counter, and widening before negation
      // avoids overflow. Differences under 3 divide to 0 and never beat the starting age, so if
      // all used buckets are that fresh none is taken and the call returns null.
      const int32_t diff = int32_t(now.t - u->mLastInsert.t);
      const uint32_t age = uint32_t(diff < 0 ? -int64_t(diff) : diff) / 3u;
      if (age > oldestAge) {
        oldest = u;
        oldestAge = age;
      }
    }
    if (!oldest) return nullptr;
    // Takes the bucket from its emitter, live particles included, and puts it at the head of the
    // free list, where the next line picks it up.
    Free(oldest);
    b = mFree;
    mFree = b->mNext;
  }
  b->mNext = mUsed;
  mUsed = b;
  return b;
}

cParticleBucket* cParticleBucketManager::Alloc(unsigned int group, const cTime& now, unsigned int kind) {
  cParticleBucket* b = BucketAlloc(group, now);
  if (!b) return nullptr;
  // When the pool is full the bucket is still returned with a null pointer, and GetpMatrix then
  // falls back to the owner's locator.
  if (kind == 1) b->mPositions = VectorBucketAlloc();
  else if (kind == 2) b->mMatrices = MatrixBucketAlloc();
  return b;
}

void cParticleBucketManager::Free(cParticleBucket* b) {
  if (!b) return;
  MatrixBucketFree(b->mMatrices);
  VectorBucketFree(b->mPositions);
  b->mMatrices = nullptr;
  b->mPositions = nullptr;
  if (cParticleEmitter* owner = b->mOwner) {
    // Walking the links themselves lets the first entry be unlinked like any other.
    for (cParticleBucket** link = &owner->mBuckets; *link; link = &(*link)->mEmitterNext)
      if (*link == b) {
        *link = b->mEmitterNext;
        break;
      }
  }
  b->mOwner = nullptr;
  b->mEmitterNext = nullptr;
  for (cParticleBucket** link = &mUsed; *link; link = &(*link)->mNext)
    if (*link == b) {
      *link = b->mNext;
      break;
    }
  // The bucket must be in use: freeing it twice would link it into the free list twice.
  b->mNext = mFree;
  mFree = b;
}

bool cParticleBucketManager::GetVectorBucketActiveBit(unsigned int n) const {
  return n < mVectorBlocks && (mActive[n / 32] & (1u << (31 - n % 32)));
}

void cParticleBucketManager::SetVectorBucketActiveBit(unsigned int n, bool on) {
  if (n >= mVectorBlocks) return;
  const uint32_t mask = 1u << (31 - n % 32);
  mActive[n / 32] = on ? (mActive[n / 32] | mask) : (mActive[n / 32] & ~mask);
}

bool cParticleBucketManager::GetMatrixBucketActiveBit(unsigned int i) const {
  // Matrix block i shares its four bits with vector blocks 4i to 4i + 3, so one vector block in
  // use makes it busy. Block 9 maps to word 1 with mask 0x0F000000, the bits of vector blocks 36
  // to 39.
  return i < mMatrixBlocks && (mActive[i / 8] & (0xF0000000u >> (4 * (i % 8))));
}

void cParticleBucketManager::SetMatrixBucketActiveBit(unsigned int i, bool on) {
  if (i >= mMatrixBlocks) return;
  const uint32_t mask = 0xF0000000u >> (4 * (i % 8));
  mActive[i / 8] = on ? (mActive[i / 8] | mask) : (mActive[i / 8] & ~mask);
}

cMatrix* cParticleBucketManager::MatrixBucketAlloc() {
  for (unsigned i = 0; i < mMatrixBlocks; ++i)
    if (!GetMatrixBucketActiveBit(i)) {
      SetMatrixBucketActiveBit(i, true);
      return reinterpret_cast<cMatrix*>(mPool + std::size_t(i) * kMatrixBlockBytes);
    }
  return nullptr;
}

void cParticleBucketManager::MatrixBucketFree(cMatrix* p) {
  if (!p) return;
  // The offset into the pool gives the block index, so p has to come from MatrixBucketAlloc.
  SetMatrixBucketActiveBit(unsigned((reinterpret_cast<uint8_t*>(p) - mPool) / kMatrixBlockBytes), false);
}

cVector* cParticleBucketManager::VectorBucketAlloc() {
  // Searches down from the top while matrices search up from the bottom, which keeps single vector
  // blocks from breaking up the groups of four that matrices need.
  for (unsigned n = mVectorBlocks; n-- > 0;)
    if (!GetVectorBucketActiveBit(n)) {
      SetVectorBucketActiveBit(n, true);
      return reinterpret_cast<cVector*>(mPool + std::size_t(n) * kVectorBlockBytes);
    }
  return nullptr;
}

void cParticleBucketManager::VectorBucketFree(cVector* p) {
  if (!p) return;
  SetVectorBucketActiveBit(unsigned((reinterpret_cast<uint8_t*>(p) - mPool) / kVectorBlockBytes), false);
}

namespace {
template <typename Pred>
unsigned Count(const cParticleBucket* used, Pred keep, bool particles) {
  unsigned n = 0;
  // When buckets are counted, those with no live particle are left out.
  for (const cParticleBucket* b = used; b; b = b->mNext)
    if (keep(b)) n += particles ? b->GetParticleCount() : (b->mMask ? 1u : 0u);
  return n;
}
bool Dynamic(const cParticleBucket* b) {
  return b->mOwner && b->mOwner->mDescriptor && (b->mOwner->mDescriptor->mFlags & PD_DYNAMIC_PLACEMENT_FLAG);
}
bool Any(const cParticleBucket*) { return true; }
bool Vec(const cParticleBucket* b) { return b->mPositions != nullptr; }
// Stricter than Vec, as it also wants an owner with a descriptor.
bool Mat(const cParticleBucket* b) { return b->mMatrices && b->mOwner && b->mOwner->mDescriptor; }
}  // namespace

unsigned int cParticleBucketManager::GetParticleCount() const { return Count(mUsed, Any, true); }
unsigned int cParticleBucketManager::GetDynamicParticleCount() const { return Count(mUsed, Dynamic, true); }
unsigned int cParticleBucketManager::GetUsedCount() const { return Count(mUsed, Any, false); }
unsigned int cParticleBucketManager::GetDynamicUsedCount() const { return Count(mUsed, Dynamic, false); }
unsigned int cParticleBucketManager::GetVecBucketUsedCount() const {
  unsigned n = 0;
  // Bypasses Count, so buckets holding a vector block are included even when empty.
  for (const cParticleBucket* b = mUsed; b; b = b->mNext) n += Vec(b) ? 1u : 0u;
  return n;
}
unsigned int cParticleBucketManager::GetVecParticleCount() const { return Count(mUsed, Vec, true); }
unsigned int cParticleBucketManager::GetMatBucketUsedCount() const { return Count(mUsed, Mat, false); }
unsigned int cParticleBucketManager::GetMatParticleCount() const { return Count(mUsed, Mat, true); }
