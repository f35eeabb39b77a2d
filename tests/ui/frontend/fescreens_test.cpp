// The test disc's front-end screens driven by the pad: the main menu's
// entries, the profile slots and their erase entries, the kid filter and the
// line-up's next plate, the kid confirmation's two answers and the report
// card's close, each observed in what the handlers then did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profile.h"
#include "input/controller.h"
#include "tests/ui/frontend/fe_requirements_fake.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "ui/player/VizoPlayer.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/handlers/ProfileHandlers.h"

namespace {

using fetest::FakeRequirements;

class FEScreensTest : public fetest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    FakeRequirements::Install();
    ProfileHandlers::ResetToPowerOn();
    Controller::Create(CONTROL_TYPE_WORLD);
    CharacterProfile::SetFlow(&flow_);
    ASSERT_TRUE(CharacterProfile::Create());
    fe_->SetState(FEManager::kModeFrontEnd);
  }
  void TearDown() override {
    CharacterProfile::Destroy();
    CharacterProfile::SetFlow(nullptr);
    Controller::Destroy();
    FakeRequirements::Uninstall();
    ProfileHandlers::ResetToPowerOn();
    ScreenTest::TearDown();
  }
  static void Keys(int code, int times) {
    for (int i = 0; i < times; ++i) Key(code);
  }

  fetest::SavingFlow flow_;
};

// The bar starts on play and stops at both ends: three rights choose 3, five
// more stop on 5 and one left gives 4; nine lefts come back to play, which
// fades into the world.
TEST_F(FEScreensTest, TheMainMenuSendsTheEntryUnderTheBar) {
  fe_->SetFEGameState(FEManager::kFlowMainMenu);
  ShowDiscScreen("mainmenu/MainMenu", "MainMenu");
  MainMenuHandlers* menu = MainMenuHandlers::GetInstance();
  ASSERT_NE(menu, nullptr);
  Keys(2, 3);
  Key(120);
  EXPECT_EQ(menu->GetLastSelection(), 3);
  Keys(2, 5);
  Key(1);
  Key(120);
  EXPECT_EQ(menu->GetLastSelection(), 4);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu);
  Keys(1, 9);
  Key(120);
  EXPECT_EQ(menu->GetLastSelection(), 0);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowFadeToWorld);
}

// Slot 0 holds a profile, 1 and 2 are empty. Opening the screen asks for the
// slots (flow 3, the first load); A on slot 0 loads it to play (the main
// menu); the erase entries ask first only for the occupied slot; A on the
// empty slot 1 goes to the line-up.
TEST_F(FEScreensTest, TheProfileScreenSelectsAndErasesTheSlotUnderTheBar) {
  CharacterProfile* p = CharacterProfile::mInstance;
  p->StartNewProfile(0, false);
  p->SetProfileName(u"AB");
  p->GetProfile()->mCharacterId = 3;
  p->ManualSave(nullptr, false, false);
  CharacterProfile::Destroy();
  ASSERT_TRUE(CharacterProfile::Create());

  ShowDiscScreen("profile/Profile", "Profile");
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowProfile);
  EXPECT_EQ(FakeRequirements::loads, 1) << "the initial load";
  FakeRequirements::FinishLoad(true);
  Key(120);
  EXPECT_EQ(FakeRequirements::loads, 2) << "slot 0 loads to play";
  FakeRequirements::FinishLoad(true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu);
  EXPECT_EQ(CharacterProfile::mInstance->GetCurrentSlot(), 0);

  ShowDiscScreen("profile/Profile", "Profile");
  Keys(2, 4);
  Key(120);
  EXPECT_TRUE(FakeRequirements::dialogs.empty()) << "erasing the empty slot 1 asks nothing";
  Key(1);
  Key(120);
  EXPECT_EQ(FakeRequirements::dialogs, std::vector<std::string>{"ConfirmDelete"});
  FakeRequirements::dialogResult(1);  // no
  Keys(1, 2);
  Key(120);
  EXPECT_EQ(ProfileHandlers::GetCurrentSelectedSlot(), 1);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowSelectKid) << "an empty slot goes to the line-up";
}

