// A line-up kid over a bare character (no model, no animation graph): the
// arrival test at the confirm spot, the second that closes a celebration,
// the alternative idles that a kid with an idle of its own never starts, and
// the players' highlight mask.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/base/MemMgr.h"
#include "tests/support/memreset.h"
#include "ui/frontend/selectablecharacter.h"
#include "world/character.h"

namespace {

using Graph = AnimationStateGraph;

class SelectableCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    // Made after the pools: its names take blocks from them.
    owned_ = std::make_unique<Character>(GUID(1, 1));
    character_ = owned_.get();
  }
  void TearDown() override { owned_.reset(); }
  std::unique_ptr<Character> owned_;
  Character* character_ = nullptr;
};

TEST_F(SelectableCharacterTest, AKidWithinATenthOfAMetreOfTheConfirmSpotHasArrived) {
  SelectableCharacter kid;
  kid.Initialize(character_, SELECT_CHARACTER_SP, nullptr, nullptr, false, Graph::ANIM_NONE);
  const struct {
    float dx, dz, dy;
    bool arrived;
  } cases[] = {
      {0.09f, 0.0f, 0.0f, true},    // squared 0.0081
      {0.0f, -0.09f, 3.0f, true},   // height does not count
      {0.11f, 0.0f, 0.0f, false},   // squared 0.0121
      {0.08f, 0.08f, 0.0f, false},  // squared 0.0128
  };
  for (const auto& c : cases) {
    character_->mState.mPosition =
        hmVector3(gConfirmAKidPosition.x + c.dx, gConfirmAKidPosition.y + c.dy, gConfirmAKidPosition.z + c.dz);
    EXPECT_EQ(kid.IsAtConfirmAKidPosition(), c.arrived) << c.dx << " " << c.dz;
  }
  const hmVector3 home(12.0f, 0.0f, -59.0f);
  kid.SetDefaultPos(SELECT_CHARACTER_SP, &home);
  character_->mState.mPosition = hmVector3(12.0f, 0.5f, -59.09f);
  EXPECT_TRUE(kid.IsAtSelectLocation(SELECT_CHARACTER_SP));
  EXPECT_FALSE(kid.IsAtSelectLocation(SELECT_CHARACTER_MP)) << "the multiplayer spot is the origin";
}

TEST_F(SelectableCharacterTest, ACelebrationIsCompleteASecondAfterItsAnimationStopped) {
  SelectableCharacter kid;
  kid.Initialize(character_, SELECT_CHARACTER_SP, nullptr, nullptr, false, Graph::ANIM_NONE);
  kid.Celebrate(CELEBRATION_GENERIC);
  EXPECT_FALSE(kid.IsAltIdleEnabled());
  kid.Update(5000);
  // The bare kid plays nothing, so the first question finds the animation over.
  EXPECT_FALSE(kid.IsCelebrateAnimCompleted()) << "the second starts now";
  kid.Update(999);
  EXPECT_FALSE(kid.IsCelebrateAnimCompleted());
  kid.Update(1);
  EXPECT_TRUE(kid.IsCelebrateAnimCompleted());
  kid.Celebrate(CELEBRATION_OWN);
  EXPECT_FALSE(kid.IsCelebrateAnimCompleted()) << "a new celebration starts over";
}

TEST_F(SelectableCharacterTest, AKidWithAnIdleOfItsOwnNeverStartsAlternativeIdles) {
  SelectableCharacter lean;
  lean.Initialize(character_, SELECT_CHARACTER_MP, nullptr, nullptr, false, Graph::ANIM_AI_LEANWALL_LOOP);
  EXPECT_FALSE(lean.IsAltIdleEnabled());
  lean.Select(0);
  lean.UnSelect();
  lean.Highlight(0);
  lean.Update(20000);
  EXPECT_FALSE(lean.IsAltIdleEnabled());
  EXPECT_FALSE(lean.IsAltIdlePlaying());

  Character other(GUID(2, 2));
  SelectableCharacter idler;
  idler.Initialize(&other, SELECT_CHARACTER_SP, nullptr, nullptr, false, Graph::ANIM_NONE);
  EXPECT_TRUE(idler.IsAltIdleEnabled());
  idler.Update(10000);  // the timer starts at most at 10 s
  EXPECT_TRUE(idler.IsAltIdlePlaying());
  idler.Highlight(2);
  EXPECT_FALSE(idler.IsAltIdleEnabled()) << "a pointed-at kid stands still";
  idler.Highlight(0);
  EXPECT_TRUE(idler.IsAltIdleEnabled());
}

TEST_F(SelectableCharacterTest, TheHighlightMaskAnswersPerPlayerAndForAnyPlayer) {
  SelectableCharacter kid;
  kid.Initialize(character_, SELECT_CHARACTER_MP, nullptr, nullptr, false, Graph::ANIM_NONE);
  EXPECT_FALSE(kid.IsHighlighted(-1));
  for (int mask : {1, 2, 4, 8, 5, 15}) {
    kid.Highlight(mask);
    EXPECT_TRUE(kid.IsHighlighted(-1)) << mask;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(kid.IsHighlighted(p), (mask & (1 << p)) != 0) << mask << " " << p;
    // Without effect definitions every effect is the bad one.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(kid.GetHighlightEffect(p), GUID_BAD);
  }
  EXPECT_FALSE(kid.IsHighlighted(4));
  kid.Highlight(0);
  EXPECT_FALSE(kid.IsHighlighted(-1));
  kid.Select(2);
  EXPECT_TRUE(kid.IsSelected());
  EXPECT_TRUE(kid.IsHighlighted(2)) << "a multiplayer choice shows its player";
  EXPECT_FALSE(kid.IsHighlighted(0));
}

}  // namespace
