// Geometry parts: the section parser, trajectories and the per-instance
// evaluation of each shape.
#include <fstream>
#include <sstream>
#include <string>

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelgeom.h"
#include "tests/effects/pyreltest.h"

namespace {

// Binary mode keeps the file's bytes as they are. A file that cannot be opened gives an empty
// string, so the failure shows up later, in the test that loads the text.
std::string ReadDiscText(const char* name) {
  std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PyrelGeom : public PyrelTest {
 protected:
  void TearDown() override {
    if (def_) cPyrelFX::UnLoad(def_);
    PyrelTest::TearDown();
  }
  // Keeps a single definition for TearDown to unload, so a test should call it only once. Null
  // means that the text failed to load or has no geometry part.
  cPyrelGeomEffect* LoadShapes() {
    const std::string text = ReadDiscText("shapes.lef");
    def_ = cPyrelFX::TextLoad(text.c_str(), unsigned(text.size()));
    return def_ ? static_cast<cPyrelGeomEffect*>(def_->mGeom) : nullptr;
  }
  cPyrelEffectDefinition* def_ = nullptr;
};

// A plain aggregate, so expected values and table rows can be written as bare braces.
struct Vec {
  float x, y, z;
};
void ExpectVec(const cVector& v, Vec want, const char* what) {
  EXPECT_FLOAT_EQ(v.x, want.x) << what;
  EXPECT_FLOAT_EQ(v.y, want.y) << what;
  EXPECT_FLOAT_EQ(v.z, want.z) << what;
}

TEST_F(PyrelGeom, TheSectionOfTheTestDiscText) {
  cPyrelGeomEffect* e = LoadShapes();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->mRenderGroup, 2u);
  ASSERT_EQ(e->mDescriptorCount, 2u) << "the spline kind is not registered and is skipped";
  const cPyrelGeomDescriptor* cube = e->mFirst;
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->mPlugin, &gPyrelGeomPluginCube) << "kinds match ignoring case";
  EXPECT_FLOAT_EQ(cube->mDuration, 2.0f);
  // Only position and rotation have their trajectory flags set. The scale trajectory still holds
  // its default base of 1, which the next checks rely on.
  EXPECT_EQ(cube->mFlags, PG_FLAG_TRAJ_POS | PG_FLAG_TRAJ_ROT);
  ExpectVec(cube->mPos.mVelBase, {0, 2, 0}, "POS_VEL_BASE");
  ExpectVec(cube->mScale.mBase, {1, 1, 1}, "SCALE_BASE default");
  EXPECT_EQ(cube->mRot.mWave[1].mType, uint32_t(PARTICLE_WAVE_SIN));
  EXPECT_FLOAT_EQ(cube->mRot.mWave[1].mAmpVariance, 0.5f);
  EXPECT_EQ(cube->mPos.mWave[0].mType, uint32_t(PARTICLE_WAVE_NULL));
  EXPECT_EQ(cube->mPriority, -3);
  EXPECT_FLOAT_EQ(cube->GetDurationMax(), 2.875f) << "2 + 0.5 + 0.25 + 0.125";
  ASSERT_NE(cube->mBehaviours, nullptr);
  // The parameters come back untyped, and the cube's are read as consecutive floats with HEIGHT at
  // index 1.
  const float* box = static_cast<const float*>(cube->mBehaviours->Params());
  EXPECT_FLOAT_EQ(box[0], 2.0f);
  EXPECT_FLOAT_EQ(box[1], 1.0f) << "HEIGHT keeps its default";
  EXPECT_FLOAT_EQ(box[2], 0.5f);
  ASSERT_NE(cube->mMaterial, nullptr);
  EXPECT_EQ(cube->mMaterial->mBlendMode, 1u);
  const cPyrelGeomDescriptor* sphere = cube->mNext;
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->mPlugin, &gPyrelGeomPluginSphere);
  // A negative duration stands for no end, and one such shape is enough to make the whole part
  // unbounded, whatever the cube's 2.875 s.
  EXPECT_LT(e->GetDurationMax(), 0.0f) << "the infinite sphere makes the part unbounded";
  EXPECT_TRUE(PrintedLines().empty());
}

