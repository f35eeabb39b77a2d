/*
 * Runs the per-frame update and the draw pass over the active emitters. Update settles each
 * emitter's visible flag before emission, and Render uses that flag to draw an emitter or merely
 * retire its dead particles. Drawing evaluates one bucket at a time into a stack batch whose
 * matrices sit in the shared cParticleBucket::mapsMatrices, so a batch must be submitted before
 * the next is enumerated. Without a renderer from AppInit, updating continues but nothing is
 * drawn.
 */
#include "effects/pyrelfx/particlerender.h"

#include <cmath>

#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlestats.h"
#include "effects/pyrelfx/particlesystem.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"

cParticleRender cParticleRender::mSingleton;
iParticleRender* cParticleRenderMaterial::mSingleton = nullptr;

bool iParticleRender::IsVisible(const cVector& position, float radius, unsigned int lodGroup) {
  const cVector c = GetCameraMatrix().Trans();
  // Only distance counts, not the view direction. At distance 105 with radius 10 the near edge is
  // at 95, inside group 0's default of 100. Groups above 7 share the last entry.
  const float far = cParticleRender::mSingleton.mLodDistance[lodGroup < 8 ? lodGroup : 7];
  return (position - c).Length() - radius < far;
}

void cParticleRenderMaterial::Register(cParticleMaterial* m) {
  if (!mSingleton || !m) return;
  if (m->mTextureName) mSingleton->TextureRegister(m, m->mTextureName);
  if (m->mMeshName) mSingleton->MeshRegister(m, m->mMeshName);
}

void cParticleRenderMaterial::UnRegister(cParticleMaterial* m) {
  if (!mSingleton || !m) return;
  if (m->mTextureName) mSingleton->TextureUnRegister(m);
  if (m->mMeshName) mSingleton->MeshUnRegister(m);
}

void cParticleRender::AppInit(Vorn::Allocator::ITaggedAllocator* alloc, iParticleRender* r) {
  mAlloc = alloc;
  mRender = r;
  cParticleRenderMaterial::mSingleton = r;
  // Groups 0 to 7 get 100, 90 and so on down to 30.
  for (int i = 0; i < 8; ++i) mLodDistance[i] = 100.0f - 10.0f * float(i);
}

namespace {
bool InWorld(const cParticleEmitter* e, unsigned int world) {
  return (e->mFlags & PE_REGISTERED) && e->mBindings && e->mBindings->mWorld == world;
}

cParticleStatsManager::Usage Usage() {
  const cParticleBucketManager& b = cParticleBucketManager::Singleton;
  cParticleStatsManager::Usage u;
  u.buckets = b.GetUsedCount();
  u.dynamicBuckets = b.GetDynamicUsedCount();
  u.emitters = cParticleEmitterManager::mSingleton.mActiveCount;
  u.definitions = cPyrelEffectManager::mSingleton.mDefinitionCount;
  u.instances = cPyrelEffectManager::mSingleton.mInstanceCount;
  u.particles = b.GetParticleCount();
  u.dynamicParticles = b.GetDynamicParticleCount();
  u.vectorBuckets = b.GetVecBucketUsedCount();
  u.vectorParticles = b.GetVecParticleCount();
  u.matrixBuckets = b.GetMatBucketUsedCount();
  u.matrixParticles = b.GetMatParticleCount();
  u.vectorBlocks = u.vectorBuckets;
  u.matrixBlocks = u.matrixBuckets;
  u.locators = cParticleLocatorManager::mSingleton.InUse();
  u.scalers = cParticleScalerManager::mSingleton.InUse();
  u.triggers = cParticleTriggerManager::mSingleton.InUse();
  return u;
}
}  // namespace

