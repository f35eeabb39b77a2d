// One particle's visible state from its birth time, its seed, a transform and
// the descriptor's current behaviour, in closed form: the same inputs always
// give the same particle, in any order and any number of times.
#include <cmath>

#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlesystem.h"

namespace {
float Sq(float v) { return v * v; }

uint32_t Trunc8(float v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return 0xFFu;
  return uint32_t(v) & 0xFFu;
}

void Draw(cParticleRandomSeed& seed, cVector& out, const cVector& base, const cVector& var) {
  seed.Build(out, base, var);
}
}  // namespace

// Draws its random values from the seed in one fixed order, and a flag that skips a draw shifts
// those after it, so moving or adding a draw changes the later properties of existing effects. A
// return of 0 means no particle at msNow and leaves out untouched.
int cParticleEmitter::ParticleBuild(sParticle* out, const cMatrix* m, cParticleRandomSeedHW& seed,
                                    const cTime& birth, const cParticleDescriptor* d) const {
  if (!out || !d) return 0;
  const cParticleBehaviour* b = d->mCurrentBehaviour ? d->mCurrentBehaviour : d->mFirstBehaviour;
  if (!b) return 0;
  const uint32_t flags = b->mFlags;

  // 1-2. Age and life.
  float age = msNow.SecondsSince(birth);
  const float life = seed.Build(b->mLifeBase, b->mLifeVariance);
  // Reversed, the age runs down from the life: 0.5 s into a life of 2 s counts as 1.5 s. Past the
  // end it turns negative, which is why the next line tests both ends.
  if (flags & PB_DO_REVERSE) age = life - age;
  if (life < age || age < 0 || !(life > 0 || age == 0)) return 0;
  const float u = life > 0 ? age / life : 0.0f;
  const float age2 = age * age;

  // 3. Motion time.
  float t = age, t2 = age2;
  if (flags & PB_DO_DRAG) {
    // Drag bends the motion time only. With factor 0.5 and life 2, half way through k is 0.5 −
    // 0.125 = 0.375 and t is 0.75 s instead of 1 s; size, colour and frame keep the true age.
    float k = u - b->mDragFactor * u * u;
    if (flags & PB_DO_REVERSE) k = 1 - k;
    t = life * k;
    t2 = t * t;
  }

  // 4-6. Start, velocity, acceleration.
  cVector P, V, A;
  Draw(seed, P, b->mPosBase, b->mPosVariance);
  Draw(seed, V, b->mVelBase, b->mVelVariance);
  Draw(seed, A, b->mAccBase, b->mAccVariance);
  if ((flags & PB_DO_INHERITVEL) && m) V += cVector(m->row[0].w, m->row[1].w, m->row[2].w);
  if (flags & PB_DO_RADIAL) {
    cVector D;
    Draw(seed, D, cVector(-1, -1, -1), cVector(2, 2, 2));
    // Scaling by V before normalising drops an axis without velocity: V = (1, 0, 1) keeps the ring
    // flat in XZ. V is still needed as drawn here, so it is turned along D only afterwards.
    D = cVector::Mul(D, V);
    D.Normalise();
    P += cVector::Mul(D, b->mRingRadius);
    V = cVector::Mul(V, D);
    A = cVector::Mul(A, D);
  }

  // 7. The second position of a tilted particle, 0.05 s ahead.
  cVector Q;
  const bool tilt = d->mShape == PD_SHAPE_TILT;
  if (tilt) {
    const float ta = t + 0.05f;
    // Has to come before step 8, which multiplies V and A by the time in place.
    Q = P + V * ta + A * (ta * ta);
    Q *= b->mScale;
    Q += mForces * Sq(age + 0.05f);
  }

  // 8. The path.
  V *= t;
  A *= t2;
  P += V;
  P += A;
  P *= b->mScale;
  // Added after the scale, so mScale does not change the effect of the forces.
  P += mForces * age2;

  // 9. Offset rotation swings the whole path about the emitter.
  if (flags & PB_DO_OFFSETROT) {
    cVector R, RV, RA;
    Draw(seed, R, b->mOffsetRotBase, b->mOffsetRotVariance);
    Draw(seed, RV, b->mOffsetRotVelBase, b->mOffsetRotVelVariance);
    Draw(seed, RA, b->mOffsetRotAccBase, b->mOffsetRotAccVariance);
    R += RV * t + RA * t2;
    cMatrix M;
    M.BuildRotate(R);
    P = M.ApplyAxes(P);
    if (tilt) Q = M.ApplyAxes(Q);
  }

  // 10. Waveforms on the position.
  const uint32_t waveFlags[3] = {PB_DO_WAVEX, PB_DO_WAVEY, PB_DO_WAVEZ};
  for (int axis = 0; axis < 3; ++axis) {
    const cParticleWaveForm* w = b->mWaveForm[PARTICLE_BEHWAVE_X + unsigned(axis)];
    if (!(flags & waveFlags[axis]) || !w) continue;
    const float f = w->Evaluate(age);
    (&P.x)[axis] *= f;
    (&Q.x)[axis] *= f;
  }

  // 11. Positions.
  if (d->mShape == PD_SHAPE_AXIS) out->second = P + b->mAxisBase;
  else if (tilt) out->second = Q;
  out->position = P;

  // 12. Rotation.
  if (flags & PB_DO_ROTATE) {
    const float rz = seed.Build(b->mRotBase.z, b->mRotVariance.z);
    const float rv = seed.Build(b->mRotVelBase.z, b->mRotVelVariance.z);
    const float ra = seed.Build(b->mRotAccBase.z, b->mRotAccVariance.z);
    out->rotation[0] = out->rotation[1] = 0;
    // The acceleration term has no half in it, as on the path: speed 1, acceleration 2 and t = 3
    // from angle 0 give 3 + 18 = 21.
    out->rotation[2] = rz + t * rv + t2 * ra;
  } else if (flags & PB_DO_ROTXYZ) {
    cVector R0, RV, RA;
    Draw(seed, R0, b->mRotBase, b->mRotVariance);
    Draw(seed, RV, b->mRotVelBase, b->mRotVelVariance);
    Draw(seed, RA, b->mRotAccBase, b->mRotAccVariance);
    const cVector r = R0 + RV * t + RA * t2;
    out->rotation[0] = r.x;
    out->rotation[1] = r.y;
    out->rotation[2] = r.z;
  } else {
    out->rotation[0] = out->rotation[1] = out->rotation[2] = 0;
  }

  // 13. Size, with the true age.
  if (flags & PB_DO_SIZEXYZ) {
    cVector S0, SV, SA;
    Draw(seed, S0, b->mSizeBase, b->mSizeVariance);
    Draw(seed, SV, b->mSizeVelBase, b->mSizeVelVariance);
    Draw(seed, SA, b->mSizeAccBase, b->mSizeAccVariance);
    const cVector s = (S0 + SV * age + SA * age2) * b->mScale;
    out->size[0] = s.x;
    out->size[1] = s.y;
    out->size[2] = s.z;
  } else {
    const float s0 = seed.Build(b->mSizeBase.x, b->mSizeVariance.x);
    const float sv = seed.Build(b->mSizeVelBase.x, b->mSizeVelVariance.x);
    const float sa = seed.Build(b->mSizeAccBase.x, b->mSizeAccVariance.x);
    const float s = (s0 + age * sv + age2 * sa) * b->mScale;
    out->size[0] = out->size[1] = out->size[2] = s;
  }

  // 14. Base colour.
  cColour8 colour = b->mRGBA0;
  if (b->mRGBAVarianceMode == PB_RGBVAR_LINEAR) {
    // One draw serves the four channels, so the colour lies on the line from RGBA0 to RGBA1.
    const float r = seed.Build(0, 1);
    cVector c0, c1, c;
    c0.FromU32(b->mRGBA0.rgba);
    c1.FromU32(b->mRGBA1.rgba);
    c.Set(c0.x + r * (c1.x - c0.x), c0.y + r * (c1.y - c0.y), c0.z + r * (c1.z - c0.z), c0.w + r * (c1.w - c0.w));
    colour.SetRGBA(c);
  } else if (b->mRGBAVarianceMode == PB_RGBVAR_INDEPENDENT) {
    colour = b->mColourMin + cColour8(seed.s) * b->mColourRange;
  }

  // 15. Colour steps.
  if (const uint32_t steps = b->mStepCount) {
    // i ends as the count of leading steps that start before u, and outside the range the end
    // colours hold. With times 0.2 and 0.6, u = 0.3 gives i = 1 and a weight of 0.1 / 0.4 = 0.25.
    uint32_t i = 0;
    while (i < steps && b->mStepTime[i] < u) ++i;
    cColour8 step;
    if (i == 0) {
      step = b->mStepColour[0];
    } else if (i == steps) {
      step = b->mStepColour[steps - 1];
    } else {
      const float span = b->mStepTime[i] - b->mStepTime[i - 1];
      step.Lerp(b->mStepColour[i - 1], b->mStepColour[i], span > 0 ? (u - b->mStepTime[i - 1]) / span : 0.0f);
    }
    colour *= step;
  }

  // 16. A colour waveform replaces the colour, keeping RGBA0's alpha.
  if ((flags & PB_DO_WAVERGB) && b->mWaveForm[PARTICLE_BEHWAVE_RGB]) {
    colour = b->mRGBA0 * b->mWaveForm[PARTICLE_BEHWAVE_RGB]->Evaluate(age);
    colour.SetA(b->mRGBA0.A());
  }

  // 17. Alpha: waveform, then the fades as fractions of the life.
  float alpha = float(colour.A());
  if ((flags & PB_DO_WAVEALPHA) && b->mWaveForm[PARTICLE_BEHWAVE_ALPHA])
    alpha = std::trunc(b->mWaveForm[PARTICLE_BEHWAVE_ALPHA]->Evaluate(age) * alpha);
  // Neither division can meet zero: the first needs a fade-in above u, the second a fade-out below
  // u, which is at most 1. With fade-out 0.5, u = 0.75 and alpha 200 the result is 100.
  if (u < b->mAlphaFadeIn) alpha = std::trunc((u / b->mAlphaFadeIn) * alpha);
  else if (u > b->mAlphaFadeOut) alpha = std::trunc((1 - (u - b->mAlphaFadeOut) / (1 - b->mAlphaFadeOut)) * alpha);
  colour.SetA(Trunc8(alpha));
  out->colour = colour;

  // 18. Frame.
  out->frame = 0;
  const cParticleMaterial* mat = d->mMaterial;
  if (mat && (mat->mFlags & PM_FLAG_MULTIFRAME)) {
    seed.Step();
    // Rounds variance × random / 65536 to the nearest whole frame, in 64 bits so the product
    // cannot overflow: variance 4 and random 40000 give 2.
    const int32_t start = mat->mFrameBase + int32_t((int64_t(mat->mFrameVariance) * int64_t(seed.s % 65536u) + 32768) >> 16);
    const float f = float(mat->mFps) * age + float(start);
    const float n = float(mat->mFrameCount ? mat->mFrameCount : 1);
    // Wraps the running frame but keeps its fraction: 10 fps, 1.25 s and start 2 give 14.5, which
    // with 8 frames becomes 6.5.
    out->frame = f - n * std::trunc(f / n);
  }
  return 1;
}
