// The global and loading-screen handler sets through the layer's broker: the
// answers to each data request and the effects of each command, the set's
// single instance, and a verb of a set that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProductCode.h"
#include "input/controller.h"
#include "tests/ui/frontend/femanager_fixture.h"
#include "ui/frontend/FERequirements.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/handlers/LoadingScreenHandlers.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/qipstate.h"

namespace {

// The tests drive the handlers with text requests and commands through the broker, then check the
// reply text, the manager's flow state, the controllers or the fixture's log. The fixture starts
// the manager in boot mode before each test. This list collects the states passed to the
// new-game-state hook, so a test can compare the whole history and catch an extra call as well as
// a missing one.
std::vector<int> gStates;

class HandlersTest : public fetest::FEManagerTest {
 protected:
  // The base set-up comes first because fe_ is used here. The list is emptied before the switch to
  // boot mode, so a state left by an earlier test can't upset the exact comparisons.
  void SetUp() override {
    FEManagerTest::SetUp();
    gStates.clear();
    FEManager::sSetNewGameState = [](int s) { gStates.push_back(s); };
    fe_->SetState(FEManager::kModeBoot);
  }
  // The build is a global that DataRequests changes row by row, so it is put back to BUILD_JP for
  // the tests that follow.
  void TearDown() override {
    Controller::Destroy();
    gnCurrentBuild = BUILD_JP;
    FEManagerTest::TearDown();
  }
  // The reply text, or "(none)" when no handler took the request.
  static std::string Ask(const char* request) {
    Qip::CmdComposer reply(64, 64);
    const char* text = Qip::gLayer.broker->LoadVariables(request, reply);
    // Null and empty text stay distinct: BK_GetBuildType on BUILD_KR is answered with "", while
    // the miscased "getlocale" gives "(none)". The text is copied into the string before reply is
    // destroyed.
    return text != nullptr ? text : "(none)";
  }
  static bool Send(const char* command) { return Qip::gLayer.broker->FSCommand(command); }
};

TEST_F(HandlersTest, DataRequests) {
  // Static, so that the lambda can read it without a capture; each row sets it before asking.
  static int sIndex = 0;
  FEManager::sConsoleLanguageIndex = [] { return sIndex; };
  const struct {
    const char* request;
    int build, consoleIndex;
    std::string answer;
  } cases[] = {
      {"GetStartScreenFromMain", 0, 0, "strFirstScreen="},
      {"GetLocale", 0, 0, "iLocale=0"},
      {"GetLocale", 0, 5, "iLocale=5"},
      {"GetLocaleFE", 0, 0, "iLocale=5"},  // the manager's language: the Japanese build's
      {"GetAspectRatio", 0, 0, "iAspectRatio=0"},
      {"BK_GetBuildType", BUILD_US, 0, "iBuildType=0"},
      {"BK_GetBuildType", BUILD_EU, 0, "iBuildType=1"},
      {"BK_GetBuildType", BUILD_JP, 0, "iBuildType=2"},
      {"BK_GetBuildType", BUILD_KR, 0, ""},
      {"BK_GetBuildType", 3, 0, "iBuildType=0"},
      {"LoadingGetBtnLabels", 0, 0, ""},
      {"getlocale", 0, 0, "(none)"},
  };
  for (const auto& c : cases) {
    gnCurrentBuild = c.build;
    sIndex = c.consoleIndex;
    EXPECT_EQ(Ask(c.request), c.answer) << c.request << " " << c.build;
  }
}

TEST_F(HandlersTest, ScreenReadyMovesTheFlowByTheReadyScreen) {
  // The main menu moves flows 19 and 3 to 13 but leaves 12 alone. Paths are case-sensitive:
  // "screens/MainMenu/MainMenu" leaves 19 as it is. Player setup registers a controller in flow
  // 16, not in 12.
  const struct {
    int flow;
    const char* path;
    int flowAfter;
    int registrations;
  } cases[] = {
      {13, "screens/mainmenu/MainMenu", 13, 0}, {19, "screens/mainmenu/MainMenu", 13, 0},
      {3, "screens/mainmenu/MainMenu", 13, 0},  {12, "screens/mainmenu/MainMenu", 12, 0},
      {12, "screens/multiplayer/PlayerSetup", 12, 0}, {16, "screens/multiplayer/PlayerSetup", 16, 1},
      {12, "screens/multiplayer/RoundSelect", 18, 0}, {12, "screens/multiplayer/GameSelect", 19, 0},
      {19, "screens/MainMenu/MainMenu", 19, 0},
  };
  static int sRegistered = 0;
  FERequirementHooks hooks;
  hooks.registerCoreController = [](int, bool) { ++sRegistered; };
  FERequirements::SetHooks(hooks);
  MultiPlayerHandlers::Create();
  for (const auto& c : cases) {
    // Two players chosen: the second remote waits for its registration.
    EXPECT_TRUE(Send("MultiPlayer_SetNumberPlayers?iNumberPlayers=2"));
    fe_->SetFEGameState(c.flow);
    // The counter runs on over all rows, so each row checks only its own increase.
    const int before = sRegistered;
    const std::string command = std::string("ScreenReady?strCS=") + c.path + "&strCO=&strCMO=&strCTO=";
    EXPECT_TRUE(Send(command.c_str()));
    EXPECT_EQ(fe_->GetFEGameState(), c.flowAfter) << c.flow << " " << c.path;
    EXPECT_EQ(sRegistered - before, c.registrations) << c.flow << " " << c.path;
  }
  MultiPlayerHandlers::Destroy();
  // Default hooks replace the counting one, so later tests don't reach it.
  FERequirements::SetHooks(FERequirementHooks{});
  fe_->WaitForWorldHud();
  EXPECT_FALSE(fe_->IsWorldHudLoaded());
  Send("ScreenReady?strCS=screens/worldhud/WorldHud");
  EXPECT_TRUE(fe_->IsWorldHudLoaded());
  EXPECT_TRUE(Send("ScreenLeaving?strCS=screens/worldhud/WorldHud"));
}

TEST_F(HandlersTest, TheFirstStartOrBackGoesIntoTheWorldOnce) {
  LoadingScreenHandlers::hack_GoToBackEnd = true;
  EXPECT_EQ(Ask("LoadingGetStartOrBack"), "iStartOrBack=2");
  EXPECT_EQ(gStates, std::vector<int>{6});
  // The answer stays 2, but the list still holds a single 6: only the first request changed the
  // state. The start command below adds the second 6.
  EXPECT_EQ(Ask("LoadingGetStartOrBack"), "iStartOrBack=2");
  EXPECT_EQ(gStates, std::vector<int>{6}) << "later requests only answer";
  EXPECT_TRUE(Send("LoadingStartPressed"));
  EXPECT_EQ(gStates, (std::vector<int>{6, 6}));
}

TEST_F(HandlersTest, ReturnedCursorVisibilitiesAreStoredAndTheOtherCursorsHidden) {
  Controller::Create(CONTROL_TYPE_WORLD);
  ShowTracingRoot();
  // The literal is split after each \x7f because a hex escape takes every hex digit that follows,
  // so "\x7f0" would be read as one character. Any nonzero value counts as visible, as the 7
  // shows.
  EXPECT_TRUE(Send("ReturnCursorVisibility?aiVisibilities=1\x7f" "0\x7f" "7\x7f" "0"));
  const bool want[4] = {true, false, true, false};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Controller::Get(p)->mCursorVisible, want[p]) << p;
  // Controller 2 is stored as visible, yet its cursor is hidden like those of 1 and 3; only cursor
  // 0 is left alone.
  EXPECT_EQ(Log(), "SetCursorVisibility(1,0) SetCursorVisibility(2,0) SetCursorVisibility(3,0) ");
  // Fewer than four, or none: nothing is stored or hidden.
  Send("ReturnCursorVisibility?aiVisibilities=0\x7f" "1");
  Send("ReturnCursorVisibility");
  // The short list began with 0, so storing it would have made this false.
  EXPECT_TRUE(Controller::Get(0)->mCursorVisible);
  EXPECT_EQ(Log(), "SetCursorVisibility(1,0) SetCursorVisibility(2,0) SetCursorVisibility(3,0) ");
}

