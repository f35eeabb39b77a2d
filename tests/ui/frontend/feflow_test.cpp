// The front end's flow without a world behind it: the intros, the menu's
// first entry, the 700 ms fade and the one request for the world, the states
// in which the world keeps running, the orbit over the title and the pan to
// the main menu, the line-up that finds no kid to spawn, the sticker book's
// stand-in answer, and the multiplayer line-up's cancel over scripted remotes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/cameras/cameramanager.h"
#include "engine/cameras/fixedcamera.h"
#include "engine/render/fullscreeneffectsmanager.h"
#include "input/controller.h"
#include "tests/ui/frontend/fe_requirements_fake.h"
#include "tests/ui/frontend/femanager_fixture.h"
#include "tests/ui/frontend/lineup_remotes.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/qipstate.h"

namespace {

using fetest::FakeRequirements;

std::vector<int> gRequests;

class FEFlowTest : public fetest::FEManagerTest {
 protected:
  void SetUp() override {
    FEManagerTest::SetUp();
    // The fade runs in the effects manager: the manager is made again over it.
    FEManager::Shutdown();
    fx_ = Ren::FullScreenEffectsManager::Create();
    ASSERT_NE(fx_, nullptr);
    cameras_ = CameraManager::Create();
    ASSERT_NE(cameras_, nullptr);
    cameras_->Initialize(CAMERA_FIXED, 0);
    FEManager::Init(&scene_);
    fe_ = FEManager::GetInstance();
    FakeRequirements::Install();
    gRequests.clear();
    FEManager::sSetNewGameState = [](int s) { gRequests.push_back(s); };
  }
  void TearDown() override {
    FakeRequirements::Uninstall();
    FEManagerTest::TearDown();
    CameraManager::Destroy();
    Ren::FullScreenEffectsManager::Destroy();
  }
  // One front-end frame in the game state's order: camera, manager, cameras, effects.
  void Step(unsigned ms) {
    fe_->UpdateCamera(static_cast<int>(ms));
    fe_->Update(ms);
    cameras_->Update(static_cast<int>(ms));
    fx_->Update(static_cast<int>(ms));
  }
  void ToTitle() {
    fe_->SetState(FEManager::kModeFrontEnd);
    fe_->SetFEGameState(FEManager::kFlowBootIntro);
    Step(1000);
  }

  Ren::FullScreenEffectsManager* fx_ = nullptr;
  CameraManager* cameras_ = nullptr;
};

TEST_F(FEFlowTest, TheIntrosLastASecondThenTheTitleOrTheMainMenuShows) {
  fe_->OpenVizoScreen("Loading");
  fe_->SetState(FEManager::kModeFrontEnd);
  fe_->SetFEGameState(FEManager::kFlowBootIntro);
  Step(600);
  Step(399);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowBootIntro) << "999 ms";
  Step(1);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowTitle);
  EXPECT_EQ(std::string(fe_->GetTopScreen()), "Title") << "the title replaces the loading screen";
  EXPECT_EQ(fe_->GetNumScreens(), 1);

  fe_->SetFEGameState(FEManager::kFlowIntro);
  Step(999);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowIntro);
  Step(1);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu);
  EXPECT_EQ(std::string(fe_->GetTopScreen()), "MainMenu");
  EXPECT_EQ(fe_->GetNumScreens(), 1) << "the menu is the only screen";
}

TEST_F(FEFlowTest, TheMenusFirstEntryFadesForSevenHundredMsThenAsksForTheWorldOnce) {
  ToTitle();
  ASSERT_NE(Qip::gLayer.broker, nullptr);
  Qip::gLayer.broker->FSCommand("MainMenu_OnSelect?iSelectedIndex=0");
  EXPECT_EQ(MainMenuHandlers::GetInstance()->GetLastSelection(), 0);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowFadeToWorld);
  // 700 ms from the frame after the choice: the seventh frame of 100 ms.
  for (int i = 0; i < 6; ++i) Step(100);
  Step(99);
  EXPECT_TRUE(gRequests.empty()) << "699 ms into the fade";
  Step(1);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowLeave);
  ASSERT_EQ(gRequests, std::vector<int>{1});
  Step(16);
  Step(16);
  EXPECT_EQ(gRequests.size(), 1u) << "leaving asks once";
  EXPECT_EQ(fe_->GetNumScreens(), 0) << "the title goes with the front end";
}