void cParticleRender::Update(const cTime& now, unsigned int world) {
  for (cParticleEmitter* e = cParticleEmitterManager::mSingleton.mActive; e; e = e->mNext) {
    if (!InWorld(e, world) || !e->mDescriptor) continue;
    const cParticleDescriptor* d = e->mDescriptor;
    const cParticleBehaviour* b = d->mCurrentBehaviour;
    // Cell particles wrap around the camera and clones appear at other locators, so the emitter's
    // own position cannot rule either out.
    bool visible = (d->mFlags & PD_CELL_RENDER_FLAG) || (b && (b->mFlags & PB_DO_CLONE));
    if (!visible) {
      const cVector at = (e->mFlags & PE_SUBEMITTER) ? e->mMatrix.Trans() : e->LocatorMatrix().Trans();
      visible = !mRender || mRender->IsVisible(at, b ? b->mRadius : 0.0f, d->mLodGroup);
    }
    e->SetVisibleFlag(visible ? 1u : 0u);
  }
  // Set before the emitter manager runs, so that locator matrices read during emission are those
  // for now.
  cParticleLocatorManager::mSingleton.mBridgeTime = now;
  cParticleEmitterManager::mSingleton.Update(now, world);
  cParticleStatsManager::mSingleton.Update(Usage());
}

void cParticleRender::Render(const cTime& now, unsigned int world) {
  if (mRender) {
    const cMatrix cam = mRender->GetCameraMatrix();
    mCameraPos = cam.Trans();
    mCameraForward.Set(cam.row[2].x, cam.row[2].y, cam.row[2].z);
  }
  mPassCount = 0;
  cParticleLocatorManager::mSingleton.mBridgeTime = now;
  if (mRender) mRender->RenderGroupBegin(0);
  for (cParticleEmitter* e = cParticleEmitterManager::mSingleton.mActive; e; e = e->mNext) {
    if (!InWorld(e, world) || !e->mDescriptor) continue;
    if (e->mDescriptor->mFlags & PD_CELL_RENDER_FLAG) {
      EmitterCubeRender(e, now);
    } else if (e->mFlags & PE_VISIBLE) {
      EmitterRender(e, now);
    } else {
      for (cParticleBucket* b = e->mBuckets; b;) {
        // Read before the bucket can go back to the pool, since its links are not ours after Free.
        cParticleBucket* next = b->mEmitterNext;
        b->RemoveDead(now);
        if (!b->mMask) cParticleBucketManager::Singleton.Free(b);
        b = next;
      }
    }
  }
  if (mRender) mRender->RenderGroupEnd(0);
}

namespace {
// GetFirst starts an iteration kept in static scratch, so this loop must finish before another
// bucket is enumerated. The result is 0 to kSlots.
int Enumerate(cParticleBucket* b, sParticle* out, const cTime& now) {
  int n = 0;
  if (b->GetFirst(&out[0], now)) {
    ++n;
    while (n < cParticleBucket::kSlots && b->GetNext(&out[n])) ++n;
  }
  return n;
}

// With positions set, offsets shrink towards the origin of the clone's matrix as well, so the
// clone grows out of its locator; otherwise particles shrink in place. Alpha is truncated: 255 at
// k = 0.5 becomes 127.
void ScaleBatch(sParticle* p, int n, float k, bool positions) {
  for (int i = 0; i < n; ++i) {
    if (positions) {
      p[i].position *= k;
      p[i].second *= k;
    }
    for (float& s : p[i].size) s *= k;
    p[i].colour.SetA(unsigned(PyrelTrunc(float(p[i].colour.A()) * k)));
  }
}
}  // namespace

