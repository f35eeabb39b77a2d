/*
 * Produces the numbers a particle lives by: random draws from a linear congruential generator,
 * waveform values looked up in shared tables, and the derived fields of a behaviour. BuildAll has
 * to fill the table singleton before Evaluate reads it, since static storage starts at zero. A
 * behaviour goes through Init, then edits to its base fields, then Build, which recomputes colour
 * ranges, packed colour steps and the radius. Lerp and the two rescale methods run Build
 * themselves after changing fields. Waveforms hang off a behaviour by pointer, made by WaveFormAdd
 * and released by WaveFormRemove or DeInit.
 */
#include "effects/pyrelfx/particlebehaviour.h"

#include <cmath>
#include <cstring>
#include <new>

uint32_t cParticleRandomSeed::mBaseSeed = 0x12345678u;
cParticleWaveFormTable cParticleWaveFormTable::mSingleton;
int gParticleDescriptorBehCount = 0;

// ---- Random generator -------------------------------------------------------

float cParticleRandomSeed::Build(float base, float variance) {
  // Stepping before reading means each draw uses up one state, so adding, dropping or reordering
  // draws changes every later value from the same seed.
  Step();
  // The exponent bits of 1.0f with random mantissa bits make a float in [1, 2), and taking 1 off
  // gives the fraction. Low bits of 0x400000 give 1.5, so base 2 with variance 4 returns 4.
  const uint32_t bits = 0x3F800000u | (s & 0x007FFFFFu);
  float one;
  std::memcpy(&one, &bits, 4);
  return base + variance * (one - 1.0f);
}

void cParticleRandomSeed::Build(cVector& out, const cVector& base, const cVector& variance) {
  out.z = Build(base.z, variance.z);
  out.y = Build(base.y, variance.y);
  out.x = Build(base.x, variance.x);
  out.w = 0;
}

// ---- Waveforms ---------------------------------------------------------------

void cParticleWaveFormTable::NoiseTableBuild() {
  // A fixed local seed keeps the noise table the same on each run and leaves mBaseSeed alone.
  uint32_t s = 0x12345678u;
  for (int i = 0; i < kSize; ++i) {
    // Dividing by 65535 lets an entry reach exactly 1. Entry 0 is 0x5678, or 22136, over 65535,
    // about 0.338.
    mTable[kNoise + i] = float(s % 65536u) / 65535.0f;
    s = s * 69069u + 41u;
  }
}
void cParticleWaveFormTable::SawToothTableBuild() {
  for (int i = 0; i < kSize; ++i) mTable[kSaw + i] = float(i) / 511.0f;
}
void cParticleWaveFormTable::SawToothInvTableBuild() {
  for (int i = 0; i < kSize; ++i) mTable[kSawInv + i] = 1.0f - float(i) / 511.0f;
}
void cParticleWaveFormTable::SinTableBuild() {
  for (int i = 0; i < kSize; ++i)
    mTable[kSin + i] = 0.5f + 0.5f * std::sin(2.0f * 3.14159265358979f * float(i) / 511.0f);
}
void cParticleWaveFormTable::SquareTableBuild() {
  for (int i = 0; i < kSize; ++i) mTable[kSquare + i] = i < 256 ? 1.0f : 0.0f;
}
void cParticleWaveFormTable::TriangleTableBuild() {
  // Climbs from 0 to 255/256, peaks at exactly 1 in entry 256, then falls to 1/256 in the last
  // entry.
  for (int i = 0; i < kSize; ++i)
    mTable[kTriangle + i] = i <= 255 ? float(i) / 256.0f : 1.0f - float(i - 256) / 256.0f;
}
void cParticleWaveFormTable::BuildAll() {
  NoiseTableBuild();
  SawToothTableBuild();
  SawToothInvTableBuild();
  SinTableBuild();
  SquareTableBuild();
  TriangleTableBuild();
}

