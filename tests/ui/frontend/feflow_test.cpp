// The front end's way into the world on the test disc: the boot intro's
// second, the title waiting for a fresh press of A, the 700 ms fade and the
// one request for game state 1 (FE2BK); and the conversation overlay taking
// its first answer at a press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/frontend/FEFlowStandIn.h"
#include "ui/frontend/FEManager.h"
#include "world/worldhud.h"

namespace {

bool gAHeld = false;
std::vector<int> gRequests;
std::vector<int> gChoices;
int gBookCloses = 0;
int gDialogueCloses = 0;

class FEFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FEManager::Init();
    gAHeld = false;
    gRequests.clear();
    gChoices.clear();
    FEFlowStandIn::sButtonAHeld = [] { return gAHeld; };
    FEManager::sSetNewGameState = [](int s) { gRequests.push_back(s); };
    FEFlowStandIn::sConversationChoice = [](int c) {
      gChoices.push_back(c);
      return true;
    };
    FEFlowStandIn::sCloseStickerBook = [] { ++gBookCloses; };
    FEFlowStandIn::sInfoDialogueClosed = [] { ++gDialogueCloses; };
    gBookCloses = gDialogueCloses = 0;
    fe_ = FEManager::GetInstance();
  }
  void TearDown() override {
    FEFlowStandIn::sButtonAHeld = nullptr;
    FEManager::sSetNewGameState = nullptr;
    FEFlowStandIn::sConversationChoice = nullptr;
    FEFlowStandIn::sCloseStickerBook = nullptr;
    FEFlowStandIn::sInfoDialogueClosed = nullptr;
    FEFlowStandIn::InfoDialogueShown(false);
    FEManager::Shutdown();
  }
  // One update with A held or not.
  void Step(unsigned ms, bool a) {
    gAHeld = a;
    fe_->Update(ms);
  }
  // The boot flow's hand-over: mode 1 and the boot intro.
  void ToTitle(bool a = false) {
    fe_->SetState(1);
    fe_->SetFEGameState(FEManager::kFlowBootIntro);
    Step(1000, a);
  }

  FEManager* fe_ = nullptr;
};

TEST_F(FEFlowTest, TheBootIntroLastsASecondThenTheTitleShows) {
  fe_->OpenVizoScreen("Loading");
  fe_->SetState(1);
  fe_->SetFEGameState(FEManager::kFlowBootIntro);
  Step(600, false);
  Step(399, false);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowBootIntro) << "999 ms";
  Step(1, false);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowTitle);
  EXPECT_EQ(std::string(fe_->GetTopScreen()), "Title") << "the title replaces the loading screen";
  EXPECT_EQ(fe_->GetNumScreens(), 1);
}

TEST_F(FEFlowTest, APressOnTheTitleFadesForSevenHundredMsThenAsksForTheWorldOnce) {
  ToTitle();
  Step(16, false);
  EXPECT_FALSE(fe_->GetFadeEffect().mbPendingStart);
  Step(16, true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowFadeToWorld);
  EXPECT_TRUE(fe_->GetFadeEffect().mbPendingStart) << "the fade from black back to the picture";
  EXPECT_EQ(fe_->GetFadeEffect().mPendingDuration, 700);
  EXPECT_EQ(fe_->GetFadeEffect().mPendingStart, 1.0f);
  Step(350, true);
  Step(349, false);
  EXPECT_TRUE(gRequests.empty()) << "699 ms into the fade";
  Step(1, false);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowLeave);
  ASSERT_EQ(gRequests, std::vector<int>{1});
  Step(16, true);
  Step(16, false);
  EXPECT_EQ(gRequests.size(), 1u) << "leaving asks once";
  EXPECT_EQ(fe_->GetNumScreens(), 0) << "the title goes with the front end";
}

TEST_F(FEFlowTest, APressClosesTheStickerBookAndTheHelpDialogueInTheWorld) {
  fe_->SetState(3);
  fe_->OpenVizoScreen("WorldHud");
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(gBookCloses, 0) << "not on the world display";
  fe_->OpenVizoScreen("StickerBookGame");
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(gBookCloses, 1);
  fe_->CloseVizoScreen();
  WorldHud::Get().InfoDialogue_SetVisible(true);
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(gDialogueCloses, 1);
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(gDialogueCloses, 1) << "nothing to close";
}

TEST_F(FEFlowTest, OnlyAFreshPressInModeOneStartsTheGame) {
  // Held since before the title (the strap warning's press): not a press.
  gAHeld = true;
  ToTitle(true);
  Step(16, true);
  Step(16, true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowTitle);
  // Outside the front end's mode the flow stands still.
  fe_->SetState(3);
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowTitle);
  fe_->SetState(1);
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowFadeToWorld);
}

TEST_F(FEFlowTest, TheMainMenuAfterTheWorldStartsTheGameAgain) {
  fe_->SetState(4);
  fe_->SetFEGameState(FEManager::kFlowMainMenu);  // what returning from the world does
  fe_->SetState(1);
  EXPECT_EQ(std::string(fe_->GetTopScreen()), "MainMenu");
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowFadeToWorld);
}

TEST_F(FEFlowTest, TheConversationOverlayTakesTheFirstAnswerAtAPress) {
  fe_->SetState(3);
  Step(16, true);
  fe_->OpenVizoOverlay("Conversation");
  Step(16, true);  // the press that began the talk is still held
  Step(16, false);
  EXPECT_TRUE(gChoices.empty());
  Step(16, true);
  EXPECT_EQ(gChoices, std::vector<int>{0});
  Step(16, true);
  EXPECT_EQ(gChoices.size(), 1u) << "one answer a press";
  // A press in the update that opened the overlay is not an answer.
  fe_->CloseVizoOverlay();
  Step(16, false);
  fe_->OpenVizoOverlay("Conversation");
  Step(16, true);
  EXPECT_EQ(gChoices.size(), 1u);
  fe_->OpenVizoOverlay("PreGameInstructions");
  Step(16, false);
  Step(16, true);
  EXPECT_EQ(gChoices.size(), 1u) << "other overlays take no answer";
}

}  // namespace