void cParticleRender::EmitterRender(cParticleEmitter* e, const cTime& now) {
  if (!mRender) return;
  mRender->RenderGroupBegin(0);
  const cParticleDescriptor* d = e->mDescriptor;
  if (!d->mCurrentBehaviour) {
    mRender->RenderGroupEnd(0);
    return;
  }
  if (e->mBuckets) e->Blend();
  // Fetched after Blend, so that any change made there to the current behaviour is seen.
  const cParticleBehaviour* beh = d->mCurrentBehaviour;
  sParticle batch[cParticleBucket::kSlots];
  sParticle scaled[cParticleBucket::kSlots];
  cMatrix* clones[cParticleBucket::kSlots];
  for (cParticleBucket* b = e->mBuckets; b; b = b->mEmitterNext) {
    const int n = Enumerate(b, batch, now);
    if (n == 0) continue;
    if (cPyrelFog::mSingleton.mEnabled) FogApply(batch, cParticleBucket::mapsMatrices, unsigned(n));
    mRender->Render(batch, cParticleBucket::mapsMatrices, unsigned(n), e);
    mPassCount += unsigned(n);
    if (!(beh->mFlags & PB_DO_CLONE) || !e->mBindings) continue;
    const float S = beh->mCloneScaleInTime;
    // Clones go only to bindings that follow the emitter's own in the list, and each needs both a
    // locator and a trigger.
    for (cPyrelBindings* other = e->mBindings->mNext; other; other = other->mNext) {
      cParticleLocator* l = other->mLocator;
      const cParticleTrigger* t = other->mTrigger;
      if (!l || !t) continue;
      l->BridgeUpdate(cParticleLocatorManager::mSingleton.mBridgeTime);
      if (!mRender->IsVisible(l->mCurrent.Trans(), beh->mRadius, d->mLodGroup)) continue;
      for (int i = 0; i < n; ++i) clones[i] = &l->mCurrent;
      // Copied afresh for each clone, because ScaleBatch works in place and the batch is needed
      // again for the next binding.
      for (int i = 0; i < n; ++i) scaled[i] = batch[i];
      if (t->mOn) {
        const float since = now.SecondsSince(t->mStart);
        // With S = 2, a clone 0.5 s after mStart is drawn at a quarter scale; from 2 s on it is
        // drawn unscaled. The range test also excludes S = 0 from the division.
        if (since >= 0 && since < S) ScaleBatch(scaled, n, since / S, true);
      } else if (t->mLastOn.t != 0 && S != 0) {
        // The shrink is counted from mLastOn: with S = 2, 0.5 s after it the factor is 1.5 / 2 =
        // 0.75. Outside that window the clone is skipped.
        const float r = S - now.SecondsSince(t->mLastOn);
        if (!(r >= 0 && r < S)) continue;
        ScaleBatch(scaled, n, r / S, false);
      } else {
        continue;
      }
      mRender->Render(scaled, clones, unsigned(n), e);
      mPassCount += unsigned(n);
    }
  }
  mRender->RenderGroupEnd(0);
}

void cParticleRender::EmitterCubeRender(cParticleEmitter* e, const cTime& now) {
  if (!mRender || !e->mDescriptor->mCurrentBehaviour) return;
  const float c = e->mDescriptor->mCurrentBehaviour->mCellSize;
  // The cube reaches c to each side of a centre c ahead of the camera. Wrapping particles into it
  // keeps the same few particles around the viewer wherever the camera moves.
  const cVector O = mCameraPos + mCameraForward * c;
  sParticle batch[cParticleBucket::kSlots];
  for (cParticleBucket* b = e->mBuckets; b; b = b->mEmitterNext) {
    const int n = Enumerate(b, batch, now);
    if (n == 0) continue;
    for (int i = 0; i < n; ++i) {
      cVector& p = batch[i].position;
      for (int axis = 0; axis < 3; ++axis) {
        // Indexing from x relies on x, y and z being adjacent floats in cVector.
        float& v = (&p.x)[axis];
        const float lo = (&O.x)[axis] - c, hi = (&O.x)[axis] + c;
        // With lo = 0 and hi = 20, a coordinate of -3 wraps to 17 and one of 45 wraps to 5.
        if (v < lo) v = hi - qfmodf(lo - v, 2 * c);
        else if (v > hi) v = lo + qfmodf(v - hi, 2 * c);
      }
      const cVector d = p - mCameraPos;
      // Alpha falls with the squared distance, by at most 85% from 2c outwards. At distance c, k
      // is 0.25 and an alpha of 200 becomes 157.
      const float k = fmin2(1.0f, d.Dot(d) / (4 * c * c));
      const float a = float(batch[i].colour.A());
      batch[i].colour.SetA(unsigned(PyrelTrunc(a - 0.85f * k * a)));
    }
    mRender->Render(batch, cParticleBucket::mapsMatrices, unsigned(n), e);
    mPassCount += unsigned(n);
  }
}

void cParticleRender::FogApply(sParticle* particles, cMatrix** matrices, unsigned int n) {
  const cVector c = mRender ? mRender->GetCameraMatrix().Trans() : cVector();
  for (unsigned i = 0; i < n; ++i) {
    // Distance is taken from the matrix, not from the particle's own position, so particles
    // sharing a matrix get the same amount of fog.
    const cVector at = matrices[i] ? matrices[i]->Trans() : cVector();
    particles[i].colour.rgba = cPyrelFog::mSingleton.GetFoggedRGBA((at - c).Length(), particles[i].colour.rgba);
  }
}
