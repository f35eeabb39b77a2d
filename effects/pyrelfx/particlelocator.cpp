/*
 * Keeps the last two transforms of a moving object, derives a velocity and a blended matrix from
 * them, and works out how far a timed fade has got. Update writes samples into two alternating
 * slots, and BridgeUpdate reads both to fill mCurrent. The Register functions construct their
 * objects inside pool blocks and return null when the pool gives none, so callers must check.
 */
#include "effects/pyrelfx/particlelocator.h"

#include <cmath>
#include <new>

cParticleLocatorManager cParticleLocatorManager::mSingleton;
cParticleScalerManager cParticleScalerManager::mSingleton;
cParticleTriggerManager cParticleTriggerManager::mSingleton;

// Truncation gives the result the sign of a: qfmodf(-5, 3) is -2, not 1.
float qfmodf(float a, float b) { return b == 0 ? a : a - b * std::trunc(a / b); }

void cParticleLocator::Init() {
  mCurrent = cMatrix::Identity();
  mVelocity.Zero();
  for (int i = 0; i < 2; ++i) {
    mRot[i].Set(0, 0, 0, 1);
    mPos[i].Zero();
    mTime[i] = cTime();
  }
  mLastBridge = cTime();
  mIndex = 0;
  mFlags = 1;
  mPointer = nullptr;
}

void cParticleLocator::Update(const cMatrix& m, const cTime& t) {
  const uint32_t i = mIndex & 1u;
  mPos[i].Set(m.row[3].x, m.row[3].y, m.row[3].z);
  mRot[i].FromMatrix(m);
  mTime[i] = t;
  // From here mIndex names the older sample, which BridgeUpdate relies on as its starting point.
  mIndex = i ^ 1u;
  const uint32_t newer = i, older = i ^ 1u;
  const float dt = mTime[newer].SecondsSince(mTime[older]);
  // The first sample has no predecessor, so bit 0 forces a velocity of zero once; a time of 0 ms
  // marks a slot not yet filled. Requiring dt > 0 keeps two updates at one time from dividing by
  // zero.
  if (!(mFlags & 1u) && mTime[0].Ms() != 0 && mTime[1].Ms() != 0 && dt > 0) {
    const cVector d = mPos[newer] - mPos[older];
    mVelocity = d * (1.0f / dt);
  } else {
    mFlags &= ~1u;
    mVelocity.Zero();
  }
}

void cParticleLocator::BridgeUpdate(const cTime& t) {
  if (t == mLastBridge) return;
  const uint32_t older = mIndex & 1u, newer = older ^ 1u;
  const float dt = mTime[newer].SecondsSince(mTime[older]);
  cMatrix b;
  mRot[newer].ToMatrix(b);
  b.row[3].Set(mPos[newer].x, mPos[newer].y, mPos[newer].z, 1);
  if (dt > 0 && mTime[older].Ms() != 0) {
    float u = t.SecondsSince(mTime[older]) / dt;
    // The clamp prevents extrapolation past the newest sample, and the negated test also turns a
    // NaN into 0. Samples at 1.0 s and 1.5 s with t at 1.25 s give u = 0.5.
    if (u > 1) u = 1;
    if (!(u >= 0)) u = 0;
    cMatrix a;
    mRot[older].ToMatrix(a);
    a.row[3].Set(mPos[older].x, mPos[older].y, mPos[older].z, 1);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) mCurrent.At(r, c) = a.At(r, c) * (1 - u) + b.At(r, c) * u;
    // The fourth column is rewritten so that the blend stays an affine matrix whatever ToMatrix
    // left there.
    for (int r = 0; r < 3; ++r) mCurrent.At(r, 3) = 0;
    mCurrent.At(3, 3) = 1;
  } else {
    mCurrent = b;
  }
  mLastBridge = t;
}

cParticleLocator* cParticleLocatorManager::RegisterLocator(const char*) {
  void* mem = mPool.Alloc();
  if (!mem) return nullptr;
  auto* l = new (mem) cParticleLocator();
  l->Init();
  return l;
}

float* cParticleScalerManager::RegisterScaler(const char*) {
  void* mem = mPool.Alloc();
  if (!mem) return nullptr;
  return new (mem) float(1.0f);
}

cParticleTrigger* cParticleTriggerManager::RegisterTrigger(const char*) {
  void* mem = mPool.Alloc();
  if (!mem) return nullptr;
  return new (mem) cParticleTrigger{0, cTime(), cTime(), cTime()};
}

int cParticleTrigger::GetStatus(const cTime& now, float fadeIn, float duration, float fadeOut, float pause,
                                float loop, unsigned int infinite, float& fade, float& time) const {
  int phase = 0;
  fade = 0;
  time = now.SecondsSince(mStart) - pause;
  if (time >= 0) {
    // With fadeIn 1, duration 2, fadeOut 1, pause 0 and loop 5, a moment 8.5 s after mStart wraps
    // to 3.5, which lies 0.5 s into the fade-out: phase 3, fade 0.5.
    if (loop != 0) time = qfmodf(time, loop);
    if (time < fadeIn) {
      fade = time / fadeIn;
      phase = 1;
    } else {
      const float r = time - fadeIn;
      if (r < duration || infinite != 0) {
        fade = 1;
        phase = 2;
      } else {
        const float r2 = r - duration;
        if (r2 < fadeOut) {
          fade = 1 - r2 / fadeOut;
          phase = 3;
        }
      }
    }
  }
  if (!mOn) {
    const float d = now.SecondsSince(mLastOff);
    if (d >= 0) {
      if (d < fadeOut) {
        // Taking the smaller fade means that switching off during a fade-in cannot make the effect
        // jump brighter.
        if (phase != 0) {
          phase = 3;
          fade = fmin2(fade, 1 - d / fadeOut);
        } else {
          fade = 0;
        }
      } else {
        fade = 0;
        phase = 0;
      }
    }
  }
  return phase;
}