float cParticleWaveForm::Evaluate(float t) const {
  const float* table = cParticleWaveFormTable::mSingleton.mTable;
  // One unit of age times frequency spans 511 entries: at frequency 1 and phase 0, age 0.5 gives x
  // = 255.5 and entry 255, the last high entry of the square wave.
  const float x = (t * mFreq + mPhase) * 511.0f;
  // Out-of-range ages (not a number, beyond 32 bits) read entry 0.
  const int64_t k = std::isfinite(x) && std::fabs(x) < 9.2e18f ? int64_t(x) : 0;
  // The mask wraps both ways: 1022 reads entry 510, and -1 reads entry 511.
  const unsigned i = unsigned(k) & 511u;
  float v;
  switch (mType) {
    case PARTICLE_WAVE_NOISE: v = table[cParticleWaveFormTable::kNoise + i]; break;
    case PARTICLE_WAVE_NOISE_SMOOTH: {
      const float a = table[cParticleWaveFormTable::kNoise + i];
      // The neighbour index wraps too, so entry 511 blends towards entry 0. With x = 10.25 the
      // result lies a quarter of the way from entry 10 to entry 11.
      const float b = table[cParticleWaveFormTable::kNoise + ((i + 1) & 511u)];
      v = a + (x - float(k)) * (b - a);
      break;
    }
    case PARTICLE_WAVE_SQUARE: v = table[cParticleWaveFormTable::kSquare + i]; break;
    case PARTICLE_WAVE_SAW: v = table[cParticleWaveFormTable::kSaw + i]; break;
    case PARTICLE_WAVE_SAW_INV: v = table[cParticleWaveFormTable::kSawInv + i]; break;
    case PARTICLE_WAVE_SIN: v = table[cParticleWaveFormTable::kSin + i]; break;
    case PARTICLE_WAVE_TRIANGLE: v = table[cParticleWaveFormTable::kTriangle + i]; break;
    // A type without a table acts as a constant 1, so the result is mBase + mAmp, still clamped.
    default: v = 1.0f; break;
  }
  float r = mBase + mAmp * v;
  // The lower clamp comes last, so it wins when variance has pushed mClampMin above mClampMax.
  if (r > mClampMax) r = mClampMax;
  if (r < mClampMin) r = mClampMin;
  return r;
}

float cParticleWaveForm::Evaluate(float t, cParticleRandomSeed& seed) const {
  // Returns before any draw, so a null waveform leaves the caller's seed where it was; other types
  // advance it by six steps.
  if (mType == PARTICLE_WAVE_NULL) return 1.0f;
  // The draws go into a copy because the waveform itself is shared and must keep its base values
  // for the next evaluation.
  cParticleWaveForm w = *this;
  w.mAmp = seed.Build(mAmp, mAmpVariance);
  w.mBase = seed.Build(mBase, mBaseVariance);
  w.mClampMin = seed.Build(mClampMin, mClampMinVariance);
  w.mClampMax = seed.Build(mClampMax, mClampMaxVariance);
  w.mFreq = seed.Build(mFreq, mFreqVariance);
  w.mPhase = seed.Build(mPhase, mPhaseVariance);
  return w.Evaluate(t);
}

void cParticleWaveForm::Lerp(const cParticleWaveForm& a, const cParticleWaveForm& b, float x) {
  auto mix = [x](float p, float q) { return p + (q - p) * x; };
  // These two can't be blended, so they come from a whatever x is.
  mFirst = a.mFirst;
  mType = a.mType;
  mBase = mix(a.mBase, b.mBase);
  mPhase = mix(a.mPhase, b.mPhase);
  mFreq = mix(a.mFreq, b.mFreq);
  mAmp = mix(a.mAmp, b.mAmp);
  mClampMin = mix(a.mClampMin, b.mClampMin);
  mClampMax = mix(a.mClampMax, b.mClampMax);
  mBaseVariance = mix(a.mBaseVariance, b.mBaseVariance);
  mPhaseVariance = mix(a.mPhaseVariance, b.mPhaseVariance);
  mFreqVariance = mix(a.mFreqVariance, b.mFreqVariance);
  mAmpVariance = mix(a.mAmpVariance, b.mAmpVariance);
  mClampMinVariance = mix(a.mClampMinVariance, b.mClampMinVariance);
  mClampMaxVariance = mix(a.mClampMaxVariance, b.mClampMaxVariance);
}

// ---- Radius ------------------------------------------------------------------

