// The world HUD: the text each of its functions sends to the root movie, as a
// tracing root records it, and the information dialogue's text request and
// close button.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ui/frontend/screen_fixture.h"
#include "ui/frontend/handlers/WorldHudHandlers.h"
#include "world/accessibilitymanager.h"
#include "world/worldhud.h"

namespace {

using fetest::ScreenTest;

// Each entry pairs a function of the root movie with its number of arguments, the same number that
// shows between the brackets in the expected texts below: StickerCounter_SetVisible has 3 and is
// logged as (1,3/40,12/40), DribblingHud_FlashHud has 0 and is logged as (). The names are the
// root's, which can differ from the WorldHud method that sends them: AreaTitle_Animate arrives as
// AreaTransition_Show.
const fetest::TracedFunctions kWorldHudFunctions = {
    {"PressA_SetVisible", 1},     {"StickerCounter_SetVisible", 3}, {"MarbleCounter_SetVisible", 3},
    {"Stickerbook_SetVisible", 1}, {"ReportCard_SetVisible", 1},    {"WorldHud_SetMicroGame", 1},
    {"Timer_SetVisible", 1},      {"Timer_SetValue", 1},           {"Counter_SetVisible", 1},
    {"Counter_SetValue", 2},      {"ShotMeter_SetVisible", 3},     {"ShotMeter_SetLimit", 2},
    {"ShotMeter_SetPower", 1},    {"AreaTransition_Show", 1},      {"InfoDialogue_SetVisible", 1},
    {"WinLose_SetVisible", 2},    {"DribblingHud_SetVisible", 1},  {"DribblingHud_SetValue", 1},
    {"DribblingHud_FlashHud", 0}, {"DribblingHud_ShowFeedback", 1},
};

class WorldHudTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ShowTracingRoot(kWorldHudFunctions);
  }
  void TearDown() override {
    // The manager and its callback are static, so they would outlast the test that set them;
    // clearing the callback and its caller keeps a later pop-up from calling into a finished test.
    // This also runs after the test that creates no manager.
    AccessibilityManager::Destroy();
    AccessibilityManager::mPopupClosedCallback = nullptr;
    AccessibilityManager::mPopupClosedCaller = nullptr;
    ScreenTest::TearDown();
  }
};

WorldHud& Hud() { return WorldHud::Get(); }

