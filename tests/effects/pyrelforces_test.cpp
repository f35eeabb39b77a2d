/*
 * Checks the force manager, which sums the forces of the loaded effects over a time step, and the
 * fog table, which blends a colour by distance. Loading an effect with force records attaches them
 * to the manager and unloading detaches them, so the fixture unloads its effects and expects an
 * empty list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "pyreltest.h"

namespace {

class Forces : public PyrelTest {
 protected:
  cPyrelEffectDefinition* Load(const std::string& text) {
    cPyrelEffectDefinition* def = cPyrelFX::TextLoad(text.c_str(), unsigned(text.size()));
    loaded_.push_back(def);
    return def;
  }
  void TearDown() override {
    for (cPyrelEffectDefinition* d : loaded_) cPyrelFX::UnLoad(d);
    EXPECT_EQ(cPyrelForceManager::mSingleton.mAttached, nullptr);
    PyrelTest::TearDown();
  }
  static std::string Effect(const std::string& forces) {
    return "<PYREL_EFFECT name=\"e\">\n{\n<PYREL_FORCES name=\"f\">\n{\n" + forces + "}\n}\n";
  }
  static std::string Force(const char* vector) {
    return std::string("<FORCE name=\"x\">\n{\nVECTOR = ") + vector + "\n}\n";
  }
  std::vector<cPyrelEffectDefinition*> loaded_;
};

TEST_F(Forces, LoadedForcesSumOverATimeStep) {
  Load(Effect(Force("0 -9.8 0")));
  Load(Effect(Force("1 0 0")));
  // Starts with non-zero values to show that CollectForces overwrites the vector and does not add
  // to it.
  cVector out(7, 7, 7);
  cPyrelForceManager::mSingleton.CollectForces(cVector(100, 0, 0), 0.5f, out);
  EXPECT_FLOAT_EQ(out.x, 0.5f);
  EXPECT_FLOAT_EQ(out.y, -4.9f);
  EXPECT_FLOAT_EQ(out.z, 0);
  cPyrelForceManager::mSingleton.CollectForces(cVector(), 0, out);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
}

TEST_F(Forces, RecordsPerForceSection) {
  cPyrelEffectDefinition* two = Load(Effect(Force("1 0 0") + Force("0 2 0")));
  ASSERT_NE(two->mForces, nullptr);
  EXPECT_EQ(two->mForces->mCount, 2u);
  EXPECT_EQ(two->mForces->mForces[1].vector.y, 2);
  // A VECTOR written straight into the section, outside a FORCE block, makes no record, so the
  // effect gets no force object.
  cPyrelEffectDefinition* none = Load(Effect("VECTOR = 1 1 1\n"));
  EXPECT_EQ(none->mForces, nullptr);
  // Unloading detaches: the sum is the other effect's alone.
  cPyrelFX::UnLoad(two);
  // `two` was loaded first and is already unloaded; dropping its entry keeps TearDown from
  // unloading it again.
  loaded_.erase(loaded_.begin());
  cVector out;
  cPyrelForceManager::mSingleton.CollectForces(cVector(), 1, out);
  EXPECT_EQ(out.x, 0);
}

TEST(PyrelFog, BlendsTowardTheTableColour) {
  cPyrelFog fog;
  // With a density of 1, distance 15.5 lies 5.5 past the start and reads entry 5, and 16.5 reads
  // entry 6. An entry's alpha is its strength out of 128.
  fog.mStart = 10;
  fog.mDensity = 1;
  fog.mColours[0] = cColour8(0, 0, 0, 0).rgba;
  fog.mColours[5] = cColour8(200, 100, 0, 128).rgba;
  fog.mColours[6] = cColour8(200, 100, 0, 64).rgba;
  fog.mColours[255] = cColour8(9, 9, 9, 128).rgba;
  const uint32_t c = cColour8(100, 100, 100, 200).rgba;
  EXPECT_EQ(fog.GetFoggedRGBA(5, c), c) << "before the start";
  EXPECT_EQ(fog.GetFoggedRGBA(15.5f, c), cColour8(200, 100, 0, 0).rgba) << "128 is full fog";
  // Each channel moves halfway, so red is (100 + 200) / 2 = 150, while alpha falls from 200 to
  // 100.
  EXPECT_EQ(fog.GetFoggedRGBA(16.5f, c), cColour8(150, 100, 50, 100).rgba) << "64 is halfway";
  EXPECT_EQ(fog.GetFoggedRGBA(1e9f, c), cColour8(9, 9, 9, 0).rgba) << "the last entry beyond the table";
  EXPECT_EQ(fog.GetFoggedRGBA(NAN, c), c);
}
}  // namespace