TEST_F(FEFlowTest, TheWorldKeepsRunningBehindTheLineUpStatesOnly) {
  fe_->SetState(FEManager::kModeFrontEnd);
  std::string running;
  for (int s = -1; s <= 20; ++s) {
    fe_->SetFEGameState(s);
    ASSERT_EQ(fe_->GetFEGameState(), s);
    if (fe_->UpdateWorldForFE()) running += std::to_string(s) + " ";
  }
  EXPECT_EQ(running, "4 5 6 7 8 9 11 12 16 17 18 ");
}

TEST_F(FEFlowTest, TheTitleOrbitsAndTheMenuPansThenHolds) {
  fe_->SetState(FEManager::kModeFrontEnd);
  fe_->SetFEGameState(FEManager::kFlowTitle);
  fe_->UpdateCamera(0);
  // All angles 0: (26.13 + 0.4 cos 0, 1.97 + 0.2 sin 0, -32.22 + 0.2 sin 0).
  const hmVector3& pos = cameras_->GetCamera(0)->GetPos(false);
  EXPECT_FLOAT_EQ(pos.x, 26.53f);
  EXPECT_FLOAT_EQ(pos.y, 1.97f);
  EXPECT_FLOAT_EQ(pos.z, -32.22f);
  // 18, 6 and 6 degrees a second: 20 s brings the first to 360 and wraps it past.
  fe_->UpdateCamera(10000);
  EXPECT_FLOAT_EQ(fe_->GetCameraAngles()[0], 180.0f);
  EXPECT_FLOAT_EQ(fe_->GetCameraAngles()[1], 60.0f);
  for (int i = 0; i < 200000; ++i) {
    fe_->UpdateCamera(17);
    for (int a = 0; a < 3; ++a) ASSERT_TRUE(fe_->GetCameraAngles()[a] >= 0.0f && fe_->GetCameraAngles()[a] <= 360.0f);
  }

  // The line-up holds its fixed shot; the menu after it pans for 1500 ms.
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  Step(16);
  EXPECT_EQ(cameras_->GetCameraType(0), CAMERA_FIXED);
  EXPECT_FLOAT_EQ(cameras_->GetCamera(0)->GetPos(false).x, 13.38f);
  EXPECT_FLOAT_EQ(cameras_->GetCamera(0)->GetTarget(false).z, -59.3898f);
  fe_->SetFEGameState(FEManager::kFlowMainMenu);
  Step(16);
  EXPECT_EQ(cameras_->GetCameraType(0), CAMERA_PAN);
  EXPECT_FLOAT_EQ(fe_->GetCameraPosition().x, 28.02f);
  EXPECT_FLOAT_EQ(fe_->GetCameraTarget().x, 10.32f);
  for (int t = 0; t < 1600; t += 16) Step(16);
  EXPECT_EQ(cameras_->GetCameraType(0), CAMERA_FIXED) << "the pan has ended";
  // The sway has no x part: the held shot keeps the destination's x.
  EXPECT_FLOAT_EQ(cameras_->GetCamera(0)->GetPos(false).x, 28.02f);
}

TEST_F(FEFlowTest, ALineUpWithoutKidsLeavesItsSlotsEmptyAndTheFlowGoing) {
  ShowTracingRoot();
  fe_->SetState(FEManager::kModeFrontEnd);
  fe_->SetFEGameState(FEManager::kFlowSelectKid);
  EXPECT_EQ(Log(), "ReplaceScreen(PlayerSetup) ");
  for (int i = 0; i < FEManager::kNumLineUpSlots; ++i) EXPECT_EQ(fe_->GetSelectableCharacter(i), nullptr) << i;
  for (int t = 0; t < 3000; t += 16) Step(16);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowSelectKid);
  // A confirmation with no kid to celebrate goes on to the main menu at once.
  fe_->SetFEGameState(FEManager::kFlowConfirmedKid);
  Step(16);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu);
}

