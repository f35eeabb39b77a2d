// Light parts: the section parser, the phases of a light over its trigger,
// the fade and flicker, and the lights handed to the renderer.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrellight.h"
#include "tests/effects/pyreltest.h"

namespace {

// Stands in for the renderer and writes each light call down as text, so a test can compare the
// whole sequence, order included. The particle and texture calls do nothing.
class LightSpy : public iParticleRender {
 public:
  void Render(sParticle*, cMatrix**, unsigned int, cParticleEmitter*) override {}
  void TextureRegister(cParticleMaterial*, char*) override {}
  void TextureUnRegister(cParticleMaterial*) override {}
  unsigned int LightRegister(unsigned int type) override {
    calls.push_back("register " + std::to_string(type));
    // Handles start at 1, so 0 is never handed out, and they are not reused after an unregister.
    return ++handles;
  }
  void LightUnRegister(unsigned int handle, unsigned int) override { calls.push_back("unregister " + std::to_string(handle)); }
  void LightUpdate(unsigned int handle, unsigned int, cPyrelLightBehaviour*, const cMatrix&) override {
    calls.push_back("update " + std::to_string(handle));
  }
  std::vector<std::string> calls;
  unsigned int handles = 0;
};

// Loads the lamp text and starts one instance of it on its own locator, scaler and trigger. Tests
// drive the light through the trigger and through times made by At.
class PyrelLight : public PyrelTest {
 protected:
  iParticleRender* Renderer() override { return &spy_; }
  void TearDown() override {
    // The instance goes first because it was created from the definition and is bound to the
    // locator, scaler and trigger; the definition goes last. Each part is tested for null, as
    // LoadLamp may have stopped early.
    if (inst_) cPyrelFX::EffectDestroy(inst_);
    // The three are registered together in LoadLamp, so the trigger stands for all of them.
    if (tr_) {
      cPyrelFX::LocatorUnRegister(l_);
      cPyrelFX::ScalerUnRegister(s_);
      cPyrelFX::TriggerUnRegister(tr_);
    }
    if (def_) cPyrelFX::UnLoad(def_);
    PyrelTest::TearDown();
  }
  cPyrelLightEffect* LoadLamp() {
    std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/lamp.lef", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    def_ = cPyrelFX::TextLoad(text.str().c_str(), unsigned(text.str().size()));
    // A text that does not load leaves the other pointers null, and TearDown then skips them.
    if (!def_) return nullptr;
    l_ = cPyrelFX::LocatorRegister(nullptr);
    s_ = cPyrelFX::ScalerRegister(nullptr);
    tr_ = cPyrelFX::TriggerRegister(nullptr);
    inst_ = cPyrelFX::EffectCreate(def_, l_, s_, tr_, 0);
    return static_cast<cPyrelLightEffect*>(def_->mLight);
  }
  // The clock runs at 3000 ticks a second and At counts from tick 3000: At(0.5f) is 4500 and
  // At(2.0f) is 9000.
  static cTime At(float seconds) { return cTime(uint32_t(3000 + seconds * 3000)); }  // 1 s in, on the library clock

  LightSpy spy_;
  cPyrelEffectDefinition* def_ = nullptr;
  cPyrelEffectInstance* inst_ = nullptr;
  cParticleLocator* l_ = nullptr;
  float* s_ = nullptr;
  cParticleTrigger* tr_ = nullptr;
};

TEST_F(PyrelLight, TheSectionOfTheTestDiscText) {
  cPyrelLightEffect* e = LoadLamp();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->mDefinition, def_);
  ASSERT_EQ(e->mDescriptorCount, 2u);
  const cPyrelLightDescriptor* bulb = e->mFirst;
  EXPECT_EQ(bulb->mType, uint32_t(PL_TYPE_POINT));
  EXPECT_EQ(bulb->mPriority, 2);
  ASSERT_NE(bulb->mBehaviours, nullptr);
  const cPyrelLightBehaviour& f = *bulb->mBehaviours;
  EXPECT_FLOAT_EQ(f.mPos.y, 1.0f);
  EXPECT_FLOAT_EQ(f.mDir.y, -1.0f) << "DIR keeps its default";
  EXPECT_FLOAT_EQ(f.mSize, 3.0f);
  EXPECT_FLOAT_EQ(f.mConeAngle, 45.0f);
  EXPECT_EQ(f.mWave.mType, uint32_t(PARTICLE_WAVE_SIN));
  EXPECT_EQ(f.mRGBA1.R(), 200u);
  const cPyrelLightDescriptor* sky = bulb->mNext;
  EXPECT_EQ(sky->mType, uint32_t(PL_TYPE_AMBIENT));
  EXPECT_EQ(sky->mFlags, uint32_t(PL_DO_INFINITE));
  EXPECT_TRUE(PrintedLines().empty());
}

