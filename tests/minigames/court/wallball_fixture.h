// A wallball game set up by hand for the play tests: the court on the world's
// axes (court axes are world axes), bare kids without animation or physics,
// the ball and the power-ups (all switched off unless a test turns them on),
// and the game in its game state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/math/trig.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballcourt.h"
#include "minigames/court/wallballpowerups.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/ai_fixture.h"
#include "world/character.h"

namespace wallballtest {

class WallballTest : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    Vorn::Math::SeedRandom(1234);
    game_ = std::make_unique<MGWallball>(nullptr);
    hmMatrix4 identity;
    hmSetIdentity(identity);
    game_->mCourtTransform = identity;
    game_->mCourtInverse = identity;
    game_->GetCourt()->Initialize(&identity);
    game_->GetPowerupManager()->EnableAllPowerUps(false);
    game_->GetPowerupManager()->Initialize(game_->GetCourt(), nullptr);
    game_->mNumBalls = 1;
    ball()->Initialize(game_->GetCourt());
    game_->mNumCharacters = 0;
    game_->mNumRounds = 5;
    game_->mGameState = Minigame::MGSTATE_GAME;
  }
  void TearDown() override {
    for (int i = 0; i < MGWallball::kMaxCharacters; ++i) game_->mCharacters[i]->UnInitialize();
    game_.reset();
    characters_.clear();
    AttribTest::TearDown();
  }

  // The test disc's wallball values, with the classes its entries refer to.
  bool LoadDisc() {
    return Load(Write("class bestiary\ncollection bestiary kid_red\nclass minigames\ncollection minigames base\n" +
                      aitest::DiscSource("db/mg_wallball.txt")));
  }

  Wallball* ball() { return game_->GetWallball(0); }
  WallballPowerupManager* powerups() { return game_->GetPowerupManager(); }

  // A kid at a court place; player -1 is the computer.
  WallballCharacter* AddKid(const hmVector3& at, int player = -1) {
    const int i = game_->mNumCharacters++;
    characters_.push_back(std::make_unique<Character>(GUID(static_cast<unsigned>(i), 1)));
    Character* c = characters_.back().get();
    c->mState.SetPosition(at);
    WallballCharacter* kid = game_->mCharacters[i];
    kid->Initialize(c, Enums::DIFFICULTY_EASY, game_->GetCourt(), nullptr, false);
    if (player >= 0) kid->SetPlayerControl(player);
    kid->SetPos(at);
    kid->SetActivePlayer(i == game_->mActiveIndex);
    return kid;
  }

  // The ball just back off the wall, then placed at x with the x speed vx
  // (below 0, towards the players), at height y and across z.
  void BallBackFromWall(float x, float vx, Wallball::WallballSpeed speed = Wallball::SPEED_NORMAL) {
    // A launch from the play line's centre gives the ball its target there.
    ball()->SetVerticalBoost(0.0f);
    ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), speed, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f, false);
    const hmVector3 start(3.35f, 1.2f, 0.0f);
    ball()->TeleportBall(&start, true);
    ball()->SetVelocity(hmVector3(-vx / Wallball::kRestitution, 0.0f, 0.0f));
    ball()->Update(10);
    ASSERT_TRUE(ball()->HasHitWallSinceLaunch());
    const hmVector3 at(x, 1.0f, 0.0f);
    ball()->TeleportBall(&at, false);
    ball()->SetVelocity(hmVector3(vx, 0.0f, 0.0f));
  }

  // One frame in the game's order: the ball, the power-ups, the kids.
  void Step(int ms, int times = 1) {
    for (int k = 0; k < times; ++k) {
      for (int b = 0; b < game_->mNumBalls; ++b) game_->mBalls[b]->Update(ms);
      powerups()->Update(ms);
      for (int i = 0; i < game_->mNumCharacters; ++i) game_->mCharacters[i]->Update(ms);
    }
  }

  std::unique_ptr<MGWallball> game_;
  std::vector<std::unique_ptr<Character>> characters_;
};

}  // namespace wallballtest