TEST_F(FEFlowTest, TheKeyboardOpensForTheNameAndItsAnswerMovesTheFlow) {
  fe_->SetState(FEManager::kModeFrontEnd);
  fe_->SetFEGameState(FEManager::kFlowKidSelected);
  fe_->SetFEGameState(FEManager::kFlowKeyboard);
  ASSERT_EQ(FakeRequirements::keyboards, 1);
  FakeRequirements::keyboardDone(false);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowKidSelected) << "cancelled: back to the chosen kid";
  fe_->SetFEGameState(FEManager::kFlowKeyboard);
  FakeRequirements::keyboardDone(true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowConfirmKid);
  EXPECT_EQ(std::string(fe_->GetTopScreen()), "ConfirmKid");
}
}  // namespace

namespace {

// The line-up's next plate: shown once the chosen kid has arrived and
// celebrates (the kid's arrival callback sets the trigger), and for as long
// as the multiplayer kids stand chosen.
TEST_F(FEFlowTest, TheNextPlateShowsWhenTheKidIsReadyAndWhileMultiplayerKidsAreChosen) {
  ShowTracingRoot({{"SetNextButtonVisibility", 1}, {"SetHelpTextVisibility", 1}});
  fe_->SetState(FEManager::kModeFrontEnd);
  fe_->SetFEGameState(FEManager::kFlowKidSelected);
  Step(16);
  EXPECT_EQ(Log().find("SetNextButtonVisibility"), std::string::npos) << "the kid has not arrived yet";
  FEManager::gTriggerCelebration = true;
  Step(16);
  EXPECT_FALSE(FEManager::gTriggerCelebration);
  EXPECT_NE(Log().find("SetNextButtonVisibility(1) Multiplayer_EnableInput"), std::string::npos) << Log();

  fe_->SetFEGameState(FEManager::kFlowMPKidsSelected);
  EXPECT_NE(Log().find("SetNextButtonVisibility(1) SetHelpTextVisibility(0)"), std::string::npos) << Log();
  fe_->SetFEGameState(FEManager::kFlowMPKidSelect);
  const std::string log = Log();
  EXPECT_EQ(log.substr(log.rfind("SetNextButtonVisibility")), "SetNextButtonVisibility(0) ") << log;
}
}  // namespace


namespace {

// The multiplayer line-up over scripted remotes, the front end's two line-up
// events bound as on the disc (A selects, B cancels).
class LineUpInputTest : public FEFlowTest {
 protected:
  void SetUp() override {
    FEFlowTest::SetUp();
    remotes_.SetUp();
  }
  void TearDown() override {
    remotes_.TearDown();
    FEFlowTest::TearDown();
  }
  // One frame: a retrace, the controllers, then the front end.
  void Frame() {
    fetest::LineUpRemotes::Retrace();
    Controller::Update(16);
    Step(16);
  }
  fetest::LineUpRemotes remotes_;
};

// Three players' line-up: player 2's B within the 1200 ms input guard does
// nothing; after it, that one cancel returns the set-up to the number of
// players and closes the kid screen.
TEST_F(LineUpInputTest, OneCancelByAnyPlayerAfterTheGuardReturnsToTheNumberOfPlayers) {
  remotes_.Script(
      "0 0 dev=core\n0 1 dev=core\n0 2 dev=core\n"
      "30 2 btn=B\n34 2 btn=-\n"
      "90 2 btn=B\n94 2 btn=-\n");
  ShowTracingRoot();
  fe_->SetState(FEManager::kModeFrontEnd);
  fe_->SetFEGameState(FEManager::kFlowMPNumPlayers);
  ASSERT_TRUE(Qip::gLayer.broker->FSCommand("MultiPlayer_SetNumberPlayers?iNumberPlayers=3"));
  ASSERT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPKidSelect);
  for (int f = 0; f < 80; ++f) Frame();
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPKidSelect) << "the press at frame 30 fell in the guard";
  const size_t closes = Log().find("CloseScreen");
  for (int f = 80; f < 100; ++f) Frame();
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMPNumPlayers);
  EXPECT_EQ(closes, std::string::npos);
  EXPECT_NE(Log().find("CloseScreen"), std::string::npos) << Log();
}

}  // namespace
