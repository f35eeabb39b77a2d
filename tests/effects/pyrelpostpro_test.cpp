// Post-processing parts: the section parser, keyframe blends faded from the
// treatment's defaults, distance weightings and the mix of several instances.
#include <fstream>
#include <sstream>
#include <string>

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelpostpro.h"
#include "tests/effects/pyreltest.h"

namespace {

// Each test loads one definition and may create up to two instances from it. TearDown then takes
// everything apart before the base fixture counts the blocks still live.
class PyrelPostPro : public PyrelTest {
 protected:
  // Instances go first, since they were created with the locator, scaler and trigger unregistered
  // after them. The definition follows once no instance is left. The base TearDown must come last:
  // it shuts the library down and then expects no live blocks.
  void TearDown() override {
    for (int i = 0; i < n_; ++i) {
      cPyrelFX::EffectDestroy(inst_[i]);
      cPyrelFX::LocatorUnRegister(l_[i]);
      cPyrelFX::ScalerUnRegister(s_[i]);
      cPyrelFX::TriggerUnRegister(t_[i]);
    }
    if (def_) cPyrelFX::UnLoad(def_);
    PyrelTest::TearDown();
  }
  // Reads the file in binary, so the byte count handed to TextLoad matches the text exactly. The
  // definition stays in def_ for TearDown to unload, so call this once a test. The result is null
  // when the text gives no definition, and callers assert on that first.
  cPyrelPostProEffect* LoadGlow() {
    std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/glow.lef", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    def_ = cPyrelFX::TextLoad(text.str().c_str(), unsigned(text.str().size()));
    return def_ ? static_cast<cPyrelPostProEffect*>(def_->mPostPro) : nullptr;
  }
  // An instance at (x, 0, 0) with a scaler value, switched on at 1 s.
  void Instance(float x, float scale) {
    // The arrays hold two entries, so a test may call this twice at most, and only after LoadGlow,
    // because EffectCreate takes def_.
    const int i = n_++;
    l_[i] = cPyrelFX::LocatorRegister(nullptr);
    s_[i] = cPyrelFX::ScalerRegister(nullptr);
    t_[i] = cPyrelFX::TriggerRegister(nullptr);
    cMatrix m = cMatrix::Identity();
    m.SetTrans(cVector(x, 0, 0));
    // All three inputs carry the same time, 1000 ms, so a render at 2500 ms comes 1.5 s after the
    // trigger went on.
    cPyrelFX::LocatorUpdate(l_[i], m, cTime::FromMs(1000));
    cPyrelFX::ScalerUpdate(s_[i], scale, cTime::FromMs(1000));
    cPyrelFX::TriggerUpdate(t_[i], 1, cTime::FromMs(1000));
    inst_[i] = cPyrelFX::EffectCreate(def_, l_[i], s_[i], t_[i], 0);
  }
  // The cast is unchecked: pass only behaviours of the bloom treatment, as other treatments keep
  // other parameter structs.
  static float Luminance(const cPyrelPostProBehaviour* b) {
    return static_cast<const sPyrelPostProBloom*>(b->Params())->luminance;
  }

