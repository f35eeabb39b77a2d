// Help pop-ups: a delayed pop-up opens on the update after its delay ran out,
// one pop-up at a time, first-time hints through the profile, the closing
// callback, and the dialogue's text with the data values put in (the body is
// text, never a format the data could steer).
#include "world/accessibilitymanager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/GameState.h"
#include "core/profile.h"
#include "foundation/base/Locale.h"
#include "input/controller.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "tools/loc/locwriter.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"

namespace {

using attribtest::AttribTest;

// Each record pairs a pop-up type number with the string ids of its title and body. The order
// matters: a type that has no record gets the last one, so a record added after 8 would change
// what the dribbling case at the end of these tests expects.
constexpr const char* kDatabase = R"(
class accessibility_screens
collection accessibility_screens base
Structs::BK_AccessibilityPopup[] popups = {0 "T_GATE" "B_GATE"} {7 "T_MARBLE" "B_MARBLE"} {8 "T_STORE" "B_STORE"}
)";

struct Closed {
  int calls = 0;
  Enums::AccessibilityPopupType type = Enums::ACCESSIBILITY_NONE;
  void* caller = nullptr;
};
// The closing callback is a plain function pointer and cannot capture a fixture, so its findings
// go into this global. SetUp resets it, or the call count of one test would carry over into the
// next.
Closed gClosed;
void OnClosed(Enums::AccessibilityPopupType type, void* caller) {
  ++gClosed.calls;
  gClosed.type = type;
  gClosed.caller = caller;
}

class Popups : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(kDatabase)));
    // The strings form one flat list and the index maps each id to a position in it: B_MARBLE is
    // 3, the fourth string. Inserting a string in the middle shifts the positions after it.
    table_ = brisko::tools::WriteLocFile({{u"Locked gate", u"You need %d stickers to open this gate.",
                                           u"Marbles", u"Got %d of %d; %s %n %x %% kept", u"Store",
                                           u"Buy stickers here."}});
    index_ = brisko::tools::WriteStringIdx({{"T_GATE", 0}, {"B_GATE", 1}, {"T_MARBLE", 2}, {"B_MARBLE", 3},
                                            {"T_STORE", 4}, {"B_STORE", 5}});
    // The buffers are fixture members, so the pointers given to the Locale stay valid until
    // TearDown has deleted it.
    strings_ = new Locale(table_.data(), uint32_t(table_.size()), index_.data(), uint32_t(index_.size()), false);
    FEManager::Init();
    FEManager::GetInstance()->mStringTable = strings_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    Controller::Create(CONTROL_TYPE_WORLD);
    hud_.Install();
    gClosed = Closed{};
    popups_ = AccessibilityManager::Create();
    ASSERT_NE(popups_, nullptr);
  }
  // The callback and its caller are statics and are cleared by hand, because a test may have left
  // the address of one of its locals there. The string table goes only after FEManager::Shutdown,
  // as the front end holds a pointer to it until then. The hooks and the profile are taken down
  // even for tests that never set them up.
  void TearDown() override {
    AccessibilityManager::Destroy();
    AccessibilityManager::mPopupClosedCallback = nullptr;
    AccessibilityManager::mPopupClosedCaller = nullptr;
    GameState::UninstallHooks();
    CharacterProfile::Destroy();
    Controller::Destroy();
    gWorld = nullptr;
    hud_.Uninstall();
    FEManager::Shutdown();
    delete strings_;
    AttribTest::TearDown();
  }
  // Open means all three effects together: world paused, dialogue shown, controller in the
  // conversation state. A false result shows only that at least one is missing, so the closing
  // test checks the pause and the state depth separately.
  bool IsOpen() const {
    return walkable_.mPaused && hud_.Recorded().mInfoDialogueVisible &&
           Controller::Get(0)->GetCurrentControllerState() == STATE_CONVERSATION;
  }
  std::u16string Title() const {
    char16_t t[64], b[64];
    popups_->GetText(t, b, 64);
    return t;
  }
  // The same size goes to GetText for both buffers, so it must not exceed 64. It counts the
  // terminator as well as the characters.
  std::u16string Body(int size = 64) const {
    char16_t t[64], b[64];
    popups_->GetText(t, b, size);
    return b;
  }

  std::vector<uint8_t> table_, index_;
  Locale* strings_ = nullptr;
  BriskoWorld walkable_;
  WorldMan world_;
  worldtest::RecordingWorldHud hud_;
  AccessibilityManager* popups_ = nullptr;
};

TEST_F(Popups, DelayedPopupOpensOnTheUpdateAfterItsDelay) {
  popups_->ShowPopup(Enums::ACCESSIBILITY_STICKER_BOOK_STORE, 45);
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(AccessibilityManager::IsPending());
  // The walkable world's update counts the delay down; the 46th opens it.
  for (int update = 1; update <= 45; ++update) {
    walkable_.Update(16);
    ASSERT_FALSE(IsOpen()) << "update " << update;
  }
  walkable_.Update(16);
  EXPECT_TRUE(IsOpen());
  EXPECT_FALSE(AccessibilityManager::IsPending());
  // The controller starts with one state on its stack, and opening pushes the conversation state
  // on top of it.
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 2);
}

