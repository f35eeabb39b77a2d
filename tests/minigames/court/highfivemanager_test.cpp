// The high five: who becomes the partner (the lowest slot within reach and in
// front), which gestures count, the timing of the effect and the release, and
// marbles for the first high five with each kid only.
#include <gtest/gtest.h>

#include <cmath>

#include "input/controller.h"
#include "minigames/court/highfivemanager.h"
#include "tests/minigames/court/microgames_fixture.h"

namespace microgamestest {
namespace {

using HighFive = MicroGamesTest;

// A kid at a distance from the player and an angle (degrees) off its facing, +z.
hmVector3 At(float distance, float degrees) {
  // Sine goes to x and cosine to z because 0 degrees lies along +z: At(1, 90) comes out at about
  // (1, 0, 0), beside the player, and a negative angle mirrors x.
  const float a = degrees * 3.14159265f / 180.0f;
  return hmVector3(distance * std::sin(a), 0.0f, distance * std::cos(a));
}

// Each case sends one gesture and runs one update, so the partner is read before the start step
// moves the state on. A distance of 9 puts a kid out of reach and leaves the other to be judged
// alone.
TEST_F(HighFive, ReachAndFacingDecideAndTheLowerSlotWins) {
  highFive_.Initialize();
  EXPECT_EQ(highFive_.GetMarblesWon(), 3);
  highFive_.StartUp();
  Character* a = Spawn("kid_a", 0, 0);
  Character* b = Spawn("kid_b", 0, 0);
  ASSERT_TRUE(a->mState.IsHighFiveable());
  const struct {
    float da, angleA, db, angleB;
    const Character* partner;
    const char* why;
  } cases[] = {
      {1.1f, 0, 0.5f, 0, a, "both qualify: the lower slot, not the nearer"},
      {1.40f, 0, 9, 0, a, "squared 1.96 truncates to 1"},
      {1.42f, 0, 9, 0, nullptr, "squared 2.02 truncates to 2"},
      {1.0f, 80, 9, 0, a, "80 degrees off the facing"},
      {1.0f, 90, 9, 0, nullptr, "90 degrees is beside"},
      {1.0f, -80, 9, 0, a, "either side"},
      {9, 0, 1.0f, 10, b, "the other one when only it qualifies"},
  };
  for (const auto& c : cases) {
    a->mState.mPosition = At(c.da, c.angleA);
    b->mState.mPosition = At(c.db, c.angleB);
    // At measures its angles from +z, so the player has to face heading 0 when the gesture is
    // judged.
    kid_->mState.SetRot(0.0f);
    const Vorn::Zemba::ZembaOutput g = Gesture(0);
    HighFiveManager::HighFiveCallback(&g, &highFive_);
    highFive_.Update(16);
    EXPECT_EQ(highFive_.GetPartner(), c.partner) << c.why;
    EXPECT_EQ(highFive_.GetState(), c.partner != nullptr ? HighFiveManager::HIGHFIVE_START : HighFiveManager::HIGHFIVE_IDLE)
        << c.why;
    highFive_.ShutDown();
    // The case stops in the start state, before the release that takes these flags down. Left set
    // on the player, the flag would block the next case's gesture.
    a->mState.SetIsDoingHighFive(false);
    b->mState.SetIsDoingHighFive(false);
    kid_->mState.SetIsDoingHighFive(false);
    highFive_.StartUp();
  }
}

// kid_a stands 1 m straight ahead throughout and each row raises a single obstacle, so a missing
// partner can only be that obstacle's doing. The gesture after the loop, with the obstacles down,
// proves that the set-up does yield a partner.
TEST_F(HighFive, GesturesThatDoNotCount) {
  highFive_.StartUp();
  Character* a = Spawn("kid_a", 0, 1);
  ASSERT_NE(a, nullptr);
  const struct {
    const char* why;
    int channel;
    bool talking, popup, doing, paused;
  } cases[] = {
      {"another channel", 1, false, false, false, false},
      {"in a conversation", 0, true, false, false, false},
      {"a help pop-up is up", 0, false, true, false, false},
      {"already doing one", 0, false, false, true, false},
      {"the world is paused", 0, false, false, false, true},
  };
  for (const auto& c : cases) {
    kid_->mState.SetIsInConversation(c.talking);
    kid_->mState.SetIsDoingHighFive(c.doing);
    walkable_.mPaused = c.paused;
    if (c.popup) AccessibilityManager::mInstance->ShowPopup(Enums::ACCESSIBILITY_BUG_HUNT, 0);
    const Vorn::Zemba::ZembaOutput g = Gesture(c.channel);
    HighFiveManager::HighFiveCallback(&g, &highFive_);
    highFive_.Update(16);
    EXPECT_EQ(highFive_.GetPartner(), nullptr) << c.why;
    // A pop-up left open would block the rows after it and let them pass for the wrong reason.
    if (c.popup) AccessibilityManager::mInstance->PopupClosed();
  }
  kid_->mState.SetIsInConversation(false);
  kid_->mState.SetIsDoingHighFive(false);
  walkable_.mPaused = false;
  const Vorn::Zemba::ZembaOutput g = Gesture(0);
  HighFiveManager::HighFiveCallback(&g, &highFive_);
  highFive_.Update(16);
  EXPECT_EQ(highFive_.GetPartner(), a) << "and one that does";
  // Seen in one update only.
  highFive_.ShutDown();
  a->mState.SetIsDoingHighFive(false);
  kid_->mState.SetIsDoingHighFive(false);
  highFive_.StartUp();
  HighFiveManager::HighFiveCallback(&g, &highFive_);
  highFive_.Update(16);
  // The update before this used the gesture up. With the flags cleared and the manager restarted,
  // only the lack of a new gesture can explain why the last update finds nobody.
  highFive_.ShutDown();
  a->mState.SetIsDoingHighFive(false);
  kid_->mState.SetIsDoingHighFive(false);
  highFive_.StartUp();
  highFive_.Update(16);
  EXPECT_EQ(highFive_.GetPartner(), nullptr);
}

TEST_F(HighFive, TheEffectAndReleaseTimesAndMarblesOnlyTheFirstTime) {
  highFive_.Initialize();
  highFive_.StartUp();
  Character* a = Spawn("kid_a", 0, 1);
  // Out of reach at (9, 9), so both rounds below pair the player with kid_a.
  Character* c = Spawn("kid_c", 9, 9);
  ASSERT_NE(c, nullptr);
  // A heading of 1.0 differs from the pi that faces the player, so both the turn and the return to
  // the old heading show.
  a->mState.SetRot(1.0f);
  const int depth = Controller::Get(0)->GetStateDepth();
  for (int round = 0; round < 2; ++round) {
    const int before = Marbles();
    const Vorn::Zemba::ZembaOutput g = Gesture(0);
    HighFiveManager::HighFiveCallback(&g, &highFive_);
    highFive_.Update(16);
    ASSERT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_START);
    EXPECT_TRUE(a->mState.IsDoingHighFive() && kid_->mState.IsDoingHighFive());
    // From (0, 0, 1) the player at the origin lies along -z, which is a heading of pi when 0 looks
    // along +z.
    EXPECT_NEAR(a->mState.mFacingAngle.GetValue(), 3.14159265f, 1e-5f) << "turned to the player";
    highFive_.Update(16);  // the start step
    EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_EFFECT);
    EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), HighFiveManager::kControllerState);
    EXPECT_FALSE(kid_->mTalkPromptAllowed);
    for (int t = 0; t < 1200; t += 100) highFive_.Update(100);
    EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_EFFECT) << "1200 ms is not more than 1200";
    highFive_.Update(1);
    EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_FINISH);
    // The hold is counted afresh from the finish state: 20 x 100 ms is exactly 2000, and the next
    // 1 ms releases both. Had the effect's 1201 ms counted too, the release would come by the
    // eighth update.
    for (int t = 0; t < 2000; t += 100) highFive_.Update(100);
    EXPECT_TRUE(a->mState.IsDoingHighFive()) << "held for more than 2000 ms";
    highFive_.Update(1);
    EXPECT_FALSE(a->mState.IsDoingHighFive() || kid_->mState.IsDoingHighFive());
    EXPECT_NEAR(a->mState.mFacingAngle.GetValue(), 1.0f, 1e-6f) << "back to its heading";
    // The first high five ever explains itself; its pop-up holds the controller.
    AccessibilityManager* popups = AccessibilityManager::mInstance;
    EXPECT_EQ(popups->GetCurrentType(), round == 0 ? Enums::ACCESSIBILITY_FIRST_HIGH_FIVE : Enums::ACCESSIBILITY_NONE);
    // Closing comes before the depth check, since the open pop-up has a controller state of its
    // own on the stack.
    if (round == 0) popups->PopupClosed();
    EXPECT_EQ(Controller::Get(0)->GetStateDepth(), depth);
    EXPECT_EQ(Marbles() - before, round == 0 ? 3 : 0);
    EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_HUD);
    highFive_.Update(16);
    if (round == 0) {
      EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_HUD) << "a pause for the reward";
      // Only a paid round waits here. With the 16 ms before and after, the 15 x 50 ms make 782 ms
      // in the HUD state, while the unpaid round goes idle at its first update.
      for (int t = 0; t < 750; t += 50) highFive_.Update(50);
      highFive_.Update(16);
    }
    EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_IDLE) << round;
    EXPECT_TRUE(kid_->mTalkPromptAllowed);
  }
  EXPECT_EQ(Saved().mHighFivesObtained, 1u);
  // Another kid's first high five pays again.
  a->mState.mPosition = hmVector3(9, 0, 9);
  // The kids swap places. kid_a would win on its lower slot if it stayed within reach.
  c->mState.mPosition = hmVector3(0, 0, 1);
  kid_->mState.SetRot(0.0f);
  const int before = Marbles();
  const Vorn::Zemba::ZembaOutput g = Gesture(0);
  HighFiveManager::HighFiveCallback(&g, &highFive_);
  // 6000 ms covers the 1200 ms effect, the 2000 ms hold and the reward pause with room to spare.
  // No pop-up needs closing, as the explanation was shown in the first round.
  for (int t = 0; t < 6000; t += 100) highFive_.Update(100);
  EXPECT_EQ(highFive_.GetState(), HighFiveManager::HIGHFIVE_IDLE);
  EXPECT_EQ(Marbles(), before + 3);
  EXPECT_EQ(Saved().mHighFivesObtained, 2u);
}

}  // namespace
}  // namespace microgamestest