  cPyrelEffectDefinition* def_ = nullptr;
  // Slots in use in the arrays below; TearDown releases just these.
  int n_ = 0;
  cPyrelEffectInstance* inst_[2] = {};
  cParticleLocator* l_[2] = {};
  float* s_[2] = {};
  cParticleTrigger* t_[2] = {};
};

TEST_F(PyrelPostPro, TheSectionOfTheTestDiscText) {
  cPyrelPostProEffect* e = LoadGlow();
  ASSERT_NE(e, nullptr);
  // An assertion rather than an expectation, because the lines below follow mFirst and two mNext
  // links without testing them.
  ASSERT_EQ(e->mDescriptorCount, 3u) << "the unknown treatment is skipped";
  const cPyrelPostProDescriptor* bloom = e->mFirst;
  EXPECT_EQ(bloom->mPlugin, &gPyrelPostProPluginBloom);
  EXPECT_EQ(bloom->mRenderGroup, 63u) << "groups above 63 are held at 63";
  EXPECT_STREQ(bloom->mLayerGroupName, "SCREEN") << "the text reader upper-cases its words";
  EXPECT_EQ(bloom->mFlags, uint32_t(PP_DO_INFINITE));
  ASSERT_NE(bloom->mKeyframes, nullptr);
  ASSERT_NE(bloom->mKeyframes->mNext, nullptr);
  // The two keyframes differ in mips[3].v1, 1 in the first and 0.5 in the second, which is what
  // the blend test below interpolates.
  const auto* dim = static_cast<const sPyrelPostProBloom*>(bloom->mKeyframes->Params());
  EXPECT_EQ(dim->mips[0].rgba, cColour8(10, 20, 30, 40).rgba);
  EXPECT_FLOAT_EQ(dim->mips[3].v1, 1.0f);
  EXPECT_FLOAT_EQ(static_cast<const sPyrelPostProBloom*>(bloom->mKeyframes->mNext->Params())->mips[3].v1, 0.5f);
  const cPyrelPostProDescriptor* tint = bloom->mNext;
  EXPECT_EQ(tint->mPlugin, &gPyrelPostProPluginFlexibleTint) << "treatments match ignoring case";
  EXPECT_EQ(static_cast<const sPyrelPostProFlexibleTint*>(tint->mKeyframes->Params())->blendMode, 6u);
  EXPECT_EQ(tint->mNext->mPlugin, &gPyrelPostProPluginMotionBlur);
  // Ids count from the newest registration, so a treatment registered after FastTint would move
  // both numbers.
  EXPECT_EQ(gPyrelPostProPluginFastTint.mId, 0u) << "the last registered is first";
  EXPECT_EQ(gPyrelPostProPluginBloom.mId, 5u);
  // Neither the skipped treatment nor the group brought down to 63 is reported on the print
  // channel.
  EXPECT_TRUE(PrintedLines().empty());
}

// Position picks a point between the keyframes, then weight fades that result from the defaults,
// luminance 0 and v1 1. For position 0.5 and weight 0.5 the keys give 0.5 and 0.75, and the fade
// gives 0.25 and 1 - 0.5 x 0.25 = 0.875.
TEST_F(PyrelPostPro, KeyframeBlendsFadeFromTheDefaults) {
  cPyrelPostProEffect* e = LoadGlow();
  ASSERT_NE(e, nullptr);
  const cPyrelPostProDescriptor* bloom = e->mFirst;
  cPyrelPostProBehaviour* out = gPyrelPostProPluginBloom.mWork;
  struct Case {
    float position, weight, luminance, v1;
  };
  // Position 7 lies past the keys and gives 0 and 1 even at full weight; the last key's 1 and 0.5
  // are not held.
  const Case cases[] = {{0.5f, 1.0f, 0.5f, 0.75f}, {0.5f, 0.5f, 0.25f, 0.875f}, {1.0f, 1.0f, 1.0f, 0.5f},
                        {0.0f, 0.5f, 0.0f, 1.0f},  {7.0f, 1.0f, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    bloom->BlendFadeBuild(out, c.position, c.weight);
    EXPECT_FLOAT_EQ(Luminance(out), c.luminance) << c.position << " " << c.weight;
    EXPECT_FLOAT_EQ(static_cast<const sPyrelPostProBloom*>(out->Params())->mips[3].v1, c.v1) << c.position;
  }
  // Treatments with their own blends.
  cPyrelPostProBehaviour* a = gPyrelPostProPluginFlexibleTint.mAccumulator[0];
  cPyrelPostProBehaviour* b = gPyrelPostProPluginFlexibleTint.mAccumulator[1];
  static_cast<sPyrelPostProFlexibleTint*>(a->Params())->blendMode = 1;
  static_cast<sPyrelPostProFlexibleTint*>(b->Params())->blendMode = 6;
  cPyrelPostProBehaviour* w = gPyrelPostProPluginFlexibleTint.mWork;
  // A blend mode has no values in between, so Lerp switches it whole: 0.49 still gives the first
  // mode, 0.5 already gives the second.
  w->Lerp(*a, b, 0.49f);
  EXPECT_EQ(static_cast<const sPyrelPostProFlexibleTint*>(w->Params())->blendMode, 1u);
  w->Lerp(*a, b, 0.5f);
  EXPECT_EQ(static_cast<const sPyrelPostProFlexibleTint*>(w->Params())->blendMode, 6u);
  cPyrelPostProBehaviour* m0 = gPyrelPostProPluginMotionBlur.mAccumulator[0];
  cPyrelPostProBehaviour* m1 = gPyrelPostProPluginMotionBlur.mAccumulator[1];
  static_cast<sPyrelPostProMotionBlur*>(m1->Params())->blurriness = 1;
  gPyrelPostProPluginMotionBlur.mWork->Lerp(*m0, m1, 0.5f);
  EXPECT_FLOAT_EQ(static_cast<const sPyrelPostProMotionBlur*>(gPyrelPostProPluginMotionBlur.mWork->Params())->blurriness,
                  0.5f);
}

// Works on entries and descriptors on the stack, so it needs no library started and no fixture.
TEST(PyrelPostProStack, WeightingsFavourTheNearer) {
  // The empty braces leave d0 and d1 at priority 0, so they form one level and d2 at 4 the next.
  cPyrelPostProDescriptor d0{}, d1{}, d2{};
  d2.mPriority = 4;
  struct Case {
    float near, far, wantNear, wantFar;
  };
  // Distances 1 and 3: squared 1 and 9, weightings 1 + 9 - d², 9 and 1 of 10.
  const Case cases[] = {{1, 3, 0.9f, 0.1f}, {2, 2, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    // Built from the tail forward, since each entry holds a pointer to the one after it.
    sPyrelPostProRenderStackEntry e2{&d2, nullptr, 0, 1, 2, 5, nullptr};
    sPyrelPostProRenderStackEntry e1{&d1, nullptr, 0, 1, 2, c.far, &e2};
    sPyrelPostProRenderStackEntry e0{&d0, nullptr, 0, 1, 2, c.near, &e1};
    EXPECT_EQ(cPyrelPostProRenderStack::WeightingsAssign(&e0, 0), 4) << "the next level up";
    // The weighting replaces the distance in the same field, so the entries are built afresh for
    // every case.
    EXPECT_FLOAT_EQ(e0.distance, c.wantNear);
    EXPECT_FLOAT_EQ(e1.distance, c.wantFar);
    EXPECT_FLOAT_EQ(e2.distance, 5.0f) << "other levels are left alone";
    // No level lies above 4, and 0 says so; a caller stepping through the levels can stop there.
    EXPECT_EQ(cPyrelPostProRenderStack::WeightingsAssign(&e0, 4), 0);
  }
}

TEST_F(PyrelPostPro, InstancesMixIntoOneRender) {
  ASSERT_NE(LoadGlow(), nullptr);
  Instance(1, 0.0f);  // dim, nearer
  Instance(3, 1.0f);  // bright
  cPyrelPostProEffectManager& pm = cPyrelPostProEffectManager::mSingleton;
  // Render adds to this count, so it goes back to 0 before each of the three renders.
  pm.mRendered = 0;
  cParticleLocatorManager::mSingleton.mBridgeTime = cTime::FromMs(2500);
  pm.Render(cTime::FromMs(2500), 0, 63, 0);
  // Bloom: 0.9 x 0 + 0.1 x 1, both fully on; the tint (2 s from 1 s) is on too,
  // and not mixed, so each instance renders once; the motion blur is disabled.
  EXPECT_EQ(pm.mRendered, 3u);
  pm.mRendered = 0;
  // Only the bloom sits in group 63, so the two instances' blooms come out as one mixed render.
  // That also makes the last rendered behaviour a bloom, which Luminance needs.
  pm.Render(cTime::FromMs(2500), 63, 63, 0);
  EXPECT_EQ(pm.mRendered, 1u);
  ASSERT_NE(pm.mLastRendered, nullptr);
  EXPECT_NEAR(Luminance(pm.mLastRendered), 0.1f, 1e-6f);
  pm.mRendered = 0;
  // The instances were created with 0 as the last argument, so asking for 1 matches neither of
  // them.
  pm.Render(cTime::FromMs(2500), 63, 63, 1);
  EXPECT_EQ(pm.mRendered, 0u) << "another world";
}

}  // namespace