TEST_F(FEScreensTest, TheKidScreenStepsTheFilterWithinZeroToTwo) {
  ShowDiscScreen("multiplayer/PlayerSetup", "PlayerSetup");
  Key(2);
  EXPECT_EQ(fe_->GetFEGameState(), 6);
  EXPECT_EQ(Ask("SelectKid_OnLoad"), "iFilter=1");
  Keys(2, 3);
  EXPECT_EQ(Ask("SelectKid_OnLoad"), "iFilter=2");
  Keys(1, 4);
  EXPECT_EQ(Ask("SelectKid_OnLoad"), "iFilter=0");
}

// The next plate starts hidden: A then leaves the chosen kid alone; once the
// front end shows the plate, A goes on to the name keyboard.
TEST_F(FEScreensTest, TheKidScreensNextPlateTakesAOnlyWhileItShows) {
  fe_->SetFEGameState(FEManager::kFlowKidSelected);
  ShowDiscScreen("multiplayer/PlayerSetup", "PlayerSetup");
  Key(120);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowKidSelected);
  EXPECT_EQ(FakeRequirements::keyboards, 0);
  const char* const shown[] = {"1"};
  VizoCallFunction("SetNextButtonVisibility", nullptr, 0, nullptr, 1, shown);
  Key(120);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowKeyboard);
  EXPECT_EQ(FakeRequirements::keyboards, 1);
}

// No returns to the line-up without a save; yes saves the new profile and
// reaches the celebration.
TEST_F(FEScreensTest, TheConfirmationSendsYesAsOneAndNoAsZero) {
  ProfileHandlers::SetCurrentSelectedSlot(1);
  FakeRequirements::keyboardText = u"Mo";
  ShowDiscScreen("confirmkid/ConfirmKid", "ConfirmKid");
  Key(2);
  Key(120);
  EXPECT_EQ(fe_->GetFEGameState(), 4);
  EXPECT_EQ(flow_.saves, 0);
  Key(1);
  Key(120);
  EXPECT_EQ(flow_.saves, 1);
  EXPECT_EQ(fe_->GetFEGameState(), 12);
  EXPECT_EQ(CharacterProfile::mInstance->GetProfileName()[0].get(), u'M');
}

TEST_F(FEScreensTest, TheReportCardClosesOnA) {
  CharacterProfile::mInstance->StartNewProfile(0, false);
  fe_->SetState(FEManager::kModeWorld);
  ShowDiscScreen("reportcard/ReportCard", "ReportCard");
  EXPECT_EQ(flow_.reportCardCloses, 0);
  Key(120);
  EXPECT_EQ(flow_.reportCardCloses, 1);
}

}  // namespace

namespace {

// The choice bar follows the pad on the profile and confirmation screens:
// each names its bar apart from the function that moves it, since a movie's
// names match whatever their case. The profile's 12 x 28 bar sits at unit
// 287, 110 + 44 per slot over the panel 203050, first at the slot chosen
// last (1); the confirmation's 120 x 6 bar under yes (unit 307, 342) or no
// (487) over the panel 302040.
TEST_F(FEScreensTest, TheChoiceBarFollowsThePad) {
  constexpr uint32_t kBar = 0xFFE060u;
  ProfileHandlers::SetCurrentSelectedSlot(1);
  FakeRequirements::keyboardText = u"Mo";
  const BarCase screens[] = {
      {"profile/Profile", "Profile", 293, 168, 293, 212, 0x203050u},
      {"confirmkid/ConfirmKid", "ConfirmKid", 367, 345, 547, 345, 0x302040u},
  };
  for (const BarCase& s : screens) {
    CheckBarMoves(s, kBar);
  }
}

}  // namespace