TEST_F(PyrelLight, PhasesFollowTheTrigger) {
  cPyrelLightEffect* e = LoadLamp();
  ASSERT_NE(e, nullptr);
  cPyrelLightDescriptor* bulb = e->mFirst;
  cPyrelLightDescriptor* sky = bulb->mNext;
  float t = 0;
  EXPECT_EQ(bulb->IsActive(At(0.5f), &inst_->mBindings, t), 0) << "never switched on";
  // The phases below are measured from this moment, when the trigger goes on.
  cPyrelFX::TriggerUpdate(tr_, 1, At(0));
  // The expected values are the phases that IsActive returns: 0 is off, 1 fading in, 2 fully on
  // and 3 fading out.
  struct Case {
    float at;
    int bulb, sky;
  };
  // Fade in 1 s, on 2 s, fade out 1 s; the sky stays on while the trigger is.
  const Case on[] = {{0.5f, 1, 2}, {2.0f, 2, 2}, {3.5f, 3, 2}, {4.5f, 0, 2}};
  for (const Case& c : on) {
    EXPECT_EQ(bulb->IsActive(At(c.at), &inst_->mBindings, t), c.bulb) << c.at;
    EXPECT_EQ(sky->IsActive(At(c.at), &inst_->mBindings, t), c.sky) << c.at;
  }
  // Update returns the same phase and also picks the behaviour to show. During a fade that is the
  // descriptor's own blend, so mCurrent points into the descriptor itself.
  EXPECT_EQ(bulb->Update(At(0.5f), &inst_->mBindings), 1);
  EXPECT_EQ(bulb->mCurrent, &bulb->mBlend);
  EXPECT_FLOAT_EQ(bulb->mBlend.mSize, 2.0f) << "halfway from 1 to 3";
  EXPECT_FLOAT_EQ(bulb->mBlend.mPos.y, 0.5f);
  EXPECT_EQ(bulb->mBlend.mRGBA1.R(), 99u) << "colours blend by 127/255: 200 x 127 / 255 = 99.6";

  // The trigger goes off while the bulb is fully on, which starts its one-second fade at once:
  // still 3 at 2.75 s, 0 at 3.25 s. The sky, on only as long as the trigger, fades too, but is
  // gone by 2.5 s.
  cPyrelFX::TriggerUpdate(tr_, 0, At(2.0f));
  const Case off[] = {{2.25f, 3, 3}, {2.5f, 3, 0}, {2.75f, 3, 0}, {3.25f, 0, 0}};
  for (const Case& c : off) {
    EXPECT_EQ(bulb->IsActive(At(c.at), &inst_->mBindings, t), c.bulb) << c.at;
    EXPECT_EQ(sky->IsActive(At(c.at), &inst_->mBindings, t), c.sky) << c.at;
  }
}

TEST_F(PyrelLight, FlickerSwingsBetweenTheColours) {
  cPyrelLightEffect* e = LoadLamp();
  ASSERT_NE(e, nullptr);
  cPyrelLightDescriptor* bulb = e->mFirst;
  // Without this flag the bulb would be off after 4 s, and the sample at 5 s would find no light
  // in phase 2.
  bulb->mFlags |= PL_DO_INFINITE;
  cPyrelFX::TriggerUpdate(tr_, 1, At(0));
  // SIN at 0.25 Hz repeats every 4 s.
  ASSERT_EQ(bulb->Update(At(1.0f), &inst_->mBindings), 2);
  const unsigned quarter = bulb->mCurrent->mColour.R();
  ASSERT_EQ(bulb->Update(At(5.0f), &inst_->mBindings), 2);
  EXPECT_EQ(bulb->mCurrent->mColour.R(), quarter) << "one period later, the same colour";
  // 3 s lies half a period from the first sample, on the opposite swing of the sine.
  ASSERT_EQ(bulb->Update(At(3.0f), &inst_->mBindings), 2);
  EXPECT_NE(bulb->mCurrent->mColour.R(), quarter) << "half a period later, another";
}

TEST_F(PyrelLight, LightsAreRegisteredWhileActive) {
  cPyrelLightEffect* e = LoadLamp();
  ASSERT_NE(e, nullptr);
  cPyrelLightEffectManager& lm = cPyrelLightEffectManager::mSingleton;
  // Lights are registered only once their phase is active, so a render before the trigger must
  // leave the list empty.
  lm.Render(At(0.5f), 0, 63, 0);
  EXPECT_TRUE(spy_.calls.empty()) << "nothing before the trigger";
  cPyrelFX::TriggerUpdate(tr_, 1, At(0));
  lm.Render(At(0.5f), 0, 63, 0);
  lm.Render(At(4.5f), 0, 63, 0);
  lm.Render(At(4.5f), 0, 63, 1);
  // The first render registers and updates the bulb as 1 and the sky as 2. At 4.5 s the bulb's
  // time is over, so 1 is dropped and only 2 is updated. The third render differs only in its last
  // argument and records nothing.
  EXPECT_EQ(spy_.calls, (std::vector<std::string>{"register 3", "update 1", "register 1", "update 2", "unregister 1",
                                                  "update 2"}));
  spy_.calls.clear();
  cPyrelFX::EffectDestroy(inst_);
  // Cleared so that TearDown does not destroy the instance a second time.
  inst_ = nullptr;
  EXPECT_EQ(spy_.calls, (std::vector<std::string>{"unregister 2"})) << "detaching drops the lights left";
}

}  // namespace
