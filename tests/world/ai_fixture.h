// A walkable world for the AI tests: the attribute database from text, the AI
// system, a character manager in the current world, and kids on bodies that
// go straight along their facing at their speed and arrive exactly, so that
// runs are quick and repeat bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/db.h"
#include "foundation/math/trig.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/kinematicbody.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/poimanager.h"
#include "world/ai/zizizurevor.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace aitest {

using kinematic::KinematicBody;

// A source file of the test disc, as written.
inline std::string DiscSource(const char* relative) {
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AIWorldTest : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(Database())));
    Vorn::Math::SeedRandom(1234);
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
    walkable_.mCharacterManager = &characters_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    characters_.InitializeBE();
  }
  void TearDown() override {
    characters_.UnInitialize();
    ZizizurEvor::Destroy();
    gWorld = nullptr;
    world_.mCurrentWorld = nullptr;
    AttribTest::TearDown();
  }
  virtual std::string Database() const = 0;

  static uint64_t Key(const char* name) { return bkIDatabase::GetKey(name); }
  PoIManager* Manager() const { return ZizizurEvor::Get()->GetPoIManager(); }
  PoI* Point(const char* name) const { return Manager()->GetPoIFromKey(Key(name)); }

  // A kid on a kinematic body, under AI control with no brain yet.
  Character* SpawnKid(const char* name, float x, float z, bool player = false) {
    const hmVector3 at(x, 0.0f, z);
    Character* c = characters_.SpawnCharacter(Key(name), &at, nullptr, 0, player, 0, -1);
    if (c == nullptr) return nullptr;
    c->mPhysics = new KinematicBody(c, at);
    c->mState.mPosition = at;
    return c;
  }
  static AICharacterControl* Control(Character* c) { return dynamic_cast<AICharacterControl*>(c->mAIControl); }
  template <typename E>
  E* GiveBrain(Character* c) {
    E* e = NewAIEntity<E>(c);
    if (e != nullptr) Control(c)->SetAIEntity(e);
    return e;
  }
  // One frame of the AI system and every kid.
  void Frame(int ms) {
    ZizizurEvor::Get()->Update(ms);
    characters_.Update(ms);
  }

  CharacterManager characters_;
  BriskoWorld walkable_;
  WorldMan world_;
};

}  // namespace aitest
