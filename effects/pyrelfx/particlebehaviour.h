// What a particle does over its life: the random generator every property is
// drawn from, waveforms over a particle's age with their shared tables, and the
// behaviour keyframes that a descriptor blends by its scaler.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}

struct cParticleRandomSeed {
  uint32_t s = 0;

  void Step() { s = s * 69069u + 41u; }
  // base + variance × r, r in [0, 1) from the low 23 bits of the new state.
  float Build(float base, float variance);
  // z, y, then x; out.w = 0.
  void Build(cVector& out, const cVector& base, const cVector& variance);

  static uint32_t mBaseSeed;  // 0x12345678; each bucket and instance takes it + 42
};

enum eParticleWaveType : uint32_t {
  PARTICLE_WAVE_NULL = 0,
  PARTICLE_WAVE_NOISE = 1,
  PARTICLE_WAVE_NOISE_SMOOTH = 2,
  PARTICLE_WAVE_SQUARE = 3,
  PARTICLE_WAVE_SAW = 4,
  PARTICLE_WAVE_SAW_INV = 5,
  PARTICLE_WAVE_SIN = 6,
  PARTICLE_WAVE_TRIANGLE = 7,
};

// The behaviour channels a waveform can drive.
enum eParticleBehWave : uint32_t {
  PARTICLE_BEHWAVE_ALPHA = 0,
  PARTICLE_BEHWAVE_RGB = 1,
  PARTICLE_BEHWAVE_X = 2,
  PARTICLE_BEHWAVE_Y = 3,
  PARTICLE_BEHWAVE_Z = 4,
  PARTICLE_BEHWAVE_COUNT = 5,
};

struct cParticleWaveForm {
  uint32_t mFirst = 0;
  uint32_t mType = PARTICLE_WAVE_SIN;
  float mBase = 0, mPhase = 0, mFreq = 1, mAmp = 1, mClampMin = 0, mClampMax = 1;
  float mBaseVariance = 0, mPhaseVariance = 0, mFreqVariance = 0, mAmpVariance = 0;
  float mClampMinVariance = 0, mClampMaxVariance = 0;

  void Init() { *this = cParticleWaveForm(); }
  // BASE + AMP × the table value at the age, clamped.
  float Evaluate(float t) const;
  // A copy with its fields drawn from their variances (AMP, BASE, CLAMP_MIN,
  // CLAMP_MAX, FREQ, PHASE); TYPE 0 gives 1.
  float Evaluate(float t, cParticleRandomSeed& seed) const;
  void Lerp(const cParticleWaveForm& a, const cParticleWaveForm& b, float x);
};

// Six tables of 512 entries: noise, saw, inverse saw, sine, square, triangle.
struct cParticleWaveFormTable {
  static constexpr int kSize = 512;
  enum : int { kNoise = 0, kSaw = 512, kSawInv = 1024, kSin = 1536, kSquare = 2048, kTriangle = 2560 };
  float mTable[6 * kSize];

  void NoiseTableBuild();
  void SawToothTableBuild();
  void SawToothInvTableBuild();
  void SinTableBuild();
  void SquareTableBuild();
  void TriangleTableBuild();
  void BuildAll();

  static cParticleWaveFormTable mSingleton;
};

struct cParticleRadiusBuilder {
  // Smallest and largest p + v t + a t² over p, v, a at base and base + variance
  // and 0 ≤ t ≤ T.
  static void Build(float p, float pv, float v, float vv, float a, float av, float life, float& lo, float& hi);
  static void Build(const cVector& p, const cVector& pv, const cVector& v, const cVector& vv, const cVector& a,
                    const cVector& av, float life, cVector& lo, cVector& hi);
};

enum : uint32_t {
  PB_DO_ROTATE = 0x1,
  PB_DO_REVERSE = 0x8,
  PB_DO_RADIAL = 0x10,
  PB_DO_OFFSETROT = 0x20,
  PB_DO_ROTXYZ = 0x40,
  PB_DO_SIZEXYZ = 0x80,
  PB_DO_DRAG = 0x100,
  PB_DO_BURST = 0x200,
  PB_DO_INHERITVEL = 0x800,
  PB_DO_CLONE = 0x1000,
  PB_DO_WAVEALPHA = 0x2000,
  PB_DO_WAVERGB = 0x4000,
  PB_DO_WAVEX = 0x8000,
  PB_DO_WAVEY = 0x10000,
  PB_DO_WAVEZ = 0x20000,
  PB_DO_COLOURSTEP0 = 0x40000,
};

enum : uint32_t { PB_RGBVAR_NONE = 0, PB_RGBVAR_INDEPENDENT = 1, PB_RGBVAR_LINEAR = 2 };

// One keyframe of everything a particle does.
struct cParticleBehaviour {
  cVector mAccBase, mAccVariance;
  cVector mAxisBase;
  cVector mOffsetRotBase, mOffsetRotVariance, mOffsetRotVelBase, mOffsetRotVelVariance, mOffsetRotAccBase,
      mOffsetRotAccVariance;
  cVector mRotBase, mRotVariance, mRotVelBase, mRotVelVariance, mRotAccBase, mRotAccVariance;
  cVector mPivotPoint;
  cVector mPosBase, mPosVariance;
  cVector mRingRadius;
  cVector mSizeBase, mSizeVariance, mSizeVelBase, mSizeVelVariance, mSizeAccBase, mSizeAccVariance;
  cVector mVelBase, mVelVariance;
  float mColourDiff[4];
  cColour8 mRGBA0, mRGBA1;
  cColour8 mColourMin, mColourRange;
  cColour8 mColour[4];
  float mColourTime[4];
  cColour8 mStepColour[4];
  float mStepTime[4];
  uint32_t mStepCount;
  uint32_t mRGBAVarianceMode;
  float mAlphaFadeIn, mAlphaFadeOut;
  float mCellSize;
  float mCloneScaleInTime;
  float mDragFactor;
  float mMass;
  float mEmissionRateBase, mEmissionRateVariance;
  float mLifeBase, mLifeVariance;
  float mRadius;
  float mScale;
  uint32_t mEmissionCountClamp;
  uint32_t mFlags;
  cParticleWaveForm* mWaveForm[PARTICLE_BEHWAVE_COUNT];
  cParticleBehaviour* mNext;

  void Init();
  void DeInit();
  void Build();
  void BuildColourSteps();
  void BuildRadius();
  float GetDurationMax() const { return mLifeBase + mLifeVariance; }
  void Lerp(const cParticleBehaviour* a, const cParticleBehaviour* b, float x);
  cParticleWaveForm* WaveFormAdd(uint32_t kind);
  void WaveFormRemove(uint32_t kind);
  void AlphaReScale(float x);
  void RGBReScale(float x);
  static unsigned char PB_ColourScale(unsigned char c, float x);
};

// Behaviours and blend scratches that exist.
extern int gParticleDescriptorBehCount;

// The allocator descriptors, behaviours, materials and waveforms come from.
void ParticleObjectsSetAllocator(Vorn::Allocator::ITaggedAllocator* alloc);
Vorn::Allocator::ITaggedAllocator* ParticleObjectsAllocator();
void* ParticleObjectAlloc(unsigned long size, const char* tag);
void ParticleObjectFree(void* p);