void cParticleRadiusBuilder::Build(float p, float pv, float v, float vv, float a, float av, float life,
                                   float& lo, float& hi) {
  // Covers t = 0. For a fixed t the position is linear in p, v and a, so its extremes lie where
  // each is at one end of its range; the loops need only try those combinations.
  lo = fmin2(p, p + pv);
  hi = fmax2(p, p + pv);
  const float ps[2] = {p, p + pv}, vs[2] = {v, v + vv}, as[2] = {a, a + av};
  for (float pp : ps)
    for (float vq : vs)
      for (float aq : as) {
        const float at = pp + vq * life + aq * life * life;
        lo = fmin2(lo, at);
        hi = fmax2(hi, at);
      }
  for (float vq : vs)
    for (float aq : as) {
      // A curve can also peak between birth and death, at t = -v / 2a. With p 0, v 4, a -1 and
      // life 3 the end value is 3, but the peak at t = 2 is 4. Zero acceleration has no turning
      // point, and zero speed puts it at t = 0, already covered.
      if (aq == 0 || vq == 0) continue;
      const float t = -vq / (2 * aq);
      if (!(t > 0 && t < life)) continue;
      for (float pp : ps) {
        const float at = pp + vq * t + aq * t * t;
        lo = fmin2(lo, at);
        hi = fmax2(hi, at);
      }
    }
}

void cParticleRadiusBuilder::Build(const cVector& p, const cVector& pv, const cVector& v, const cVector& vv,
                                   const cVector& a, const cVector& av, float life, cVector& lo, cVector& hi) {
  Build(p.x, pv.x, v.x, vv.x, a.x, av.x, life, lo.x, hi.x);
  Build(p.y, pv.y, v.y, vv.y, a.y, av.y, life, lo.y, hi.y);
  Build(p.z, pv.z, v.z, vv.z, a.z, av.z, life, lo.z, hi.z);
  lo.w = hi.w = 0;
}

// ---- Behaviours --------------------------------------------------------------

void cParticleBehaviour::Init() {
  // Zeroes the waveform pointers without freeing them, so a behaviour that owns waveforms needs
  // DeInit first. Derived fields such as mRadius and mColourMin stay zero until Build.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mPivotPoint.Set(0.5f, 0.5f, 0.5f);
  mSizeBase.Set(0.5f, 0.5f, 0);
  mVelBase.Set(0, 1, 0);
  mRGBA0 = mRGBA1 = cColour8(0x80808080u);
  for (auto& c : mColour) c = cColour8(0xFFFFFFFFu);
  mAlphaFadeOut = 1.0f;
  mCellSize = 1.0f;
  mEmissionRateBase = 7.0f;
  mLifeBase = 1.0f;
  mScale = 1.0f;
}

void cParticleBehaviour::DeInit() {
  // Empty slots are skipped, so a second DeInit does nothing.
  for (uint32_t k = 0; k < PARTICLE_BEHWAVE_COUNT; ++k) WaveFormRemove(k);
}

void cParticleBehaviour::Build() {
  for (int i = 0; i < 4; ++i) {
    const unsigned a = mRGBA0.Channel(i), b = mRGBA1.Channel(i);
    // Signed, so it keeps the direction from mRGBA0 to mRGBA1, while the minimum and range below
    // don't. Channels of 200 and 50 give a difference of -150, a minimum of 50 and a range of 150.
    mColourDiff[i] = float(int(b) - int(a));
  }
  uint32_t lo = 0, range = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned a = mRGBA0.Channel(i), b = mRGBA1.Channel(i);
    const unsigned mn = a < b ? a : b, mx = a < b ? b : a;
    lo |= mn << (8 * i);
    range |= (mx - mn) << (8 * i);
  }
  mColourMin = cColour8(lo);
  mColourRange = cColour8(range);
  BuildColourSteps();
  BuildRadius();
}

void cParticleBehaviour::BuildColourSteps() {
  mStepCount = 0;
  for (int i = 0; i < 4; ++i) {
    // The four step flags are consecutive bits from PB_DO_COLOURSTEP0. Enabled steps are packed to
    // the front in index order, not sorted by time: with steps 0 and 2 on, mColour[2] lands in
    // slot 1 and mStepCount is 2. Slots from mStepCount on may hold old values.
    if (!(mFlags & (PB_DO_COLOURSTEP0 << i))) continue;
    mStepColour[mStepCount] = mColour[i];
    mStepTime[mStepCount] = mColourTime[i];
    ++mStepCount;
  }
}