TEST_F(HandlersTest, RumbleNeedsAControllerFromZeroToThree) {
  Controller::Create(CONTROL_TYPE_WORLD);
  // An id of 4 or a missing id still returns true: the verb is taken even when its arguments are
  // unusable.
  EXPECT_TRUE(Send("ActivateRumble?iRumbleDuration=200&iControllerId=4"));
  EXPECT_TRUE(Send("ActivateRumble?iRumbleDuration=200"));
  EXPECT_TRUE(Send("ActivateRumble?iRumbleDuration=200&iControllerId=1"));
  EXPECT_TRUE(Send("PlayKrentsfx?nFEsfxID=NoSuchSoundAtAllWithAVeryLongName"));  // cut, unknown: nothing plays
}

TEST_F(HandlersTest, OneSetAtATimeAndVerbsOnlyWhileItExists) {
  // The set exists already, without a Create in this test.
  GlobalHandlers* first = GlobalHandlers::GetInstance();
  ASSERT_NE(first, nullptr);
  GlobalHandlers::Create();
  EXPECT_EQ(GlobalHandlers::GetInstance(), first) << "a second Create keeps the first";
  GlobalHandlers::Destroy();
  EXPECT_EQ(GlobalHandlers::GetInstance(), nullptr);
  GlobalHandlers::Destroy();  // without one: nothing
  EXPECT_EQ(Ask("GetLocale"), "(none)");
  EXPECT_FALSE(Send("ScreenReady?strCS=screens/worldhud/WorldHud"));
  fe_->SetState(FEManager::kModeLoading);
  EXPECT_EQ(Ask("GetAspectRatio"), "(none)") << "the loading mode has no global set";
  // An empty answer instead of "(none)" shows that the loading set is present in this mode.
  EXPECT_EQ(Ask("LoadingGetBtnLabels"), "");
}

}  // namespace
