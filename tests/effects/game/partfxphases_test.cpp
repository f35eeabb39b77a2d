// Effects made through the manager: the drawn particles of a quad effect at
// chosen times, bursts and preforms, and the trigger switching emitters.
#include <memory>
#include <string>
#include <vector>

#include "effects/particlerendervorngl.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/particlesystem.h"
#include "tests/effects/game/partfx_fixture.h"

namespace {

// Stands in front of the game's renderer and keeps what each draw is handed.
class Recorder : public iParticleRender {
 public:
  void Render(sParticle* p, cMatrix** m, unsigned int count, cParticleEmitter* e) override {
    for (unsigned i = 0; i < count; ++i) {
      particles.push_back(p[i]);
      where.push_back(m[i] ? m[i]->Apply(p[i].position) : p[i].position);
      shapes.push_back(e && e->mDescriptor ? e->mDescriptor->mShape : ~0u);
    }
  }
  void TextureRegister(cParticleMaterial*, char*) override {}
  void TextureUnRegister(cParticleMaterial*) override {}
  void Clear() {
    particles.clear();
    where.clear();
    shapes.clear();
  }
  std::vector<sParticle> particles;
  std::vector<cVector> where;
  std::vector<uint32_t> shapes;
};

std::string Effect(const std::string& descriptor, const std::string& behaviour) {
  return "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n<DESCRIPTOR name=\"d\">\n{\nSHAPE = QUAD\n" +
         descriptor + "<BEHAVIOUR name=\"b\">\n{\n" + behaviour +
         "}\n<MATERIAL name=\"m\">\n{\nTEXTURE = spark\n}\n}\n}\n}\n";
}

class PartFxPhases : public fxtest::PartFxDisc {
 protected:
  void TearDown() override {
    if (mgr_) mgr_->UnInitialize();
    mgr_.reset();
    PartFxDisc::TearDown();
    RemoveDisc();
  }
  // One effect "e" on the disc, the manager started and the recorder in place.
  PartFxManager& Start(const std::string& text) {
    Write("partfx.csv", "NAME\ne\n");
    Write("data/effects/e.lef", text);
    Boot();
    mgr_ = std::make_unique<PartFxManager>();
    mgr_->Initialize();
    saved_ = cParticleRender::mSingleton.mRender;
    cParticleRender::mSingleton.mRender = &rec_;
    return *mgr_;
  }
  void Restore() { cParticleRender::mSingleton.mRender = saved_; }
  size_t DrawnAfter(int ms) {
    mgr_->Update(ms);
    rec_.Clear();
    mgr_->DrawViewport(0, nullptr);
    return rec_.particles.size();
  }
  std::unique_ptr<PartFxManager> mgr_;
  Recorder rec_;
  iParticleRender* saved_ = nullptr;
};

TEST_F(PartFxPhases, QuadsFollowTheClosedFormFromTheEffectsPlace) {
  // Four quads at once, each 2 by 1, from (1, 0, 0) at 3 units a second up
  // and falling back at 1 unit a second squared, for 2 seconds.
  PartFxManager& m = Start(Effect("EMITTER_LIFE_INFINITE = 1\nDYNAMIC_PLACEMENT_FLAG = 1\n",
                                  "DO_BURST = 1\nEMISSION_COUNT_CLAMP = 4\nLIFE_BASE = 2\nPOS_BASE = 1 0 0\n"
                                  "VEL_BASE = 0 3 0\nACC_BASE = 0 -1 0\nDO_SIZEXYZ = 1\nSIZEXYZ_BASE = 2 1 0\n"));
  m.Update(1000);
  const GUID id = m.CreatePartFx("e", hmVector3(10, 0, -5));
  ASSERT_NE(id, GUID_BAD) << Lines();
  m.Update(0);
  struct Case {
    int advanceMs;
    float t;  // seconds since the burst
  };
  const Case cases[] = {{0, 0.0f}, {500, 0.5f}, {500, 1.0f}, {1000, 2.0f}};
  for (const Case& k : cases) {
    ASSERT_EQ(DrawnAfter(k.advanceMs), 4u) << k.t;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(rec_.shapes[i], uint32_t(PD_SHAPE_QUAD));
      // Effect place + P + V t + A t².
      EXPECT_NEAR(rec_.where[i].x, 11.0f, 1e-4f) << k.t;
      EXPECT_NEAR(rec_.where[i].y, 3 * k.t - k.t * k.t, 1e-4f) << k.t;
      EXPECT_NEAR(rec_.where[i].z, -5.0f, 1e-4f) << k.t;
      EXPECT_FLOAT_EQ(rec_.particles[i].size[0], 2.0f);
      EXPECT_FLOAT_EQ(rec_.particles[i].size[1], 1.0f);
    }
  }
  EXPECT_EQ(DrawnAfter(100), 0u) << "past their life";
  Restore();
}

TEST_F(PartFxPhases, BurstAndPreformCounts) {
  struct Case {
    const char* what;
    std::string text;
    size_t first;  // drawn on the first frame, 16 ms after creation
  };
  const Case cases[] = {
      {"burst of 7", Effect("EMITTER_LIFE_INFINITE = 1\n", "DO_BURST = 1\nEMISSION_COUNT_CLAMP = 7\nLIFE_BASE = 1\n"), 7},
      // Ten a second, each living a second: a preformed emitter starts full,
      // born 1000, 900 ... 100 ms before the first frame; without, the first
      // is due when the trigger switches on.
      {"preform", Effect("EMITTER_LIFE_INFINITE = 1\nDO_PREFORM = 1\n", "EMISSION_RATE_BASE = 10\nLIFE_BASE = 1\n"), 10},
      {"no preform", Effect("EMITTER_LIFE_INFINITE = 1\n", "EMISSION_RATE_BASE = 10\nLIFE_BASE = 1\n"), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PartFxManager& m = Start(k.text);
    m.Update(1000);
    ASSERT_NE(m.CreatePartFx("e", hmVector3(0, 0, 0)), GUID_BAD) << Lines();
    m.Update(0);  // the frame of creation starts the emitters
    EXPECT_EQ(DrawnAfter(16), k.first);
    Restore();
    m.UnInitialize();
    mgr_.reset();
  }
}

TEST_F(PartFxPhases, TheTriggerSwitchesEmissionAndBurstsAgain) {
  PartFxManager& m = Start(Effect("EMITTER_LIFE_INFINITE = 1\n",
                                  "DO_BURST = 1\nEMISSION_COUNT_CLAMP = 3\nLIFE_BASE = 0.5\n"));
  const GUID id = m.CreatePartFx("e", hmVector3(0, 0, 0));
  PartFx* fx = m.GetPartFx(id);
  ASSERT_NE(fx, nullptr) << Lines();
  EXPECT_EQ(DrawnAfter(0), 3u) << "on from creation";
  EXPECT_EQ(DrawnAfter(600), 0u) << "a burst fires once while on";
  fx->EnableEmitters(false);
  EXPECT_EQ(fx->mpTrigger->mOn, 0u);
  EXPECT_EQ(DrawnAfter(100), 0u);
  fx->EnableEmitters(true);
  EXPECT_EQ(DrawnAfter(100), 3u) << "switching on again bursts again";
  // On for 200 ms, then off by itself.
  fx->EnableEmitters(true, 200);
  m.Update(100);
  EXPECT_EQ(fx->mpTrigger->mOn, 1u);
  m.Update(100);
  EXPECT_EQ(fx->mpTrigger->mOn, 0u);
  Restore();
}

}  // namespace
