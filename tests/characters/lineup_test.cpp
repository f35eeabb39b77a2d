// The front end's single-player line-up over the test disc's kids: the
// "character" list names sixteen kids, so each of the eight spots gets the
// kid of its slot and the flow goes on; choosing a kid hides the others, and
// going back through the walk to the line-up shows them again with no kid
// chosen. (A line-up whose kids cannot be spawned is the flow test's.)
#include <gtest/gtest.h>

#include "tests/characters/characterdisc_fixture.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/selectablecharacter.h"

namespace {

#ifdef BRISKO_TEST_DISC_DIR

class LineUpTest : public chartest::CharacterDiscTest {
 protected:
  void SetUp() override {
    CharacterDiscTest::SetUp();
    // The front end makes its own cameras in slot 0.
    cameras_->mCameras[0] = nullptr;
    FEManager::Init();
    fe_ = FEManager::GetInstance();
    ASSERT_NE(fe_, nullptr);
    fe_->SetState(FEManager::kModeFrontEnd);
  }
  void TearDown() override {
    FEManager::Shutdown();
    cameras_->UnInitialize(0);
    CharacterDiscTest::TearDown();
  }
  void Step(int ms) {
    fe_->UpdateCamera(ms);
    fe_->Update(static_cast<unsigned>(ms));
    Frame(ms);
    cameras_->Update(ms);
  }
  FEManager* fe_ = nullptr;
};

TEST_F(LineUpTest, EachSpotGetsItsKidAndLeavingForTheProfilesRemovesThem) {
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  for (int i = 0; i < FEManager::kNumLineUpSlots; ++i) {
    const SelectableCharacter* kid = fe_->GetSelectableCharacter(i);
    EXPECT_EQ(kid != nullptr, i < FEManager::kNumSPLineUpSlots) << i;
    if (kid != nullptr) {
      EXPECT_TRUE(kid->IsInitialized()) << i;
    }
  }
  EXPECT_EQ(manager_->GetNumCharacters(), FEManager::kNumSPLineUpSlots);
  for (int t = 0; t < 2000; t += 16) Step(16);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowSelectKid);
  // Leaving for the profiles removes the kids.
  fe_->SetFEGameState(FEManager::kFlowProfile);
  for (int i = 0; i < FEManager::kNumLineUpSlots; ++i) EXPECT_EQ(fe_->GetSelectableCharacter(i), nullptr) << i;
}

TEST_F(LineUpTest, GoingBackFromTheChosenKidShowsTheOthersAgainWithNoKidChosen) {
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  fe_->mChosenKids[0] = 2;
  fe_->GetSelectableCharacter(2)->Select(0);
  fe_->SetFEGameState(FEManager::kFlowKidSelected);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fe_->GetSelectableCharacter(i)->IsInitialized(), i == 2) << i;
  for (int t = 0; t < 500; t += 16) Step(16);
  // Standing a metre from its spot (no AI runs here to walk it back), the kid
  // holds the state for the 1200 ms the way back may take.
  Character* walker = fe_->GetSelectableCharacter(2)->GetCharacter();
  hmVector3 away = walker->GetPosition();
  away.x += 1.0f;
  walker->mState.SetPosition(away);
  const float x = away.x;
  fe_->SetFEGameState(FEManager::kFlowReturnToSelectKid);
  for (int t = 0; t < 1184; t += 16) Step(16);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowReturnToSelectKid) << "1184 ms";
  Step(16);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowSelectKid) << "1200 ms";
  EXPECT_EQ(fe_->mChosenKids[0], -1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(fe_->GetSelectableCharacter(i)->IsInitialized()) << i;
    EXPECT_FALSE(fe_->GetSelectableCharacter(i)->IsHighlighted(-1)) << i;
  }
  EXPECT_FLOAT_EQ(walker->mState.mPosition.x, x) << "the kid that walked back stays where it is";
  // A confirmation goes on to the main menu by 15 s at the latest, and the
  // main menu empties the line-up.
  fe_->mChosenKids[0] = 1;
  fe_->SetFEGameState(FEManager::kFlowConfirmedKid);
  for (int t = 0; t < 15000 && fe_->GetFEGameState() == FEManager::kFlowConfirmedKid; t += 16) Step(16);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu);
  for (int i = 0; i < FEManager::kNumLineUpSlots; ++i) EXPECT_EQ(fe_->GetSelectableCharacter(i), nullptr) << i;
}

TEST_F(LineUpTest, TheManagerLeavesTheKidsOfAWorldThatWentBeforeIt) {
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  ASSERT_NE(fe_->GetSelectableCharacter(0), nullptr);
  // The game's shutdown order: the world and its kids first, the front end after.
  manager_->UnInitialize();
  manager_.reset();
  walkable_.mCharacterManager = nullptr;
  gWorld = nullptr;
  FEManager::Shutdown();
  EXPECT_EQ(FEManager::GetInstance(), nullptr);
}

#endif

}  // namespace
