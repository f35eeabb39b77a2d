/*
 * Drives emitters, particle buckets and single-particle evaluation with explicit times and
 * compares the results with numbers worked by hand. The Runtime tests load an effect from text,
 * create an instance bound to a locator, scaler and trigger, switch the trigger on, step the
 * updates and then draw into a recording renderer. They work on shared singletons, so the fixture
 * releases what it made and then checks that no emitter or texture is left. The Evaluate tests
 * bypass loading and updating: they fill in a behaviour directly and have the emitter build one
 * particle at a chosen age.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/particlesystem.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "pyreltest.h"

namespace {

// Records every batch it is handed.
class RecordingRender : public iParticleRender {
 public:
  // Copies each particle and its matrix's translation index for index, so last[i] and where[i]
  // belong together. Entries pile up over batches until Clear, and a particle without a matrix
  // still adds a default vector to keep the two lists in step.
  void Render(sParticle* particles, cMatrix** matrices, unsigned int count, cParticleEmitter*) override {
    batches.push_back(count);
    for (unsigned i = 0; i < count; ++i) {
      last.push_back(particles[i]);
      where.push_back(matrices[i] ? matrices[i]->Trans() : cVector());
    }
  }
  void TextureRegister(cParticleMaterial*, char*) override { ++textures; }
  void TextureUnRegister(cParticleMaterial*) override { --textures; }
  unsigned Drawn() const {
    unsigned n = 0;
    for (unsigned c : batches) n += c;
    return n;
  }
  // Leaves the texture count alone, because TearDown checks the balance of registrations over the
  // whole test.
  void Clear() {
    batches.clear();
    last.clear();
    where.clear();
  }
  std::vector<unsigned> batches;
  std::vector<sParticle> last;
  std::vector<cVector> where;
  int textures = 0;
};

// One descriptor with one behaviour and a material, keys given per test.
std::string Effect(const std::string& descriptor, const std::string& behaviour) {
  // Both arguments are pasted between the tags as they are, so a non-empty one has to end in a
  // newline. The four closing braces end the material, descriptor, particles section and effect,
  // in that order.
  return "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n<DESCRIPTOR name=\"d\">\n{\n" + descriptor +
         "<BEHAVIOUR name=\"b\">\n{\n" + behaviour + "}\n<MATERIAL name=\"m\">\n{\nTEXTURE = spark\n}\n}\n}\n}\n";
}

class Runtime : public PyrelTest {
 protected:
  iParticleRender* Renderer() override { return &render_; }
  void SetUp() override {
    PyrelTest::SetUp();
    locator_ = cPyrelFX::LocatorRegister("l");
    scaler_ = cPyrelFX::ScalerRegister("s");
    trigger_ = cPyrelFX::TriggerRegister("t");
  }
  // Instances go before the definitions they were created from. The leak checks follow both, while
  // the managers have not yet been shut down by the base class.
  void TearDown() override {
    for (cPyrelEffectInstance* i : instances_) cPyrelFX::EffectDestroy(i);
    for (cPyrelEffectDefinition* d : defs_) cPyrelFX::UnLoad(d);
    EXPECT_EQ(cParticleEmitterManager::mSingleton.mActiveCount, 0u);
    EXPECT_EQ(render_.textures, 0);
    PyrelTest::TearDown();
  }
  cPyrelEffectDefinition* Load(const std::string& text) {
    cPyrelEffectDefinition* def = cPyrelFX::TextLoad(text.c_str(), unsigned(text.size()));
    defs_.push_back(def);
    return def;
  }
  // Switches the trigger on even when creation failed, so a test that depends on the instance must
  // check the returned pointer.
  cPyrelEffectInstance* Start(cPyrelEffectDefinition* def, uint32_t ms) {
    cPyrelEffectInstance* i = cPyrelFX::EffectCreate(def, locator_, scaler_, trigger_, 0);
    if (i) instances_.push_back(i);
    cPyrelFX::TriggerUpdate(trigger_, 1, cTime::FromMs(ms));
    return i;
  }
  // Frames of `step` ms up to `to` ms.
  void Run(uint32_t from, uint32_t to, uint32_t step = 16) {
    // The last frame falls on `to` only if the span is a multiple of the step: Run(1000, 1500) at
    // 16 ms ends at 1496.
    for (uint32_t ms = from; ms <= to; ms += step) cPyrelFX::Update(cTime::FromMs(ms), 0);
  }
  // Takes the head of the active list, which identifies the test's emitter only while a single one
  // is active.
  cParticleEmitter* Emitter() const { return cParticleEmitterManager::mSingleton.mActive; }

  RecordingRender render_;
  cParticleLocator* locator_ = nullptr;
  float* scaler_ = nullptr;
  cParticleTrigger* trigger_ = nullptr;
  std::vector<cPyrelEffectDefinition*> defs_;
  std::vector<cPyrelEffectInstance*> instances_;
};

TEST_F(Runtime, InstancesNeedAllFourAndAFreeBlock) {
  cPyrelEffectDefinition* def = Load(Effect("", ""));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(render_.textures, 1) << "the material's texture is registered with the renderer";
  EXPECT_EQ(cPyrelFX::EffectCreate(def, locator_, scaler_, nullptr, 0), nullptr);
  EXPECT_EQ(cPyrelFX::EffectCreate(nullptr, locator_, scaler_, trigger_, 0), nullptr);
  // These are kept out of instances_ because the test destroys them itself; TearDown would
  // otherwise destroy them twice.
  std::vector<cPyrelEffectInstance*> all;
  for (int i = 0; i < 256; ++i) {
    cPyrelEffectInstance* inst = cPyrelFX::EffectCreate(def, locator_, scaler_, trigger_, 1);
    ASSERT_NE(inst, nullptr) << i;
    all.push_back(inst);
  }
  EXPECT_EQ(cPyrelFX::EffectCreate(def, locator_, scaler_, trigger_, 1), nullptr) << "the 257th is refused";
  EXPECT_EQ(all[1]->mBindings.mSeed, all[0]->mBindings.mSeed + 42);
  EXPECT_EQ(def->mBindings, &all.back()->mBindings) << "newest first";
  for (cPyrelEffectInstance* inst : all) cPyrelFX::EffectDestroy(inst);
  EXPECT_EQ(def->mBindings, nullptr);
  EXPECT_EQ(cPyrelEffectManager::mSingleton.mInstanceCount, 0u);
}

TEST_F(Runtime, AnEmitterFollowsItsRateAndItsTrigger) {
  // Ten particles a second, each living half a second, for ever.
  cPyrelEffectDefinition* def = Load(Effect("", "EMISSION_RATE_BASE = 10\nLIFE_BASE = 0.5\n"));
  ASSERT_NE(Start(def, 1000), nullptr);
  ASSERT_NE(Emitter(), nullptr);
  Run(1000, 2000, 10);
  // From 1000 ms a particle every 100 ms: 1000, 1100, ... 1900 (the one due at
  // 2000 waits for a later frame).
  EXPECT_EQ(Emitter()->mEmitted, 10u);
  cPyrelFX::Render(cTime::FromMs(2000), 0, 0, 7);
  // Alive at 2000 ms: born 1500 (age exactly its life) to 1900.
  EXPECT_EQ(render_.Drawn(), 5u);
  // Switched off, it stops; its particles die out.
  cPyrelFX::TriggerUpdate(trigger_, 0, cTime::FromMs(2000));
  Run(2010, 3000, 10);
  // The counter returns to 0 while the trigger is off. The last particle, born at 1900 ms, reached
  // the end of its life at 2400.
  EXPECT_EQ(Emitter()->mEmitted, 0u);
  render_.Clear();
  cPyrelFX::Render(cTime::FromMs(3000), 0, 0, 7);
  EXPECT_EQ(render_.Drawn(), 0u);
}

// A rate of 0 acts like 0.1 a second, an interval of 10000 ms. A third particle falls due exactly
// on the last frame, 21000, and has to wait for a later one. The life of 100 s keeps the first two
// alive to be counted.
TEST_F(Runtime, ARateOfZeroStillEmitsOneParticleInTenSeconds) {
  cPyrelEffectDefinition* def = Load(Effect("", "EMISSION_RATE_BASE = 0\nLIFE_BASE = 100\n"));
  Start(def, 1000);
  Run(1000, 21000, 100);
  EXPECT_EQ(Emitter()->GetParticleCount(), 2u) << "born at 1000 and 11000 ms";
}

// Many frames pass after each switching on, yet only ten particles appear each time. Frames are
// also run while the trigger is off, so the emitter sees the change, and the long life lets the
// second ten add to the first.
TEST_F(Runtime, BurstsFireOncePerSwitchingOn) {
  cPyrelEffectDefinition* def =
      Load(Effect("EMITTER_LIFE_INFINITE = 1\n", "DO_BURST = 1\nEMISSION_COUNT_CLAMP = 10\nLIFE_BASE = 100\n"));
  Start(def, 1000);
  Run(1000, 1500);
  EXPECT_EQ(Emitter()->GetParticleCount(), 10u);
  cPyrelFX::TriggerUpdate(trigger_, 0, cTime::FromMs(1500));
  Run(1516, 1600);
  cPyrelFX::TriggerUpdate(trigger_, 1, cTime::FromMs(1600));
  Run(1616, 1700);
  EXPECT_EQ(Emitter()->GetParticleCount(), 20u);
}

// At 1000 a second, the jump from 1000 to 2000 ms makes about 1000 particles due. The frame stops
// at 256 and moves the next emission to its own time, so later frames do not catch up on the rest.
TEST_F(Runtime, ALongFrameEmitsAtMost256AndDropsTheBacklog) {
  cPyrelEffectDefinition* def = Load(Effect("", "EMISSION_RATE_BASE = 1000\nLIFE_BASE = 100\n"));
  Start(def, 1000);
  cPyrelFX::Update(cTime::FromMs(1000), 0);
  cPyrelFX::Update(cTime::FromMs(2000), 0);
  EXPECT_EQ(Emitter()->GetParticleCount(), 256u);
  EXPECT_EQ(Emitter()->mNextEmission, 2000);
}

// A bucket holds 32 particles, so 33 fill one and leave one in a new bucket linked in front. A
// walk from mBuckets therefore meets the newest bucket first.
TEST_F(Runtime, TheThirtyThirdParticleOpensASecondBucketAtTheHead) {
  cPyrelEffectDefinition* def = Load(Effect("", "DO_BURST = 1\nEMISSION_COUNT_CLAMP = 33\nLIFE_BASE = 100\n"));
  Start(def, 1000);
  Run(1000, 1020);
  cParticleBucket* head = Emitter()->mBuckets;
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->mEmitterNext, nullptr);
  EXPECT_EQ(head->GetParticleCount(), 1u);
  EXPECT_EQ(head->mEmitterNext->GetParticleCount(), 32u);
  EXPECT_EQ(head->mEmitterNext->mEmitterNext, nullptr);
}

TEST_F(Runtime, EveryBucketInUseGivesTheOldestToTheNewParticle) {
  // 256 buckets of 32 particles: a full pool. The next particle takes the
  // bucket whose last insertion is oldest, and its particles disappear.
  cPyrelEffectDefinition* def = Load(Effect("", "EMISSION_RATE_BASE = 1000\nLIFE_BASE = 1000\n"));
  Start(def, 1000);
  // Steps of 8 ms make 8 particles a frame, well under the limit of 256. By 9200 ms 8200 have
  // fallen due, 8 more than the pool's 8192 places, and a life of 1000 s means none has died of
  // age.
  for (uint32_t ms = 1000; ms <= 1000 + 32 * 256 + 8; ms += 8) cPyrelFX::Update(cTime::FromMs(ms), 0);
  EXPECT_EQ(cParticleBucketManager::Singleton.mFree, nullptr);
  EXPECT_LE(Emitter()->GetParticleCount(), 8192u);
  // Taking over a bucket loses 32 particles and at once stores a new one, so the count can drop to
  // 8161 but not to 8160.
  EXPECT_GT(Emitter()->GetParticleCount(), 8192u - 32);
}

TEST_F(Runtime, SeedsAreStableAndMatchTheSlot) {
  cPyrelEffectDefinition* def = Load(Effect("", "EMISSION_RATE_BASE = 10\nLIFE_BASE = 5\nPOS_VARIANCE = 4 4 4\n"));
  Start(def, 1000);
  Run(1000, 1500, 50);
  cPyrelFX::Render(cTime::FromMs(1500), 0, 0, 7);
  const std::vector<sParticle> first = render_.last;
  render_.Clear();
  cPyrelFX::Render(cTime::FromMs(1500), 0, 0, 7);
  ASSERT_EQ(render_.last.size(), first.size());
  ASSERT_GE(first.size(), 2u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(render_.last[i].position.x, first[i].position.x);
  EXPECT_NE(first[0].position.x, first[1].position.x) << "each slot has its own seed";
  // GetRandomSeed gives the seed the enumeration uses: evaluating slot 0 with it
  // puts the particle where the renderer saw it.
  cParticleBucket* b = Emitter()->mBuckets;
  cParticleRandomSeed seed;
  b->GetRandomSeed(0, seed);
  sParticle p{};
  // ParticleBuild has no argument for the current time; it works from the one set here, which must
  // equal the rendered time for the positions to agree.
  cParticleEmitter::SetTimeNow(cTime::FromMs(1500));
  ASSERT_TRUE(Emitter()->ParticleBuild(&p, cParticleBucket::mpsMat, seed, cTime(b->mBirth[0].birth),
                                       Emitter()->mDescriptor));
  EXPECT_EQ(p.position.x, first[0].position.x);
}

// Vectors and matrices share one pool of 128 vector blocks, and a matrix block covers four of
// them: matrix block n owns bits 4n to 4n + 3. Starting from opposite ends keeps single vector
// blocks from breaking up the space matrices need.
TEST_F(Runtime, BlocksComeFromBothEndsOfThePool) {
  cParticleBucketManager& m = cParticleBucketManager::Singleton;
  ASSERT_EQ(m.mMatrixBlocks, 32u);
  cVector* v0 = m.VectorBucketAlloc();
  EXPECT_TRUE(m.GetVectorBucketActiveBit(127)) << "vectors from the top";
  cMatrix* m0 = m.MatrixBucketAlloc();
  EXPECT_TRUE(m.GetMatrixBucketActiveBit(0)) << "matrices from the bottom";
  // Vector block 5 sits in matrix block 1, which is then not free.
  m.SetVectorBucketActiveBit(5, true);
  cMatrix* m1 = m.MatrixBucketAlloc();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(m1) - reinterpret_cast<uint8_t*>(m0), 2 * 2048) << "block 2";
  m.MatrixBucketFree(m0);
  EXPECT_FALSE(m.GetVectorBucketActiveBit(0));
  EXPECT_TRUE(m.GetVectorBucketActiveBit(5)) << "a matrix block clears only its own four bits";
  // This bit was set by hand with no allocation behind it, so it has to be cleared by hand as
  // well.
  m.SetVectorBucketActiveBit(5, false);
  m.MatrixBucketFree(m1);
  m.VectorBucketFree(v0);
  for (unsigned n = 0; n < 128; ++n) EXPECT_FALSE(m.GetVectorBucketActiveBit(n)) << n;
}

TEST_F(Runtime, InvisibleEmittersStillLoseTheirDeadParticles) {
  class FarRender : public RecordingRender {
   public:
    bool IsVisible(const cVector&, float, unsigned int) override { return false; }
  };
  cPyrelEffectDefinition* def = Load(Effect("", "EMISSION_RATE_BASE = 10\nLIFE_BASE = 0.2\n"));
  Start(def, 1000);
  Run(1000, 1300, 10);
  ASSERT_GT(Emitter()->GetParticleCount(), 0u);
  FarRender far;
  // The swap comes after the assertion above, because a failed ASSERT returns at once and would
  // skip the line that restores the renderer.
  cParticleRender::mSingleton.mRender = &far;
  cPyrelFX::Update(cTime::FromMs(1310), 0);
  EXPECT_EQ(Emitter()->mFlags & PE_VISIBLE, 0u);
  // Drawing at 5000 ms is long past the last 0.2 s life. Nothing is drawn, but the pass must still
  // drop dead particles, or an emitter out of view would hold on to its buckets.
  cPyrelFX::Render(cTime::FromMs(5000), 0, 0, 7);
  EXPECT_EQ(far.Drawn(), 0u);
  EXPECT_EQ(Emitter()->mBuckets, nullptr) << "empty buckets go back";
  // The local renderer ends with this test while TearDown still has an effect to unload, so the
  // fixture's renderer must be back before then.
  cParticleRender::mSingleton.mRender = &render_;
}

// ---- Evaluation -------------------------------------------------------------------

class Evaluate : public ::testing::Test {
 protected:
  // This fixture does not derive from PyrelTest, so it fills the trigonometry and waveform tables
  // itself and links the behaviour to the descriptor by hand.
  void SetUp() override {
    PyrelTrigInit();
    cParticleWaveFormTable::mSingleton.BuildAll();
    b_.Init();
    d_.Init();
    d_.mFirstBehaviour = d_.mCurrentBehaviour = &b_;
    e_.Init();
  }
  bool At(float seconds, sParticle& p, uint32_t seed = 99) {
    // Times are in ticks of 1/3000 s with birth at tick 3000, so an age of 0.5 s is tick 4500. The
    // offset leaves room for ages before birth: -0.01 s rounds to -30, wraps as unsigned, and
    // adding 3000 brings it to 2970.
    cParticleEmitter::SetTimeNow(cTime(uint32_t(std::lround(seconds * 3000)) + 3000));
    cParticleRandomSeedHW s{seed};
    return e_.ParticleBuild(&p, nullptr, s, cTime(3000), &d_) != 0;
  }
  cParticleBehaviour b_;
  cParticleDescriptor d_;
  cParticleEmitter e_;
};

// Both ends of the life are inclusive: ages of 0 and 3000 ticks are alive, 3001 and -30 are not.
TEST_F(Evaluate, AliveFromBirthToTheEndOfItsLife) {
  b_.mLifeBase = 1;
  sParticle p;
  EXPECT_TRUE(At(0, p));
  EXPECT_TRUE(At(1, p));
  cParticleEmitter::SetTimeNow(cTime(3000 + 3001));
  cParticleRandomSeedHW s{99};
  EXPECT_FALSE(e_.ParticleBuild(&p, nullptr, s, cTime(3000), &d_)) << "a third of a millisecond later";
  EXPECT_FALSE(At(-0.01f, p));
}

TEST_F(Evaluate, MotionInClosedForm) {
  b_.mLifeBase = 2;
  b_.mPosBase.Set(1, 0, 0);
  b_.mVelBase.Set(0, 3, 0);
  // Acceleration is not halved as in the textbook formula, so -1 takes a full 1 off the position
  // after one second.
  b_.mAccBase.Set(0, -1, 0);
  b_.mScale = 2;
  sParticle p;
  ASSERT_TRUE(At(1, p));
  // (P + V t + A t²) × SCALE: (1, 3 − 1, 0) × 2.
  EXPECT_FLOAT_EQ(p.position.x, 2);
  EXPECT_FLOAT_EQ(p.position.y, 4);
  // Drag 1: the motion time peaks at a quarter of the life and returns to 0.
  b_.mFlags = PB_DO_DRAG;
  b_.mDragFactor = 1;
  b_.mAccBase.Zero();
  ASSERT_TRUE(At(1, p));
  EXPECT_FLOAT_EQ(p.position.y, 2 * 3 * 0.5f);  // t = 2 × (0.5 − 0.25)
  ASSERT_TRUE(At(2, p));
  EXPECT_FLOAT_EQ(p.position.y, 0);
  // Reversed, a particle starts where it would have ended.
  b_.mFlags = PB_DO_REVERSE;
  // Assigning the flags also dropped drag. At age 0 the motion time is the whole life of 2 s.
  ASSERT_TRUE(At(0, p));
  EXPECT_FLOAT_EQ(p.position.y, 2 * 3 * 2);
}

TEST_F(Evaluate, SizeColourAndFades) {
  b_.mLifeBase = 1;
  b_.mSizeBase.Set(1, 0, 0);
  b_.mSizeVelBase.Set(2, 0, 0);
  b_.mRGBA0 = b_.mRGBA1 = cColour8(10, 20, 30, 200);
  b_.mRGBAVarianceMode = PB_RGBVAR_INDEPENDENT;
  b_.Build();
  sParticle p;
  ASSERT_TRUE(At(0.5f, p));
  // The size is 1 + 2 × 0.5 = 2. The third component matches the first although its own base is 0.
  EXPECT_FLOAT_EQ(p.size[0], 2);
  EXPECT_FLOAT_EQ(p.size[2], 2);
  EXPECT_EQ(p.colour.rgba, cColour8(10, 20, 30, 200).rgba) << "no range, no variation; default fades keep alpha";
  // At 0.25 a fade-in of 0.5 is half done, so alpha is 200 × 0.5 = 100. The fade-out below is the
  // mirror case, with half of its span left at 0.75.
  b_.mAlphaFadeIn = 0.5f;
  ASSERT_TRUE(At(0.25f, p));
  EXPECT_EQ(p.colour.A(), 100u);
  b_.mAlphaFadeIn = 0;
  b_.mAlphaFadeOut = 0.5f;
  ASSERT_TRUE(At(0.75f, p));
  EXPECT_EQ(p.colour.A(), 100u);
  // Colour steps multiply the base colour: white halves nothing but the /256.
  b_.mAlphaFadeOut = 1;
  b_.mFlags = PB_DO_COLOURSTEP0 | PB_DO_COLOURSTEP0 << 1;
  b_.mColour[0] = cColour8(0, 0, 0, 255);
  b_.mColour[1] = cColour8(255, 255, 255, 255);
  b_.mColourTime[0] = 0;
  b_.mColourTime[1] = 1;
  b_.Build();
  ASSERT_TRUE(At(1, p));
  // 10 × 255 is 2550, and the integer division by 256 drops the remainder, which leaves 9.
  EXPECT_EQ(p.colour.R(), 10u * 255 / 256);
}

// Position and rotation depend only on the settings, the age and the seed, so a particle can be
// rebuilt each frame without storing its state.
TEST_F(Evaluate, TheSameSeedGivesTheSameParticle) {
  b_.mLifeBase = 3;
  b_.mPosVariance.Set(5, 5, 5);
  b_.mFlags = PB_DO_ROTATE | PB_DO_RADIAL;
  b_.mRingRadius.Set(1, 1, 1);
  b_.mRotVelVariance.Set(0, 0, 3);
  sParticle a, b, c;
  ASSERT_TRUE(At(1.5f, a, 1234));
  ASSERT_TRUE(At(1.5f, b, 1234));
  ASSERT_TRUE(At(1.5f, c, 4321));
  EXPECT_EQ(a.position.x, b.position.x);
  EXPECT_EQ(a.rotation[2], b.rotation[2]);
  EXPECT_NE(a.position.x, c.position.x);
}

TEST_F(Evaluate, FramesOfAMultiFrameMaterial) {
  cParticleMaterial m;
  m.Init();
  m.mFlags |= PM_FLAG_MULTIFRAME;
  m.mXFrames = 2;
  m.mYFrames = 2;
  m.mFps = 10;
  m.Build();
  d_.mMaterial = &m;
  b_.mLifeBase = 10;
  sParticle p;
  ASSERT_TRUE(At(0.55f, p));
  EXPECT_NEAR(p.frame, 1.5f, 1e-4f) << "10 fps × 0.55 s from frame 0 of 4";
  ASSERT_TRUE(At(0.85f, p));
  EXPECT_NEAR(p.frame, 0.5f, 1e-4f) << "8.5 wraps to 0.5";
  // The material is local to this test and ends before the fixture's descriptor does, so the
  // pointer must not outlive it.
  d_.mMaterial = nullptr;
}
}  // namespace