TEST_F(Popups, ASecondRequestChangesNothing) {
  popups_->ShowPopup(Enums::ACCESSIBILITY_FIRST_MARBLE, 3);
  popups_->ShowPopup(Enums::ACCESSIBILITY_LOCKED_GATE, 0);  // dropped while pending
  EXPECT_EQ(popups_->GetCurrentType(), Enums::ACCESSIBILITY_FIRST_MARBLE);
  EXPECT_FALSE(IsOpen());
  // The delay counts calls, not milliseconds: with a delay of 3, three calls count down and the
  // fourth opens, the same rule by which 45 opens on the 46th update.
  for (int i = 0; i < 4; ++i) popups_->ResumePendingOpen();
  EXPECT_TRUE(IsOpen());
  popups_->ShowPopup(Enums::ACCESSIBILITY_STICKER_BOOK_STORE, 0);  // dropped while open
  EXPECT_EQ(popups_->GetCurrentType(), Enums::ACCESSIBILITY_FIRST_MARBLE);
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 2) << "no second push";
  EXPECT_EQ(hud_.Recorded().mInfoDialogueShows, 1);
}

TEST_F(Popups, ClosingUnpausesAndCallsBackOnce) {
  // Only the address of this local matters; the callback must hand back the same pointer it was
  // registered with.
  int caller = 0;
  AccessibilityManager::mPopupClosedCallback = &OnClosed;
  AccessibilityManager::mPopupClosedCaller = &caller;
  popups_->ShowPopup(Enums::ACCESSIBILITY_DRIBBLING, 0);
  EXPECT_TRUE(IsOpen());
  popups_->PopupClosed();
  EXPECT_FALSE(walkable_.mPaused);
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 1);
  EXPECT_EQ(gClosed.calls, 1);
  EXPECT_EQ(gClosed.type, Enums::ACCESSIBILITY_DRIBBLING);
  EXPECT_EQ(gClosed.caller, &caller);
  // The registration serves one close only. Whoever wants to hear of the next pop-up has to set
  // the callback again.
  EXPECT_EQ(AccessibilityManager::mPopupClosedCallback, nullptr);
  EXPECT_EQ(popups_->GetCurrentType(), Enums::ACCESSIBILITY_NONE);
  // A stray close pops nothing and calls nobody.
  Controller::Get(0)->SetCurrentControllerState(STATE_FE);
  popups_->PopupClosed();
  // The extra STATE_FE brought the depth to 2. A close that popped without an open pop-up would
  // take this foreign state away and leave 1.
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 2);
  EXPECT_EQ(gClosed.calls, 1);
  // Without a callback closing only unpauses.
  popups_->ShowPopup(Enums::ACCESSIBILITY_BUG_HUNT, 0);
  popups_->PopupClosed();
  EXPECT_FALSE(walkable_.mPaused);
  EXPECT_EQ(gClosed.calls, 1);
}

TEST_F(Popups, FirstTimeHintsGoThroughTheProfile) {
  ASSERT_TRUE(CharacterProfile::Create());
  GameState::InstallHooks();
  EXPECT_TRUE(AccessibilityManager::EvaluatePopup(Enums::ACCESSIBILITY_FIRST_MARBLE, 0));
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(CharacterProfile::mInstance->GetProfile()->mViewedPopup[Enums::ACCESSIBILITY_FIRST_MARBLE], 1);
  popups_->PopupClosed();
  EXPECT_FALSE(AccessibilityManager::EvaluatePopup(Enums::ACCESSIBILITY_FIRST_MARBLE, 0)) << "seen already";
  EXPECT_FALSE(IsOpen());
  // Dropped while another is open, but still marked seen.
  popups_->ShowPopup(Enums::ACCESSIBILITY_BUG_HUNT, 0);
  // True means that the hint had not been seen, not that it opened: the request itself is dropped
  // because the bug hunt pop-up is still showing.
  EXPECT_TRUE(AccessibilityManager::EvaluatePopup(Enums::ACCESSIBILITY_FIRST_HIGH_FIVE, 0));
  EXPECT_EQ(popups_->GetCurrentType(), Enums::ACCESSIBILITY_BUG_HUNT);
  EXPECT_EQ(CharacterProfile::mInstance->GetProfile()->mViewedPopup[Enums::ACCESSIBILITY_FIRST_HIGH_FIVE], 1);
}

TEST_F(Popups, TextShowsTheDataAsNumbersAndTheRestAsText) {
  popups_->SetData(0, 12);
  popups_->SetData(3, 99);  // refused: only three values
  // A refused index is reported in the printed output and leaves the accepted values as they were,
  // so the body below still shows 12.
  EXPECT_NE(attribtest::Printed().find("data index 3"), std::string::npos);
  popups_->ShowPopup(Enums::ACCESSIBILITY_LOCKED_GATE, 0);
  EXPECT_EQ(Title(), u"Locked gate");
  EXPECT_EQ(Body(), u"You need 12 stickers to open this gate.");
  EXPECT_EQ(Body(9), u"You need") << "eight characters and the terminator";
  popups_->PopupClosed();

  // Only integer conversions take values; %s, %n and %x stay as written.
  popups_->SetData(0, -3);
  popups_->SetData(1, 50);
  popups_->ShowPopup(Enums::ACCESSIBILITY_FIRST_MARBLE, 0);
  // The two %d take values 0 and 1 in order and %% shrinks to one percent sign. A printf-style
  // call on this body would look for arguments to %s, %n and %x that nobody passed.
  EXPECT_EQ(Body(), u"Got -3 of 50; %s %n %x % kept");
  popups_->PopupClosed();

  // A type without a record shows the last record's strings.
  popups_->ShowPopup(Enums::ACCESSIBILITY_DRIBBLING, 0);
  // Dribbling has no record in the database above, so the lookup ends on the record for type 8,
  // whose title is T_STORE.
  EXPECT_EQ(Title(), u"Store");
  EXPECT_EQ(Body(), u"Buy stickers here.");
}

}  // namespace
