// A dodgeball game set up by hand for the play tests: the court on the world's
// axes (court space is world space), bare kids without animation or physics,
// and balls without a physics world, which move by their own velocity.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/core/attrib_fixture.h"
#include "world/character.h"

namespace teamballtest {

// The memory banks and the game's pools, once per process (shared with the
// database tests' own bring-up, so neither resets the other's pools).
inline void BringUpPools() { attribtest::BringUpGamePools(); }

class TeamballTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BringUpPools();
    game_ = std::make_unique<MGDodgeball>(nullptr);
    hmMatrix4 identity;
    hmSetIdentity(identity);
    game_->GetCourt()->Initialize(&identity, nullptr);
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mNumBalls = 0;
    game_->mTeamSize[0] = game_->mTeamSize[1] = 0;
    for (int t = 0; t < 2; ++t)
      for (bool& a : game_->mAbilities[t]) a = false;
  }
  void TearDown() override {
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < 4; ++i) game_->mKids[t][i]->UnInitialize();
    game_.reset();
    characters_.clear();
  }

  // A kid of the team at a court place, facing the other team; player -1 is the computer.
  DodgeballCharacter* AddKid(int team, const hmVector3& at, int player = -1) {
    const int slot = game_->mTeamSize[team]++;
    characters_.push_back(std::make_unique<Character>(GUID(static_cast<unsigned>(characters_.size()), 1)));
    Character* c = characters_.back().get();
    c->mState.SetPosition(at);
    DodgeballCharacter* kid = game_->mKids[team][slot];
    kid->Initialize(c, Enums::DIFFICULTY_EASY, &game_->mCourtMatrix, nullptr, false);
    kid->SetStartTeam(team);
    kid->SetStartPos(at);
    const float facing = team == 0 ? 1.5707964f : -1.5707964f;  // towards the other team
    kid->SetCameraToCourtAngle(facing);
    kid->SetStartRot(facing);
    kid->SetStartPlayerControl(player);
    kid->Update(0);  // in the game state a kid getting ready drops to idle
    return kid;
  }

  // A ball lying loose (or parked) at a place.
  Dodgeball* AddBall(const hmVector3& at, bool parked = false) {
    Dodgeball* ball = game_->mBalls[game_->mNumBalls++];
    hmMatrix4 m;
    hmMatrix4FromTranslation(at, m);
    ball->Initialize(&m);
    if (!parked) ball->LeaveParked();
    return ball;
  }

  // Puts a ball in the kid's hands.
  void GiveBall(DodgeballCharacter* kid, Dodgeball* ball) {
    kid->ProcessBallCollision(ball);
    ASSERT_EQ(kid->GetHeldBall(), ball);
  }

  void Step(int ms, int times = 1) {
    for (int i = 0; i < times; ++i) {
      for (int t = 0; t < 2; ++t)
        for (int k = 0; k < game_->mTeamSize[t]; ++k) game_->mKids[t][k]->Update(ms);
      for (int b = 0; b < game_->mNumBalls; ++b) game_->mBalls[b]->Update(ms);
    }
  }

  std::unique_ptr<MGDodgeball> game_;
  std::vector<std::unique_ptr<Character>> characters_;
};

}  // namespace teamballtest