namespace {
float Length(const cVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
}  // namespace

void cParticleBehaviour::BuildRadius() {
  const bool xyz = (mFlags & PB_DO_SIZEXYZ) != 0;
  // Without PB_DO_SIZEXYZ only the x component of each size vector counts; with it the vector's
  // length stands for the size.
  auto fig = [xyz](const cVector& v) { return xyz ? Length(v) : v.x; };
  const float life = mLifeBase + mLifeVariance;
  cVector plo, phi;
  cParticleRadiusBuilder::Build(mPosBase, mPosVariance, mVelBase, mVelVariance, mAccBase, mAccVariance, life, plo,
                                phi);
  float slo, shi;
  cParticleRadiusBuilder::Build(fig(mSizeBase), fig(mSizeVariance), fig(mSizeVelBase), fig(mSizeVelVariance),
                                fig(mSizeAccBase), fig(mSizeAccVariance), life, slo, shi);
  const cVector lo(slo + plo.x, slo + plo.y, slo + plo.z);
  const cVector hi(shi + phi.x, shi + phi.y, shi + phi.z);
  // The farther corner from the origin decides. The values set by Init give a high corner of (0.5,
  // 1.5, 0.5) and a radius of about 1.66.
  mRadius = fmax2(Length(lo), Length(hi)) * mScale;
}

void cParticleBehaviour::Lerp(const cParticleBehaviour* a, const cParticleBehaviour* b, float x) {
  // With either end missing the target keeps its old contents.
  if (!a || !b) return;
  auto vec = [x](cVector& out, const cVector& p, const cVector& q) {
    out.x = p.x + (q.x - p.x) * x;
    out.y = p.y + (q.y - p.y) * x;
    out.z = p.z + (q.z - p.z) * x;
    out.w = p.w + (q.w - p.w) * x;
  };
  auto mix = [x](float p, float q) { return p + (q - p) * x; };
  vec(mAccBase, a->mAccBase, b->mAccBase);
  vec(mAccVariance, a->mAccVariance, b->mAccVariance);
  vec(mAxisBase, a->mAxisBase, b->mAxisBase);
  vec(mOffsetRotBase, a->mOffsetRotBase, b->mOffsetRotBase);
  vec(mOffsetRotVariance, a->mOffsetRotVariance, b->mOffsetRotVariance);
  vec(mOffsetRotVelBase, a->mOffsetRotVelBase, b->mOffsetRotVelBase);
  vec(mOffsetRotVelVariance, a->mOffsetRotVelVariance, b->mOffsetRotVelVariance);
  vec(mOffsetRotAccBase, a->mOffsetRotAccBase, b->mOffsetRotAccBase);
  vec(mOffsetRotAccVariance, a->mOffsetRotAccVariance, b->mOffsetRotAccVariance);
  vec(mRotBase, a->mRotBase, b->mRotBase);
  vec(mRotVariance, a->mRotVariance, b->mRotVariance);
  vec(mRotVelBase, a->mRotVelBase, b->mRotVelBase);
  vec(mRotVelVariance, a->mRotVelVariance, b->mRotVelVariance);
  vec(mRotAccBase, a->mRotAccBase, b->mRotAccBase);
  vec(mRotAccVariance, a->mRotAccVariance, b->mRotAccVariance);
  vec(mPivotPoint, a->mPivotPoint, b->mPivotPoint);
  vec(mPosBase, a->mPosBase, b->mPosBase);
  vec(mPosVariance, a->mPosVariance, b->mPosVariance);
  vec(mRingRadius, a->mRingRadius, b->mRingRadius);
  vec(mSizeBase, a->mSizeBase, b->mSizeBase);
  vec(mSizeVariance, a->mSizeVariance, b->mSizeVariance);
  vec(mSizeVelBase, a->mSizeVelBase, b->mSizeVelBase);
  vec(mSizeVelVariance, a->mSizeVelVariance, b->mSizeVelVariance);
  vec(mSizeAccBase, a->mSizeAccBase, b->mSizeAccBase);
  vec(mSizeAccVariance, a->mSizeAccVariance, b->mSizeAccVariance);
  vec(mVelBase, a->mVelBase, b->mVelBase);
  vec(mVelVariance, a->mVelVariance, b->mVelVariance);
  mAlphaFadeIn = mix(a->mAlphaFadeIn, b->mAlphaFadeIn);
  mAlphaFadeOut = mix(a->mAlphaFadeOut, b->mAlphaFadeOut);
  mCellSize = mix(a->mCellSize, b->mCellSize);
  mDragFactor = mix(a->mDragFactor, b->mDragFactor);
  mMass = mix(a->mMass, b->mMass);
  mEmissionRateBase = mix(a->mEmissionRateBase, b->mEmissionRateBase);
  mEmissionRateVariance = mix(a->mEmissionRateVariance, b->mEmissionRateVariance);
  mLifeBase = mix(a->mLifeBase, b->mLifeBase);
  mLifeVariance = mix(a->mLifeVariance, b->mLifeVariance);
  mScale = mix(a->mScale, b->mScale);
  for (int i = 0; i < 4; ++i) mColourTime[i] = mix(a->mColourTime[i], b->mColourTime[i]);
  mRGBA0.Lerp(a->mRGBA0, b->mRGBA0, x);
  mRGBA1.Lerp(a->mRGBA1, b->mRGBA1, x);
  mColourRange.Lerp(a->mColourRange, b->mColourRange, x);
  for (int i = 0; i < 4; ++i) mColour[i].Lerp(a->mColour[i], b->mColour[i], x);
  // Flags, modes and counts can't be mixed, so they switch over at the halfway point; x = 0.5
  // already takes b.
  const cParticleBehaviour* d = x < 0.5f ? a : b;
  mFlags = d->mFlags;
  mRGBAVarianceMode = d->mRGBAVarianceMode;
  mEmissionCountClamp = d->mEmissionCountClamp;
  mStepCount = d->mStepCount;
  // Copies pointers, not waveforms. The target only borrows them, so calling DeInit, WaveFormAdd
  // or WaveFormRemove on it would free waveforms the source still uses.
  for (unsigned i = 0; i < PARTICLE_BEHWAVE_COUNT; ++i) mWaveForm[i] = d->mWaveForm[i];
  // Has to follow the flag copy, because the colour steps and the radius both depend on mFlags.
  Build();
}

cParticleWaveForm* cParticleBehaviour::WaveFormAdd(uint32_t kind) {
  if (kind >= PARTICLE_BEHWAVE_COUNT) return nullptr;
  // The old waveform goes first, so pointers to it die here and a failed allocation leaves the
  // slot empty. The behaviour owns the returned waveform.
  WaveFormRemove(kind);
  void* mem = ParticleObjectAlloc(sizeof(cParticleWaveForm), "Pyrel::WaveForm::");
  if (!mem) return nullptr;
  auto* w = new (mem) cParticleWaveForm();
  w->Init();
  mWaveForm[kind] = w;
  return w;
}

void cParticleBehaviour::WaveFormRemove(uint32_t kind) {
  if (kind >= PARTICLE_BEHWAVE_COUNT || !mWaveForm[kind]) return;
  // No destructor call is needed, as a waveform holds only plain numbers.
  ParticleObjectFree(mWaveForm[kind]);
  mWaveForm[kind] = nullptr;
}

unsigned char cParticleBehaviour::PB_ColourScale(unsigned char c, float x) {
  float v = float(c) * x;
  // The negated test also turns a NaN into 0. Clamping must precede the cast, since converting an
  // out-of-range float is undefined; 200 scaled by 1.5 becomes 255.
  if (!(v > 0)) v = 0;
  if (v > 255) v = 255;
  return static_cast<unsigned char>(v);
}

void cParticleBehaviour::AlphaReScale(float x) {
  // A factor of exactly 1 skips the rebuild. Other factors truncate, so scaling doesn't undo
  // cleanly: 255 halved is 127, and doubled again 254.
  if (x == 1.0f) return;
  auto scaleAlpha = [x](cColour8& c) { c.SetRGBA(c.R(), c.G(), c.B(), PB_ColourScale(uint8_t(c.A()), x)); };
  scaleAlpha(mRGBA0);
  scaleAlpha(mRGBA1);
  for (auto& c : mColour) scaleAlpha(c);
  Build();
}

void cParticleBehaviour::RGBReScale(float x) {
  if (x == 1.0f) return;
  auto scaleRGB = [x](cColour8& c) {
    c.SetRGBA(PB_ColourScale(uint8_t(c.R()), x), PB_ColourScale(uint8_t(c.G()), x),
              PB_ColourScale(uint8_t(c.B()), x), c.A());
  };
  scaleRGB(mRGBA0);
  scaleRGB(mRGBA1);
  // The colour differences, minimum and range were derived from the old end colours.
  Build();
}
