// A footie game set up by hand for the play tests: the field on the world's
// axes (field space is world space), bare kids without animation or physics
// and a ball without a physics world, which flies by its own velocity.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/core/attrib_fixture.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"

namespace footietest {

class FootieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attribtest::BringUpGamePools();
    attribtest::Printed().clear();
    ZizizurEvor::Create();
    game_ = std::make_unique<MGFootie>(nullptr);
    hmSetIdentity(identity_);
    game_->mField->Initialize(&identity_, nullptr);
    game_->mBall->Initialize(&identity_);
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mTouchLimit = 3;
    game_->mGoalsToWin = 2;
  }
  void TearDown() override {
    for (auto& team : game_->mPlayers)
      for (FootieCharacter* p : team) p->UnInitialize();
    game_->mBall->UnInitialize();
    game_.reset();
    kids_.clear();
    ZizizurEvor::Destroy();
  }

  // A player of the team at a field place; controller -1 is the computer.
  FootieCharacter* AddPlayer(int team, int member, const hmVector3& at, int controller = -1, bool assisted = false) {
    kids_.push_back(std::make_unique<Character>(GUID(static_cast<unsigned>(kids_.size()) + 1, 1)));
    Character* c = kids_.back().get();
    c->mState.SetPosition(at);
    FootieCharacterStartInfo start;
    start.mTeam = team;
    start.mController = controller;
    start.mAssisted = assisted;
    FootieCharacter* p = game_->mPlayers[team][member];
    p->Initialize(c, &identity_, &start);
    return p;
  }
  // All four at their start places, team 0 the computer unless a controller is given.
  void AddAll(int controller00 = -1) {
    AddPlayer(0, 0, hmVector3(-2.4f, 0, -1.65f), controller00, controller00 >= 0);
    AddPlayer(0, 1, hmVector3(-2.4f, 0, 1.65f), -1, controller00 >= 0);
    AddPlayer(1, 0, hmVector3(2.4f, 0, 1.65f));
    AddPlayer(1, 1, hmVector3(2.4f, 0, -1.65f));
  }
  void StepPlayers(int ms, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      game_->mBall->Update(ms);
      for (auto& team : game_->mPlayers)
        for (FootieCharacter* p : team) p->Update(ms);
    }
  }

  hmMatrix4 identity_;
  std::unique_ptr<MGFootie> game_;
  std::vector<std::unique_ptr<Character>> kids_;
};

}  // namespace footietest
