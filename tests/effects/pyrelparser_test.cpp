/*
 * Loads effect texts, from the test disc and from strings, and checks the definitions that come
 * out of them. A text goes through a version check first; old ones are converted, and the section
 * parser then builds the descriptors, behaviours, materials and forces. Definitions, pools and
 * counters are global to the library, so the fixture keeps every definition it loads and unloads
 * them all at the end of each test. Messages printed by the parser are part of what is checked:
 * good texts must print none, and bad ones must name the file and line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"
#include "effects/pyrelfx/pyreltextparser.h"
#include "pyreltest.h"

namespace {

std::string ReadText(const char* name) {
  std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

float Version(const std::string& text) { return cPyrelTextParser::GetVersion(text.c_str(), unsigned(text.size())); }

// Version metadata gives its two numbers as whole and decimal part, 2 9 being 2.9, and its name
// matches in either case. Without it the first section that counts decides: an effect section
// means 3, a descriptor or waveform at the top level means 0, as does a text with no section at
// all.
TEST(PyrelVersion, FromTheMetadataOrTheFirstSection) {
  struct Case {
    const char* text;
    float version;
  } cases[] = {
      {"<PYREL_EDITOR_METADATA name=\"version\">\n{\nVERSION = 2 9\n}\n", 2.9f},
      {"<PYREL_EDITOR_METADATA name=\"VERSION\">\n{\nVERSION = 3\n}\n<DESCRIPTOR name=\"A\">\n", 3.0f},
      {"<PYREL_EFFECT name=\"x\">\n{\n}\n", 3.0f},
      {"<DESCRIPTOR name=\"x\">\n{\n}\n", 0.0f},
      // Other metadata and other parts are skipped whole, braces and all.
      {"<PYREL_EDITOR_METADATA name=\"AUTHOR\">\n{\n<DESCRIPTOR name=\"no\">\n}\n<PYREL_EFFECT name=\"x\">\n", 3.0f},
      {"<PYREL_FORCES name=\"f\">\n{\n<BEHAVIOUR name=\"no\">\n}\n<WAVEFORM name=\"w\">\n", 0.0f},
      {"KEY = 1\n", 0.0f},
      {"", 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Version(c.text), c.version) << c.text;
}

class PyrelParse : public PyrelTest {
 protected:
  // Loads a text and notes the result for TearDown, so tests never unload anything themselves.
  // Null is passed on but not noted.
  cPyrelEffectDefinition* Load(const std::string& text) {
    cPyrelEffectDefinition* def = cPyrelFX::TextLoad(text.c_str(), unsigned(text.size()));
    if (def) loaded_.push_back(def);
    return def;
  }
  void TearDown() override {
    for (cPyrelEffectDefinition* d : loaded_) cPyrelFX::UnLoad(d);
    // Every definition a test made must have gone through Load, otherwise it is still counted
    // here.
    EXPECT_EQ(cPyrelEffectManager::mSingleton.mDefinitionCount, 0u);
    PyrelTest::TearDown();
  }
  std::vector<cPyrelEffectDefinition*> loaded_;
};

TEST_F(PyrelParse, TheFireEffectReadsEveryKeyItUses) {
  // The counter is global, so only its growth during this load means anything; 2 is the number of
  // top-level descriptors that remain.
  const int desBefore = gPyrelParticleEffectDesCount;
  cPyrelEffectDefinition* def = Load(ReadText("fire.lef"));
  ASSERT_NE(def, nullptr);
  EXPECT_TRUE(PrintedLines().empty()) << PrintedLines().front();
  EXPECT_EQ(def->mNameHash, ELFHASH::BuildHash("FIRE"));
  ASSERT_NE(def->mForces, nullptr);
  ASSERT_EQ(def->mForces->mCount, 1u);
  EXPECT_EQ(def->mForces->mForces[0].vector.y, 2);
  ASSERT_NE(def->mParticles, nullptr);
  EXPECT_EQ(gPyrelParticleEffectDesCount - desBefore, 2) << "the disabled descriptor is gone";

  cParticleDescriptor* flames = def->mParticles->mFirst;
  ASSERT_NE(flames, nullptr);
  EXPECT_STREQ(flames->mName, "FLAMES");
  EXPECT_EQ(flames->mDefinition, def);
  EXPECT_EQ(flames->mPauseTime, 0.25f);
  EXPECT_EQ(flames->mPauseTimeVariance, 0.5f);
  EXPECT_EQ(flames->mRepeatTime, 2);
  EXPECT_EQ(flames->mRepeatTimeVariance, 0.125f);
  EXPECT_EQ(flames->mEmitterLifeBase, 3);
  EXPECT_EQ(flames->mEmitterLifeVariance, 1);
  EXPECT_EQ(flames->mEmitterLifeInfinite, 0u);
  EXPECT_EQ(flames->mFlags, PD_DO_REPEAT | PD_DYNAMIC_PLACEMENT_FLAG | PD_DO_PREFORM);
  EXPECT_EQ(flames->mLodGroup, 2u);
  EXPECT_EQ(flames->mRenderGroup, 3u);
  EXPECT_EQ(flames->mShape, PD_SHAPE_QUAD);
  EXPECT_EQ(flames->mBehaviourCount, 2u);
  EXPECT_NE(flames->mBlendScratch, nullptr);

  const cParticleBehaviour* calm = flames->mFirstBehaviour;
  EXPECT_EQ(calm->mFlags, 0x1u | 0x10 | 0x100 | 0x2000 | 0x80000 | 0x200000);
  EXPECT_EQ(calm->mAccBase.y, -1);
  EXPECT_EQ(calm->mPivotPoint.y, 0.25f);
  EXPECT_EQ(calm->mRingRadius.z, 1);
  EXPECT_EQ(calm->mRGBA0.rgba, cColour8(255, 128, 0, 200).rgba);
  EXPECT_EQ(calm->mColourMin.rgba, cColour8(255, 0, 0, 0).rgba);
  // Minimum and range together give the span of each channel: green starts at 0 and spans 128,
  // alpha starts at 0 and spans 200, and red is fixed at 255. A range held in unsigned bytes
  // cannot run downwards, so the lower value has to be the base.
  EXPECT_EQ(calm->mColourRange.rgba, cColour8(0, 128, 0, 200).rgba);
  // Steps 1 and 3 only, in order.
  ASSERT_EQ(calm->mStepCount, 2u);
  EXPECT_EQ(calm->mStepColour[0].rgba, cColour8(255, 255, 0, 255).rgba);
  // Steps are packed without gaps, so step 3 of the text sits in slot 1.
  EXPECT_EQ(calm->mStepTime[1], 0.75f);
  EXPECT_EQ(calm->mRGBAVarianceMode, PB_RGBVAR_LINEAR);
  EXPECT_EQ(calm->mEmissionCountClamp, 50u);
  EXPECT_EQ(calm->mCloneScaleInTime, 0.5f);
  EXPECT_EQ(calm->mMass, 1.5f);
  // RADIUS is computed, not read: y runs from 10 down to 10 − 20 − 1 = −11 over
  // the one-second life, the size adds 0.5, so the corners are (0.5, ±10.5, 0.5).
  EXPECT_NEAR(calm->mRadius, std::sqrt(0.25f + 110.25f + 0.25f), 1e-4f);
  ASSERT_NE(calm->mWaveForm[PARTICLE_BEHWAVE_ALPHA], nullptr);
  EXPECT_EQ(calm->mWaveForm[PARTICLE_BEHWAVE_ALPHA]->mType, PARTICLE_WAVE_SQUARE);
  for (unsigned k = 1; k < PARTICLE_BEHWAVE_COUNT; ++k) EXPECT_EQ(calm->mWaveForm[k], nullptr) << "WAVEFORM_Q is skipped";

  const cParticleBehaviour* roaring = calm->mNext;
  ASSERT_NE(roaring, nullptr);
  EXPECT_EQ(roaring->mEmissionRateBase, 60);
  EXPECT_EQ(roaring->mLifeBase, 3);
  EXPECT_EQ(roaring->mVelBase.y, 1) << "defaults stay where the text is silent";

  const cParticleMaterial* m = flames->mMaterial;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->mTextureName, "FIRE_SHEET");
  EXPECT_STREQ(m->mMeshName, "NONE");
  EXPECT_STREQ(m->mLayerGroupName, "EFFECTS");
  EXPECT_EQ(m->mFlags, PM_FLAG_MULTIFRAME | PM_FLAG_INTERFRAMEBLEND | PM_Z_TEST_ENABLE | PM_FLAG_LAYERGROUP |
                           PM_FLAG_WRAP_V);
  EXPECT_EQ(m->mFrameBase, 2);
  EXPECT_EQ(m->mFrameVariance, -1);
  EXPECT_EQ(m->mFrameCount, 8u);
  EXPECT_EQ(m->mFps, 24);
  EXPECT_EQ(m->mBlendMode, 6);
  EXPECT_EQ(m->mAlphaTestMode, 5);
  EXPECT_EQ(m->mAlphaTestValue, 8);
  EXPECT_EQ(m->mZTestMode, 4);
  // The text starts with its metadata, so the order count is 0.
  EXPECT_EQ(m->mRenderOrder, 3u);

  // The disabled child is gone; its enabled sibling keeps the parent's order.
  const cParticleDescriptor* smoke = flames->mFirstChild;
  ASSERT_NE(smoke, nullptr);
  // The list of children has to close up around the disabled one, so no empty entry is left.
  EXPECT_EQ(smoke->mNext, nullptr);
  EXPECT_EQ(smoke->mParent, flames);
  ASSERT_NE(smoke->mMaterial, nullptr);
  EXPECT_STREQ(smoke->mMaterial->mTextureName, "SMOKE");
  EXPECT_EQ(smoke->mMaterial->mRenderOrder, 1u);

  const cParticleDescriptor* sparks = flames->mNext;
  ASSERT_NE(sparks, nullptr);
  EXPECT_EQ(sparks->mNext, nullptr);
  EXPECT_EQ(sparks->mShape, PD_SHAPE_BOX);
  ASSERT_NE(sparks->mMaterial, nullptr);
  // 0 - 1 wraps to 0xFFFFFFFF, and adding 3 wraps back to 2, so the unsigned sum still comes out
  // right. A wider or clamped type would change the order.
  EXPECT_EQ(sparks->mMaterial->mRenderOrder, 2u) << "3 + (0 − 1) in 32 bits";
  EXPECT_EQ(sparks->mMaterial->mFrameCount, 1u) << "XFRAMES 0 has one frame";
  EXPECT_EQ(sparks->mBlendScratch, nullptr);

  // The smoke child emits for ever, so the effect has no bound.
  EXPECT_LT(def->GetDurationMax(), 0);
}

TEST_F(PyrelParse, EveryEffectOfTheTestDiscLoadsWithoutAMessage) {
  std::ifstream csv(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/../boot/partfx.csv");
  std::string name;
  std::getline(csv, name);
  // The list begins with a header line; reading it here leaves only effect names for the loop.
  ASSERT_EQ(name, "NAME");
  int count = 0;
  while (std::getline(csv, name)) {
    if (name.empty()) continue;
    ++count;
    // The definitions stay loaded together until TearDown, so this also shows that the library can
    // hold the whole disc at once. The force check below depends on it.
    EXPECT_NE(Load(ReadText((name + ".lef").c_str())), nullptr) << name;
  }
  // The groups in the message add up to 196. An effect added to or dropped from the list needs
  // both the number and the message changed.
  EXPECT_EQ(count, 196) << "the world's five, the line-up's five highlights, the tetherball game's eighteen, the dart shootout's forty-seven, the paper planes' twenty-three, the wallball game's sixteen, the micro games' seven, the race's thirty-eight, the dodgeball game's twenty-eight and footie's nine";
  EXPECT_TRUE(PrintedLines().empty()) << PrintedLines().front();
  // The wind holds two forces and nothing else.
  cVector out;
  // Forces are summed over all loaded effects, not taken from one: the wind and the fire each
  // contribute to y, giving 2 - 9.8 = -7.8.
  cPyrelForceManager::mSingleton.CollectForces(cVector(), 1, out);
  EXPECT_FLOAT_EQ(out.x, 1);
  EXPECT_FLOAT_EQ(out.y, 2 - 9.8f) << "the wind's gravity and the fire's updraft";
}

TEST_F(PyrelParse, OldTextsAreConvertedBeforeTheyAreRead) {
  cPyrelEffectDefinition* def = Load(ReadText("sparkle_old.lef"));
  ASSERT_NE(def, nullptr);
  // Load hands over only the characters and their length, so this name cannot come from the file's
  // name.
  EXPECT_EQ(def->mNameHash, ELFHASH::BuildHash("TOOL.LEF"));
  ASSERT_NE(def->mParticles, nullptr);
  const cParticleDescriptor* a = def->mParticles->mFirst;
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->mName, "A");
  EXPECT_EQ(a->mEmitterLifeBase, 2);
  EXPECT_EQ(a->mShape, PD_SHAPE_QUAD) << "SHAPE moves from the behaviour to the descriptor";
  const cParticleBehaviour* b = a->mFirstBehaviour;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mRGBA0.rgba, cColour8(255, 0, 0, 255).rgba);
  EXPECT_EQ(b->mRGBA1.rgba, cColour8(255, 100, 0, 255).rgba);
  EXPECT_EQ(b->mRGBAVarianceMode, PB_RGBVAR_INDEPENDENT);
  EXPECT_EQ(b->mFlags & PB_DO_WAVEALPHA, PB_DO_WAVEALPHA);
  ASSERT_NE(b->mWaveForm[PARTICLE_BEHWAVE_ALPHA], nullptr);
  EXPECT_EQ(b->mWaveForm[PARTICLE_BEHWAVE_ALPHA]->mFreq, 2);
  const cParticleMaterial* m = a->mMaterial;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->mTextureName, "SPARK");
  EXPECT_EQ(m->mFlags & PM_FLAG_MULTIFRAME, PM_FLAG_MULTIFRAME);
  EXPECT_EQ(m->mFrameCount, 4u);
  // A converted text counts its one descriptor: order 1.
  EXPECT_EQ(m->mRenderOrder, 1u);
}

TEST_F(PyrelParse, TextsWithoutAnEffect) {
  // An empty or unmarked text is old: it converts to an effect that draws nothing.
  for (const char* text : {"", "JUST = WORDS\n"}) {
    cPyrelEffectDefinition* def = Load(text);
    ASSERT_NE(def, nullptr) << text;
    ASSERT_NE(def->mParticles, nullptr);
    EXPECT_EQ(def->mParticles->mFirst, nullptr);
  }
  // A current text without an effect section has none.
  EXPECT_EQ(Load("<PYREL_EDITOR_METADATA name=\"VERSION\">\n{\nVERSION = 3\n}\n"), nullptr);
  // Only the first effect section is read.
  cPyrelEffectDefinition* def = Load("<PYREL_EFFECT name=\"one\">\n{\n}\n<PYREL_EFFECT name=\"two\">\n{\n}\n");
  ASSERT_NE(def, nullptr);
  // The text writes the name in lower case, yet the hash is that of the upper-case name. It also
  // shows that the first section was taken and not the second.
  EXPECT_EQ(def->mNameHash, ELFHASH::BuildHash("ONE"));
  // Two come from the converted texts above and one from the last load; the text with metadata
  // alone must leave nothing registered.
  EXPECT_EQ(cPyrelEffectManager::mSingleton.mDefinitionCount, 3u);
}

TEST_F(PyrelParse, RenderOrderCountsTheDescriptorsOfAConvertedText) {
  // Three DESCRIPTOR heads inside the first braced block: two top-level, one
  // nested. The first top-level descriptor gets order 3, the second 2, and the
  // nested one its parent's.
  const std::string text =
      "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n"
      "<DESCRIPTOR name=\"a\">\n{\nRENDERGROUP = 10\n<MATERIAL name=\"m\">\n{\n}\n"
      "<DESCRIPTOR name=\"c\">\n{\nRENDERGROUP = 20\n<MATERIAL name=\"m\">\n{\n}\n}\n}\n"
      "<DESCRIPTOR name=\"b\">\n{\nRENDERGROUP = 10\n<MATERIAL name=\"m\">\n{\n}\n}\n"
      "}\n}\n";
  cPyrelEffectDefinition* def = Load(text);
  ASSERT_NE(def, nullptr);
  const cParticleDescriptor* a = def->mParticles->mFirst;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->mNext, nullptr);
  // Render group plus count minus place gives 10 + 3 - 0 = 13 here and 10 + 3 - 1 = 12 for the
  // second. The nested one uses its own group with its parent's place: 20 + 3 - 0 = 23.
  EXPECT_EQ(a->mMaterial->mRenderOrder, 13u);
  EXPECT_EQ(a->mNext->mMaterial->mRenderOrder, 12u);
  ASSERT_NE(a->mFirstChild, nullptr);
  EXPECT_EQ(a->mFirstChild->mMaterial->mRenderOrder, 23u);
}

TEST_F(PyrelParse, UnknownValueNamesStoreZeroWithAMessage) {
  PyrelSetSourceName("data/effects/cube.lef");
  cPyrelEffectDefinition* def = Load(
      "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n<DESCRIPTOR name=\"d\">\n{\n"
      "SHAPE = CUBE\nDO_WOBBLE = 1\n}\n}\n}\n");
  // The source name is global and prefixes the messages, so it is cleared straight after the load.
  // Doing so before the first ASSERT matters, because a failed one leaves the test at once.
  PyrelSetSourceName(nullptr);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->mParticles->mFirst->mShape, PD_SHAPE_SPRITE);
  EXPECT_TRUE(Printed("data/effects/cube.lef:7: SHAPE: unknown value CUBE"));
  EXPECT_TRUE(Printed("data/effects/cube.lef:8: unknown key DO_WOBBLE"));
}

TEST_F(PyrelParse, DamagedTextsEndWithoutHarm) {
  // Five thousand descriptors opened and never closed, far more than the parser accepts. The
  // string is a named local because the array below keeps only a pointer to its characters.
  const std::string deep = [] {
    std::string s = "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n";
    for (int i = 0; i < 5000; ++i) s += "<DESCRIPTOR name=\"d\">\n{\n";
    return s;
  }();
  const char* texts[] = {
      "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n<DESCRIPTOR name=\"d\">\n{\n<BEHAVIOUR",
      "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_FORCES name=\"f\">\n{\n<FORCE name=\"a\">\n{\nVECTOR = 1 2",
      "<PYREL_EFFECT name=\"e\">\n}\n}\n}\n<PYREL_PARTICLES name=\"p\">\n",
      deep.c_str(),
  };
  // The results are not compared with anything: a load may return a definition or null, as long as
  // it returns. Whatever was built is unloaded in TearDown, which checks that half-read effects
  // can be taken apart too.
  for (const char* t : texts) Load(t);
  EXPECT_TRUE(Printed("descriptors nested too deep"));
}

TEST_F(PyrelParse, AFullPoolOfParticleEffectsAddsNothing) {
  const std::string text = "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n}\n}\n";
  int withParticles = 0;
  // One load more than the pool has room for. Each text has an empty particle section, which is
  // enough to take one entry.
  for (int i = 0; i < 513; ++i) {
    cPyrelEffectDefinition* def = Load(text);
    // A full pool does not fail the load: the 513th text still yields a definition, only with a
    // null mParticles. Code that uses a definition must therefore test that pointer.
    ASSERT_NE(def, nullptr);
    if (def->mParticles) ++withParticles;
  }
  EXPECT_EQ(withParticles, 512) << "twice the effect limit";
}
}  // namespace