// Each row works out base + velocity × t + acceleration × t², with no half on the last term. In
// the third row z is 2 × 2² = 8 and x is 1 × 2 = 2; in the second y is 1 + 2 × 1.5 = 4.
TEST(PyrelTrajectory, BasePlusVelocityAndAcceleration) {
  struct Case {
    Vec base, vel, acc;
    float t;
    Vec want;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}, 1.5f, {0, 3, 0}},
      {{1, 1, 1}, {0, 2, 0}, {0, 0, 0}, 1.5f, {1, 4, 1}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 2}, 2.0f, {2, 0, 8}},
  };
  for (const Case& c : cases) {
    cPyrelTrajectory t;
    t.Init();
    t.mBase = cVector(c.base.x, c.base.y, c.base.z);
    t.mVelBase = cVector(c.vel.x, c.vel.y, c.vel.z);
    t.mAccBase = cVector(c.acc.x, c.acc.y, c.acc.z);
    cParticleRandomSeed seed;
    // The seed's value does not affect the results, because Init leaves the variances without
    // effect and only base values are set.
    seed.s = 7;
    cVector out;
    t.Update(seed, c.t, out);
    ExpectVec(out, c.want, "trajectory");
  }
}

// Drawing is checked first without a running trigger, then with one, and then with a group and a
// world that do not match. After that the shapes are evaluated directly, using the bindings of the
// same instance.
TEST_F(PyrelGeom, InstancesAreEvaluatedWhileTheirTriggerRuns) {
  cPyrelGeomEffect* e = LoadShapes();
  ASSERT_NE(e, nullptr);
  cParticleLocator* l = cPyrelFX::LocatorRegister(nullptr);
  float* s = cPyrelFX::ScalerRegister(nullptr);
  cParticleTrigger* tr = cPyrelFX::TriggerRegister(nullptr);
  cPyrelEffectInstance* inst = cPyrelFX::EffectCreate(def_, l, s, tr, 0);
  ASSERT_NE(inst, nullptr);
  cPyrelGeomEffectManager& gm = cPyrelGeomEffectManager::mSingleton;
  EXPECT_EQ(gm.Render(cTime::FromMs(100), 0, 63, 0), 0u) << "the trigger was never switched on";
  cPyrelFX::TriggerUpdate(tr, 1, cTime::FromMs(1000));
  EXPECT_EQ(gm.Render(cTime::FromMs(1500), 0, 63, 0), 2u) << "both shapes";
  EXPECT_EQ(gm.Render(cTime::FromMs(1500), 1, 63, 0), 0u) << "they sit in render group 0";
  EXPECT_EQ(gm.Render(cTime::FromMs(1500), 0, 63, 1), 0u) << "another world";

  cPyrelGeomDescriptor* cube = e->mFirst;
  sPyrelGeomDesTransform a, b;
  // The same time and bindings are evaluated twice into separate results. Random values must come
  // from the instance's seed and not from a running generator, or the shape would jitter from
  // frame to frame.
  ASSERT_NE(cube->Update(cTime::FromMs(2000), inst->mBindings, &a), 0);
  ASSERT_NE(cube->Update(cTime::FromMs(2000), inst->mBindings, &b), 0);
  ExpectVec(a.scale, {1, 1, 1}, "no scale trajectory");
  EXPECT_FLOAT_EQ(a.rotation.y, b.rotation.y) << "the same instance draws the same values every time";
  EXPECT_FLOAT_EQ(a.position.x, 1.0f);
  // The expected height uses the time the evaluation reports, and the factor 2 is the POS_VEL_BASE
  // read from the text.
  EXPECT_FLOAT_EQ(a.position.y, 2.0f * a.time);
  cPyrelGeomDescriptor* sphere = cube->mNext;
  ASSERT_NE(sphere->Update(cTime::FromMs(2000), inst->mBindings, &a), 0);
  ExpectVec(a.scale, {1, 1, 1}, "scale trajectory at its defaults");
  // Evaluating the sphere also leaves its current behaviour pointing at the first in its list.
  EXPECT_EQ(sphere->mCurrent, sphere->mBehaviours);

  // The instance goes first, since it was created with the locator, scaler and trigger that are
  // unregistered after it. The definition stays until TearDown.
  cPyrelFX::EffectDestroy(inst);
  cPyrelFX::LocatorUnRegister(l);
  cPyrelFX::ScalerUnRegister(s);
  cPyrelFX::TriggerUnRegister(tr);
}

}  // namespace
