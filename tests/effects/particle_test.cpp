/*
 * Checks the particle library's data objects without drawing: waveforms, random seeds, behaviours,
 * descriptors, materials, locators, scalers, triggers and the counting allocator. A typical test
 * brings an object to its defaults with Init, changes a few fields, calls Build or an evaluating
 * method and compares the result with numbers worked out by hand. Seeds and times are passed in
 * explicitly, so no result hangs on a clock. What a test registers with cPyrelFX it also
 * unregisters, and descriptors are closed with DeInit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlestats.h"
#include "pyreltest.h"

namespace {

using ParticleObjects = PyrelTest;

TEST_F(ParticleObjects, SquareAndSineWaves) {
  cParticleWaveForm w;
  w.Init();
  w.mType = PARTICLE_WAVE_SQUARE;
  w.mBase = 0.25f;
  w.mAmp = 0.5f;
  // High for ages below 256/511 s, low from there to the end of the period.
  struct Case {
    // High is 0.25 + 0.5 x 1 and low 0.25 + 0.5 x 0. The ages 255.5 / 511 and 256.5 / 511 sit on
    // either side of the drop, and 1.2 wraps round to 0.2.
    float age, want;
  } square[] = {{0, 0.75f}, {0.4f, 0.75f}, {255.5f / 511, 0.75f}, {256.5f / 511, 0.25f}, {0.99f, 0.25f},
                {1.2f, 0.75f}};
  for (const Case& c : square) EXPECT_FLOAT_EQ(w.Evaluate(c.age), c.want) << c.age;
  // The default wave: a sine from 0.5, near 1.0 a quarter period later.
  cParticleWaveForm s;
  s.Init();
  EXPECT_FLOAT_EQ(s.Evaluate(0), 0.5f);
  EXPECT_NEAR(s.Evaluate(0.25f), 1.0f, 1e-3f);
  EXPECT_NEAR(s.Evaluate(0.75f), 0.0f, 1e-4f);
  s.mBase = -0.5f;
  // Unclamped, the trough would be -0.5 - 0.5 = -1.
  EXPECT_EQ(s.Evaluate(0.75f), 0.0f) << "clamped at CLAMP_MIN";
  // TYPE 0 drawn with a seed gives 1.
  cParticleWaveForm none;
  none.Init();
  none.mType = PARTICLE_WAVE_NULL;
  cParticleRandomSeed seed{1};
  EXPECT_EQ(none.Evaluate(0.3f, seed), 1.0f);
  EXPECT_EQ(seed.s, 1u) << "nothing was drawn";
  // Ages that are not numbers read the first entry, never outside the table.
  EXPECT_FLOAT_EQ(w.Evaluate(NAN), 0.75f);
  // A float of 1e30 has no fraction left and is far beyond a 32-bit index, yet it too must give
  // the first entry, 0.25 + 0.5.
  EXPECT_FLOAT_EQ(w.Evaluate(1e30f), 0.75f);
}

TEST_F(ParticleObjects, WaveTablesAndTheRandomGenerator) {
  const float* t = cParticleWaveFormTable::mSingleton.mTable;
  // The first noise entry is the low 16 bits of the start value, 0x5678 = 22136, over 65535: about
  // 0.338.
  EXPECT_FLOAT_EQ(t[cParticleWaveFormTable::kNoise], float(0x12345678u % 65536u) / 65535);
  EXPECT_FLOAT_EQ(t[cParticleWaveFormTable::kSaw + 511], 1);
  EXPECT_FLOAT_EQ(t[cParticleWaveFormTable::kSawInv + 511], 0);
  EXPECT_FLOAT_EQ(t[cParticleWaveFormTable::kTriangle + 128], 0.5f);
  EXPECT_FLOAT_EQ(t[cParticleWaveFormTable::kTriangle + 384], 0.5f);
  // One step: 1 × 69069 + 41 = 69110 = 0x10DF6, so r = 0x10DF6 / 2^23.
  cParticleRandomSeed seed{1};
  // The result is the first argument plus the second times r, 10 + 2 x 0.00824 = 10.0165, while
  // the seed keeps the whole 69110 for the next draw.
  EXPECT_FLOAT_EQ(seed.Build(10, 2), 10 + 2 * (69110.0f / 8388608.0f));
  EXPECT_EQ(seed.s, 69110u);
  // Vectors draw z first.
  cParticleRandomSeed a{7}, b{7};
  cVector v;
  a.Build(v, cVector(0, 0, 0), cVector(1, 1, 1));
  // b starts from the same seed as a, so its first scalar draw equals the component that a drew
  // first.
  EXPECT_EQ(v.z, b.Build(0, 1));
  EXPECT_EQ(v.w, 0);
}

TEST_F(ParticleObjects, ColourStepsRescalesAndRadius) {
  cParticleBehaviour b;
  b.Init();
  // Only steps 1 and 3 are switched on. Build packs them to the front, so step 3 with its time
  // ends up in slot 1.
  b.mFlags = PB_DO_COLOURSTEP0 << 1 | PB_DO_COLOURSTEP0 << 3;
  b.mColour[1] = cColour8(1, 1, 1, 1);
  b.mColour[3] = cColour8(3, 3, 3, 3);
  b.mColourTime[3] = 0.5f;
  b.mPosBase.Set(0, 10, 0);
  b.mVelBase.Set(0, -20, 0);
  b.mSizeBase.Set(0, 0, 0);
  b.Build();
  ASSERT_EQ(b.mStepCount, 2u);
  EXPECT_EQ(b.mStepColour[0].rgba, b.mColour[1].rgba);
  EXPECT_EQ(b.mStepColour[1].rgba, b.mColour[3].rgba);
  EXPECT_EQ(b.mStepTime[1], 0.5f);
  // y runs from 10 to −10 over the one-second life.
  EXPECT_FLOAT_EQ(b.mRadius, 10);
  float lo, hi;
  cParticleRadiusBuilder::Build(10, 0, -20, 0, 0, 0, 1, lo, hi);
  EXPECT_EQ(lo, -10);
  EXPECT_EQ(hi, 10);
  // A throw upwards peaks inside the life: 0 + 4t − 2t² is 2 at t = 1.
  cParticleRadiusBuilder::Build(0, 0, 4, 0, -2, 0, 3, lo, hi);
  // The two ends alone would give 0 and 4 x 3 - 2 x 9 = -6. The upper bound needs the turning
  // point at t = 4 / (2 x 2) = 1, and the squared term counts whole, not halved.
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(lo, -6);

  b.mRGBA0 = cColour8(100, 100, 100, 200);
  b.mColour[0] = cColour8(10, 10, 10, 11);
  b.AlphaReScale(1.0f);
  EXPECT_EQ(b.mRGBA0.A(), 200u);
  b.AlphaReScale(0.5f);
  EXPECT_EQ(b.mRGBA0.A(), 100u);
  EXPECT_EQ(b.mRGBA1.A(), 64u);
  // 11 x 0.5 = 5.5 is cut to 5, not rounded up.
  EXPECT_EQ(b.mColour[0].A(), 5u);
  EXPECT_EQ(b.mColour[2].A(), 127u);
  EXPECT_EQ(b.mRGBA0.R(), 100u);
  // 100 x 4 = 400 has to stop at 255 instead of wrapping in the 8-bit channel, and alpha stays out
  // of it.
  b.RGBReScale(4.0f);
  EXPECT_EQ(b.mRGBA0.R(), 255u);
  EXPECT_EQ(b.mRGBA0.A(), 100u);
}

TEST_F(ParticleObjects, TheScalerPicksOrBlendsBehaviours) {
  cParticleDescriptor d;
  d.Init();
  cParticleBehaviour* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = d.BehaviourAdd();
    ASSERT_NE(b[i], nullptr);
    b[i]->mLifeBase = float(10 * (i + 1));
    b[i]->mFlags = uint32_t(i);
  }
  ASSERT_NE(d.mBlendScratch, nullptr);
  // A whole scaler returns that behaviour itself, a fraction fills the scratch: 1.5 gives 20 + 0.5
  // x (30 - 20) = 25. At 2.5 there is no fourth behaviour to blend with, so the third is returned;
  // 7 and -1 are out of range and fall back to the first.
  struct Case {
    float scaler;
    cParticleBehaviour* want;  // null: the blend scratch
    float life;
  } cases[] = {{0, b[0], 10}, {1, b[1], 20}, {1.5f, nullptr, 25}, {2, b[2], 30}, {2.5f, b[2], 30},
               {7, b[0], 10},  {-1, b[0], 10}};
  for (const Case& c : cases) {
    // Fractions share one scratch, so a result has to be read before the next Blend overwrites it.
    cParticleBehaviour* got = d.Blend(&c.scaler);
    EXPECT_EQ(got, c.want ? c.want : d.mBlendScratch) << c.scaler;
    EXPECT_FLOAT_EQ(got->mLifeBase, c.life) << c.scaler;
  }
  // Halfway and beyond takes the discrete fields of the second.
  const float s = 0.75f;
  // Flags cannot be averaged: the 1 is b[1]'s value taken whole.
  EXPECT_EQ(d.Blend(&s)->mFlags, 1u);
  EXPECT_EQ(d.Blend(nullptr), b[0]);
  EXPECT_EQ(d.GetpBehaviour(3), nullptr);
  // The scratch borrows the waveforms of what it blends; neither a removal nor
  // the end may free them twice.
  ASSERT_NE(b[0]->WaveFormAdd(PARTICLE_BEHWAVE_X), nullptr);
  ASSERT_NE(b[1]->WaveFormAdd(PARTICLE_BEHWAVE_Y), nullptr);
  const float early = 0.25f;
  d.Blend(&early);
  EXPECT_EQ(d.mBlendScratch->mWaveForm[PARTICLE_BEHWAVE_X], b[0]->mWaveForm[PARTICLE_BEHWAVE_X]);
  d.BehaviourRemove(b[0]);
  EXPECT_EQ(d.mBehaviourCount, 2u);
  EXPECT_EQ(d.mFirstBehaviour, b[1]);
  // The scratch must let go of the removed behaviour's waveform, or its pointer would dangle.
  EXPECT_EQ(d.mBlendScratch->mWaveForm[PARTICLE_BEHWAVE_X], nullptr);
  const float late = 0.75f;
  // Blending once more makes the scratch borrow from the two behaviours left, so DeInit has to
  // cope with borrowed pointers too.
  d.Blend(&late);
  d.DeInit();
  EXPECT_EQ(gParticleDescriptorBehCount, 0);
}

TEST_F(ParticleObjects, DescriptorTreesAndDurations) {
  cParticleDescriptor d;
  d.Init();
  EXPECT_EQ(d.GetDurationMax(), -1.0f) << "infinite by default";
  d.mEmitterLifeInfinite = 0;
  d.mPauseTime = 1;
  d.mEmitterLifeBase = 2;
  cParticleBehaviour* b = d.BehaviourAdd();
  b->mLifeBase = 3;
  b->mLifeVariance = 1;
  // Particle life at its longest, 3 + 1, plus the pause of 1 and the emitter life of 2.
  EXPECT_FLOAT_EQ(d.GetDurationMax(), 4 + 1 + 2);
  cParticleDescriptor* first = d.DescriptorAdd();
  cParticleDescriptor* second = d.DescriptorAdd();
  EXPECT_EQ(d.mFirstChild, second) << "children are pushed at the head";
  EXPECT_TRUE(first->IsChildOf(&d));
  EXPECT_FALSE(d.IsChildOf(first));
  EXPECT_LT(d.GetDurationMax(), 0) << "an unbounded first child makes it unbounded";
  second->mEmitterLifeInfinite = 0;
  second->mEmitterLifeBase = 5;
  // Only the child at the head counts: second now ends after 5 s, and first, behind it, is still
  // infinite without making the total so.
  EXPECT_FLOAT_EQ(d.GetDurationMax(), 7 + 5);
  d.DescriptorMoveDown(second);
  EXPECT_EQ(d.mFirstChild, first);
  EXPECT_EQ(first->mNext, second);
  d.DescriptorMoveDown(second);  // already last
  EXPECT_EQ(first->mNext, second);
  d.DescriptorMoveUp(second);
  EXPECT_EQ(d.mFirstChild, second);
  d.DescriptorRemove(first);
  EXPECT_EQ(second->mNext, nullptr);
  cParticleMaterial* m = d.MaterialAdd();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mFlags, PM_ALPHA_TEST_ENABLE | PM_Z_TEST_ENABLE);
  EXPECT_EQ(m->mFps, 15);
  EXPECT_EQ(m->mBlendMode, 1);
  d.MaterialAdd();  // the first goes back
  d.DeInit();
}

TEST_F(ParticleObjects, MaterialsCountTheirFrames) {
  cParticleMaterial m;
  // The count is x times y, with a product of 0 raised to 1. Interframe blending depends on the
  // multiframe flag, not on the count: 0 by 4 keeps it with a single frame.
  struct Case {
    uint8_t x, y;
    uint32_t frames;
    bool multi;
    bool blendStays;
  } cases[] = {{0, 4, 1, true, true}, {4, 2, 8, true, true}, {1, 1, 1, false, false}, {3, 0, 1, false, false}};
  for (const Case& c : cases) {
    m.Init();
    m.mXFrames = c.x;
    m.mYFrames = c.y;
    m.mFlags |= PM_FLAG_INTERFRAMEBLEND | (c.multi ? PM_FLAG_MULTIFRAME : 0u);
    m.Build();
    EXPECT_EQ(m.mFrameCount, c.frames);
    EXPECT_EQ((m.mFlags & PM_FLAG_INTERFRAMEBLEND) != 0, c.blendStays);
  }
}

cMatrix Translation(float x, float y, float z) {
  cMatrix m;
  m.BuildTranslation(cVector(x, y, z));
  return m;
}

TEST_F(ParticleObjects, LocatorsGiveVelocityAndBridgeBetweenSamples) {
  cParticleLocator* l = cPyrelFX::LocatorRegister("l");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->mFlags, 1u);
  cPyrelFX::LocatorUpdate(l, Translation(0, 0, 0), cTime::FromMs(1000));
  EXPECT_EQ(l->mVelocity.x, 0) << "the first update has no velocity";
  // Neither time nor position has changed, so a plain division would be 0 / 0, a NaN that compares
  // equal to nothing.
  cPyrelFX::LocatorUpdate(l, Translation(0, 0, 0), cTime::FromMs(1000));
  EXPECT_EQ(l->mVelocity.x, 0) << "equal times give no velocity";
  cPyrelFX::LocatorUpdate(l, Translation(2, 0, 0), cTime::FromMs(1500));
  // 2 units in 0.5 s.
  EXPECT_FLOAT_EQ(l->mVelocity.x, 4);
  struct Case {
    uint32_t ms;
    float x;
  } cases[] = {{1250, 1}, {500, 0}, {1500, 2}, {9000, 2}};
  // The samples are x 0 at 1000 ms and x 2 at 1500 ms. 1250 lies halfway and gives 1; times
  // outside the pair hold the nearer sample rather than extrapolate.
  for (const Case& c : cases) {
    l->BridgeUpdate(cTime::FromMs(c.ms));
    EXPECT_FLOAT_EQ(l->mCurrent.At(3, 0), c.x) << c.ms;
    EXPECT_EQ(l->mCurrent.At(3, 3), 1);
    EXPECT_EQ(l->mCurrent.At(0, 3), 0);
  }
  cPyrelFX::LocatorUnRegister(l);
}

TEST_F(ParticleObjects, PoolsRefuseBeyondTwiceTheEffectLimit) {
  std::vector<float*> scalers;
  for (int i = 0; i < 512; ++i) {
    float* s = cPyrelFX::ScalerRegister("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s, 1.0f);
    scalers.push_back(s);
  }
  // Every call used the same name, and each still took a slot of its own. A full pool answers with
  // null.
  EXPECT_EQ(cPyrelFX::ScalerRegister("s"), nullptr);
  for (float* s : scalers) cPyrelFX::ScalerUnRegister(s);
}

TEST_F(ParticleObjects, TriggerPhasesOverTime) {
  cParticleTrigger* t = cPyrelFX::TriggerRegister("t");
  ASSERT_NE(t, nullptr);
  cPyrelFX::TriggerUpdate(t, 1, cTime::FromMs(1000));
  auto status = [&](uint32_t ms, float loop, float& fade) {
    float time;
    return t->GetStatus(cTime::FromMs(ms), 1, 2, 1, 0.5f, loop, 0, fade, time);
  };
  // Switched on at 1 s with a delay of 0.5 s, it fades in from 1.5 to 2.5 s (phase 1), holds until
  // 4.5 s (phase 2) and fades out until 5.5 s (phase 3); phase 0 is everything outside. At 2 s
  // half the fade-in is done, at 5 s half the fade-out is left.
  struct Case {
    uint32_t ms;
    int phase;
    float fade;
  } cases[] = {{1000, 0, 0}, {1400, 0, 0}, {2000, 1, 0.5f}, {3000, 2, 1}, {5000, 3, 0.5f}, {6000, 0, 0}};
  for (const Case& c : cases) {
    float fade;
    EXPECT_EQ(status(c.ms, 0, fade), c.phase) << c.ms;
    EXPECT_NEAR(fade, c.fade, 1e-4f) << c.ms;
  }
  // With a 4 s loop the sequence repeats after the pause: 1.5 s + 4.5 s is again
  // half a second into the fade-in.
  float fade;
  EXPECT_EQ(status(6000, 4, fade), 1);
  EXPECT_NEAR(fade, 0.5f, 1e-4f);
  // Switched off during phase 2, it fades out over the fade-out time.
  cPyrelFX::TriggerUpdate(t, 0, cTime::FromMs(3000));
  EXPECT_EQ(status(3250, 0, fade), 3);
  // The fade-out counts from the switch-off at 3 s: 1 - 0.25 / 1 = 0.75, and by 4 s it is over.
  EXPECT_NEAR(fade, 0.75f, 1e-4f);
  EXPECT_EQ(status(4100, 0, fade), 0);
  EXPECT_EQ(fade, 0);
  // The start time is the earliest switch-on since the last switch-off.
  cPyrelFX::TriggerUpdate(t, 1, cTime::FromMs(600));
  // An update may carry an earlier time than the one before it; both fields then move back from
  // 600 to 300.
  cPyrelFX::TriggerUpdate(t, 1, cTime::FromMs(300));
  EXPECT_EQ(t->mStart.t, cTime::FromMs(300).t);
  EXPECT_EQ(t->mLastOn.t, cTime::FromMs(300).t);
  cPyrelFX::TriggerUnRegister(t);
}

TEST_F(ParticleObjects, TheCountingAllocatorAddsAHeader) {
  HeapAllocator host;
  cParticleStatsManager stats;
  Vorn::Allocator::ITaggedAllocator* a = stats.WrapAllocator(&host);
  void* p = a->Alloc(100, Vorn::TagValuePair{});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host.lastSize, 116u);
  // The 16 extra bytes go to the host only; the statistics count what the caller asked for.
  EXPECT_EQ(stats.mAllocator.mBytes, 100u);
  a->Free(p, 0);
  EXPECT_EQ(stats.mAllocator.mBytes, 0u);
  EXPECT_EQ(host.live, 0);
  EXPECT_EQ(a->Alloc(4, "x", 0), nullptr);
  // From here the host refuses. The wrapper has to pass the null on without writing a header, and
  // the allocation count stays at 1.
  host.failAfter = 0;
  EXPECT_EQ(a->Alloc(4, Vorn::TagValuePair{}), nullptr);
  EXPECT_EQ(stats.mAllocator.mAllocations, 1u);
  // The game's limits cost 148 × 256 + 168 × 256 + 2048 × 32 + 40 × 256
  // + (168 + 4 + 16) × 512 bytes.
  cParticleStatsManager::Capacities caps{256, 256, 32, 256, 512, 512, 512, 8192};
  // In all 252928 bytes; the last capacity, 8192, has no term in the sum.
  EXPECT_EQ(cParticleStatsManager::MemoryEstimate(caps), 148u * 256 + 168 * 256 + 2048 * 32 + 40 * 256 + 188 * 512);
}
}  // namespace