TEST_F(WorldHudTest, EachCallSendsItsRootFunctionWithItsArgumentsAsText) {
  // The sticker counts share the last argument as their total, so (1, 3, 12, 40) sends 3/40 and
  // 12/40. The timer takes milliseconds and sends whole seconds rounded up: 1 and 1000 both give
  // 1, 1001 gives 2, 59001 gives 60, and only 0 gives 0 here. Booleans go out as 1 or 0, and a
  // float with six decimals. The space that ends each text is the log's separator.
  const struct {
    std::function<void()> call;
    const char* sent;
  } cases[] = {
      {[] { Hud().StickerCounter_SetVisible(1, 3, 12, 40); }, "StickerCounter_SetVisible(1,3/40,12/40) "},
      {[] { Hud().Timer_SetValue(59001); }, "Timer_SetValue(60) "},
      {[] { Hud().Timer_SetValue(1); }, "Timer_SetValue(1) "},
      {[] { Hud().Timer_SetValue(1000); }, "Timer_SetValue(1) "},
      {[] { Hud().Timer_SetValue(1001); }, "Timer_SetValue(2) "},
      {[] { Hud().Timer_SetValue(0); }, "Timer_SetValue(0) "},
      {[] { Hud().PressA_SetVisible(1); }, "PressA_SetVisible(1) "},
      {[] { Hud().MarbleCounter_SetVisible(1, 4, 9); }, "MarbleCounter_SetVisible(1,4,9) "},
      {[] { Hud().StickerbookHelpHud_SetVisible(1); }, "Stickerbook_SetVisible(1) "},
      {[] { Hud().ReportCardHelpHud_SetVisible(0); }, "ReportCard_SetVisible(0) "},
      {[] { Hud().WorldHud_SetMicroGame(2); }, "WorldHud_SetMicroGame(2) "},
      {[] { Hud().Timer_SetVisible(1); }, "Timer_SetVisible(1) "},
      {[] { Hud().Counter_SetVisible(0); }, "Counter_SetVisible(0) "},
      {[] { Hud().Counter_SetValue(3, 10); }, "Counter_SetValue(3,10) "},
      {[] { Hud().ShotMeter_SetVisible(1, 0, 2); }, "ShotMeter_SetVisible(1,0,2) "},
      {[] { Hud().ShotMeter_SetLimit(20, 80); }, "ShotMeter_SetLimit(20,80) "},
      {[] { Hud().ShotMeter_SetPower(55); }, "ShotMeter_SetPower(55) "},
      {[] { Hud().AreaTitle_Animate(Enums::AREA_NATURE); }, "AreaTransition_Show(2) "},
      {[] { Hud().InfoDialogue_SetVisible(true); }, "InfoDialogue_SetVisible(1) "},
      {[] { Hud().WinLose_SetVisible(0, 1); }, "WinLose_SetVisible(0,1) "},
      {[] { Hud().DribblingHud_SetVisible(false); }, "DribblingHud_SetVisible(0) "},
      {[] { Hud().DribblingHud_SetValue(0.25f); }, "DribblingHud_SetValue(0.250000) "},
      {[] { Hud().DribblingHud_FlashHud(); }, "DribblingHud_FlashHud() "},
      {[] { Hud().DribblingHud_ShowFeedback(3); }, "DribblingHud_ShowFeedback(3) "},
  };
  for (const auto& c : cases) {
    // The log keeps growing over the loop, so each case compares only what was added after this
    // point. As the whole tail must match, a second, unwanted call fails the case too.
    const std::string start = Log();
    c.call();
    const std::string log = Log();
    // substr throws when its start lies past the end, so a log that became shorter has to stop the
    // test here.
    ASSERT_GE(log.size(), start.size());
    EXPECT_EQ(log.substr(start.size()), c.sent);
  }
}

// Counts the runs of the closing callback. It is a global because the lambda set below captures
// nothing.
int gClosed = 0;

TEST_F(WorldHudTest, TheInformationDialogueAsksItsTextAndClosesThePopUp) {
  // No manager has been created yet, and the request must still be answered, with both fields
  // present and empty.
  EXPECT_EQ(Ask("InfoDialogue_GetText"), "strTitle=&strText=") << "no pop-ups";
  // Serves twice: the load notice must leave the log equal to it, and its length then marks where
  // the text sent by ShowPopup begins.
  const std::string before = Log();
  EXPECT_TRUE(Send("WorldHud_LoadComplete"));
  EXPECT_EQ(Log(), before) << "the load notice changes nothing";

  AccessibilityManager* popups = AccessibilityManager::Create();
  gClosed = 0;
  AccessibilityManager::mPopupClosedCallback = [](Enums::AccessibilityPopupType, void*) { ++gClosed; };
  popups->ShowPopup(static_cast<Enums::AccessibilityPopupType>(1), 0);
  EXPECT_EQ(Log().substr(before.size()), "InfoDialogue_SetVisible(1) ");
  EXPECT_EQ(Ask("InfoDialogue_GetText"), "strTitle=&strText=") << "no record of the pop-up's text";
  // One click must do both things: run the callback once and put the current type back to
  // ACCESSIBILITY_NONE.
  Send("InfoDialogue_OnButtonClick");
  EXPECT_EQ(gClosed, 1);
  EXPECT_EQ(popups->GetCurrentType(), Enums::ACCESSIBILITY_NONE);
  // With the pop-up already closed, a further click must not report a second closing, so the count
  // stays at 1.
  Send("InfoDialogue_OnButtonClick");
  EXPECT_EQ(gClosed, 1) << "nothing open";
}

}  // namespace
