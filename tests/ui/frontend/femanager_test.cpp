// The front-end manager: its modes with the handler sets and pumps of each,
// the world mode's UI flags, the language and string table, the movies'
// external variables, its memory and the root movie's screen stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/Locale.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "tests/ui/frontend/femanager_fixture.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/handlers/LoadingScreenHandlers.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "ui/frontend/handlers/ConversationHandlers.h"
#include "ui/frontend/handlers/CreditScreenHandlers.h"
#include "ui/frontend/handlers/EndTourneyHandlers.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "ui/frontend/handlers/MinimalHandlerSet.h"
#include "ui/frontend/handlers/PaperAirplaneHandlers.h"
#include "ui/frontend/handlers/PauseMenuHandlers.h"
#include "ui/frontend/handlers/PostGameHandlers.h"
#include "ui/frontend/handlers/PreGameHandlers.h"
#include "ui/frontend/handlers/ProfileHandlers.h"
#include "ui/frontend/handlers/ReportCardHandlers.h"
#include "ui/frontend/handlers/WorldHudHandlers.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VizoValue.h"
#include "ui/player/VornString.h"

namespace {

using fetest::FEManagerTest;

// Each call hands over the events logged since the last one and empties the log, so a caller
// compares only what its own step caused. The copy has to be made before the clear.
std::vector<std::string> Events() {
  std::vector<std::string> out;
  for (int i = 0; i < MinimalHandlerSet::GetEventCount(); ++i) out.push_back(MinimalHandlerSet::GetEvent(i));
  MinimalHandlerSet::ClearEvents();
  return out;
}

// A null answer becomes "(null)", so a test that expects "" passes only when a value came back and
// its text is empty.
std::string Text(VizoValue* v) {
  if (v == nullptr) return "(null)";
  VornStringC s;
  v->toString(s);
  return s.c_str();
}

// The steps run on one manager and build on each other: each starts in the mode the step before it
// left, so a row can't be moved or dropped without working out its neighbours again.
TEST_F(FEManagerTest, EachModeMakesAndRemovesItsSetsInTheTablesOrderAndPumps) {
  // Events logged before the test body would otherwise turn up in the first step's list, which is
  // expected to be empty.
  MinimalHandlerSet::ClearEvents();
  struct Step {
    int mode;
    bool global, loading;
    std::vector<std::string> events;
    uint64_t pumped;  // player updates the change ran
  };
  // The pump count depends on the mode being left as well as the one entered: mode 2 reached from
  // 1 runs 10 updates, reached from 4 it runs none. Sets go in the reverse of the order they came:
  // mode 3 adds the book and then the store, and mode 4 removes the store first.
  const Step steps[] = {
      {0, true, true, {}, 10},
      {0, true, true, {}, 0},  // the current mode: nothing is made twice, no pump
      {1, true, false, {"+MultiPlayerHandlers"}, 0},
      {2, false, false,
       {"-MultiPlayerHandlers"}, 10},
      {3, true, false,
       {
        "+StickerBookHandlers", "+StickerStoreHandlers"},
       10},
      {4, false, true,
       {
        "-StickerStoreHandlers", "-StickerBookHandlers",
       },
       10},
      {2, false, false, {}, 0},
  };
  for (const Step& s : steps) {
    // The player's update count is a running total, so each step is measured as a difference from
    // the value read just before its mode change.
    const uint64_t before = Qip::GetUpdateCount();
    fe_->SetState(s.mode);
    EXPECT_EQ(fe_->GetState(), s.mode);
    EXPECT_EQ(GlobalHandlers::GetInstance() != nullptr, s.global) << s.mode;
    EXPECT_EQ(LoadingScreenHandlers::GetInstance() != nullptr, s.loading) << s.mode;
    EXPECT_EQ(Events(), s.events) << s.mode;
    // The sets checked from here on leave no entry in the event log (mode 3 lists only the two
    // sticker sets), so their presence is read from their instances.
    const bool world = s.mode == FEManager::kModeWorld;
    EXPECT_EQ(MinigameHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(PreGameHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(PostGameHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(ReportCardHandlers::GetInstance() != nullptr, world) << s.mode;
    const bool frontEnd = s.mode == FEManager::kModeFrontEnd;
    EXPECT_EQ(MainMenuHandlers::GetInstance() != nullptr, frontEnd) << s.mode;
    EXPECT_EQ(CreditScreenHandlers::GetInstance() != nullptr, frontEnd) << s.mode;
    EXPECT_EQ(ProfileHandlers::GetInstance() != nullptr, frontEnd) << s.mode;
    EXPECT_EQ(PauseMenuHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(PaperAirplaneHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(EndTourneyHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(BossEndGameHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(ConversationHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(WorldHudHandlers::GetInstance() != nullptr, world) << s.mode;
    EXPECT_EQ(Qip::GetUpdateCount() - before, s.pumped) << s.mode;
  }
  // The modes ran 0, 0, 1, 2, 3, 4, 2, so the one before the current 2 is 4.
  EXPECT_EQ(FEManager::GetPreviousState(), 4);
}

TEST_F(FEManagerTest, TheWorldModesUIRunsOnlyWhileItsFlagsAreSet) {
  fe_->SetState(3);
  // The flags are cleared after the mode change, so the first update starts with both down
  // whatever the change did to them.
  fe_->mKeepUIDrawn = fe_->mKeepUIUpdated = false;
  uint64_t before = Qip::GetUpdateCount();
  fe_->Update(16);
  EXPECT_EQ(Qip::GetUpdateCount(), before) << "not updated";
  fe_->OpenVizoScreen("WorldHud");
  EXPECT_TRUE(fe_->mKeepUIDrawn);
  // The baseline is read again after the screen was opened, so that only the one update that
  // follows is counted.
  before = Qip::GetUpdateCount();
  fe_->Update(16);
  EXPECT_EQ(Qip::GetUpdateCount(), before + 1);
  fe_->SetState(1);
  fe_->mKeepUIDrawn = fe_->mKeepUIUpdated = false;
  before = Qip::GetUpdateCount();
  fe_->Update(16);
  EXPECT_EQ(Qip::GetUpdateCount(), before + 1) << "other modes ignore the flags";
}

TEST_F(FEManagerTest, ASecondLanguageKeepsTheFontsAndReplacesTheStringTable) {
  EXPECT_EQ(fe_->GetCurrentLanguage(), LANGUAGE_JPN_JP) << "the region build before the disc options is Japan's";
  EXPECT_TRUE(fe_->AreFontsLoaded());
  // This pointer is the yardstick for the next call: asking for the language already set must
  // leave the very same table in place.
  const Locale* first = fe_->mStringTable;
  ASSERT_NE(first, nullptr);
  fe_->SetCurrentLanguage(LANGUAGE_JPN_JP, 1);
  EXPECT_EQ(fe_->mStringTable, first) << "the same language changes nothing";
  fe_->SetCurrentLanguage(LANGUAGE_FRE_FR, 0);
  EXPECT_EQ(fe_->GetCurrentLanguage(), LANGUAGE_FRE_FR);
  EXPECT_NE(fe_->mStringTable, nullptr);
  EXPECT_FALSE(Qip::InitFonts(Qip::FontInitInfo{})) << "the first call's fonts are still up";
}

TEST_F(FEManagerTest, ExternalVariables) {
  // It is static so that the lambda can read it without a capture and the loop can change the
  // answer for each case. It also outlives the test body, should the hook still be set then.
  static int sOS = 1000;
  FEManager::sOSLanguage = [] { return sOS; };
  // The iOSLangId rows pair a system language with the number the movie gets: 1004 gives 6, while
  // 999 falls back to 0. An unknown name answers empty text, not null.
  const struct {
    const char* name;
    int os;
    const char* answer;
  } cases[] = {
      {"in_vizo", 1000, "1"},     {"gPlatform", 1000, "WII"}, {"gDebugDefine", 1000, "0"},
      {"gWideScreenDefine", 1000, "0"},  // no render engine: 4:3
      {"iOSLangId", 1004, "6"},   {"iOSLangId", 1006, "5"},   {"iOSLangId", 1003, "4"},
      {"iOSLangId", 1005, "3"},   {"iOSLangId", 999, "0"},    {"nothing", 1000, ""},
  };
  for (const auto& c : cases) {
    sOS = c.os;
    EXPECT_EQ(Text(FEManager::GetExternVariable(c.name)), c.answer) << c.name << " " << c.os;
  }
}

TEST_F(FEManagerTest, AMissingKeyAnswersItselfInOneBuffer) {
  const char16_t* a = FEManager::GetLocalizedString("T_NONE");
  // The first text has to be checked before the second lookup, which writes over it.
  EXPECT_EQ(std::u16string(a), u"T_NONE");
  const char16_t* b = FEManager::GetLocalizedString("T_OTHER");
  EXPECT_EQ(a, b) << "the next miss overwrites the same buffer";
  EXPECT_EQ(std::u16string(b), u"T_OTHER");
  // The 200 characters come back as 127. The length is found by reading up to the terminator, so
  // the cut text must still end in one.
  const std::string longKey(200, 'k');
  EXPECT_EQ(std::u16string(FEManager::GetLocalizedString(longKey.c_str())).size(), 127u) << "cut to the buffer";
}

// The sizes sit on both sides of the limit: 4096 bytes still count as small and go to the top
// whatever the tag, while at 4097 the tag decides. Where a block came from is judged by comparing
// addresses, so all three must be held at once.
TEST_F(FEManagerTest, LargeBlocksTaggedQipvizoComeFromThePoolsTop) {
  void* small = FEManager::QipNew(4096, "other");
  void* tagged = FEManager::QipNew(4097, "qipvizo");
  void* plain = FEManager::QipNew(4097, "other");
  ASSERT_NE(small, nullptr);
  ASSERT_NE(tagged, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_GT(tagged, plain) << "top above bottom";
  EXPECT_GT(small, plain) << "small blocks from the top";
  for (void* p : {small, tagged, plain}) FEManager::QipDelete(p);
}

TEST_F(FEManagerTest, TheScreenStackCallsTheRootMoviesFunctions) {
  // The tracing root has to be up before the calls, since its functions write the log. The
  // comparison of the whole log checks names, arguments and order together.
  ShowTracingRoot();
  fe_->OpenVizoScreen("Title");
  fe_->ReplaceVizoScreen("MainMenu");
  fe_->OpenVizoOverlay("PauseMenu");
  fe_->CloseVizoOverlay();
  fe_->CloseVizoScreen();
  fe_->ClearScreenStack();
  fe_->EnableControllerInput();
  fe_->DisableControllerInput();
  // The two arguments reach the movie in swapped order: (1, 2) here is logged as
  // SetCursorVisibility(2,1).
  GlobalHandlers::SetCursorVisibility(1, 2);
  GlobalHandlers::StoreCursorVisibility_HideNonPrimaryCursors();
  EXPECT_EQ(Log(),
            "OpenScreen(Title) ReplaceScreen(MainMenu) OpenOverlay(PauseMenu) CloseOverlay() CloseScreen() "
            "ClearScreenStack() Multiplayer_EnableInput() Multiplayer_DisableInput() SetCursorVisibility(2,1) "
            "GetCursorVisibilities() ");
}

}  // namespace

namespace {

// The world HUD's flags with the walkable world's disc-eject flag: an eject
// counts only while the HUD loads, and the HUD's readiness clears the world's
// flag only when the manager saw that eject.
TEST_F(FEManagerTest, ADiscEjectCountsOnlyWhileTheWorldHudLoads) {
  BriskoWorld walkable;
  WorldMan world;
  world.mBriskoWorld = &walkable;
  WorldMan* saved = gWorld;
  gWorld = &world;
  struct Step {
    const char* call;
    bool loaded, afterEject, worldFlag;
  };
  // The rows form one sequence. The last three differ from the earlier wait, eject, ready in how
  // they end: "ready" after a recorded eject drops the world's flag, while "clear" ends the wait
  // and leaves the flag up.
  const Step steps[] = {
      {"eject", true, true, false},  // loaded: no eject is recorded
      {"wait", false, true, false},
      {"eject", false, false, true},
      {"ready", true, true, false},
      {"wait", false, true, false},
      {"world", false, true, true},   // the world's flag set by someone else
      {"ready", true, true, true},    // the manager saw no eject: the world's flag stays
      {"wait", false, true, true},
      {"eject", false, false, true},
      {"clear", true, true, true},    // clearing the wait leaves the world's flag
  };
  for (const Step& s : steps) {
    // As a std::string the name is compared by its text; comparing the plain pointers would
    // compare addresses.
    const std::string call = s.call;
    if (call == "eject") fe_->SetDiscEjected();
    if (call == "wait") fe_->WaitForWorldHud();
    if (call == "ready") fe_->SetWorldHudLoaded();
    if (call == "clear") fe_->ClearWaitForWorldHud();
    // This sets the world's flag behind the manager's back, so a later "ready" has no recorded
    // eject to answer for and leaves it set.
    if (call == "world") walkable.mDiscEjected = true;
    EXPECT_EQ(fe_->IsWorldHudLoaded(), s.loaded) << s.call;
    EXPECT_EQ(fe_->IsWorldHudLoadedAfterDiscEject(), s.afterEject) << s.call;
    EXPECT_EQ(walkable.mDiscEjected, s.worldFlag) << s.call;
  }
  // Both worlds live on the stack, so gWorld must get its old value back before they go out of
  // scope. The loop uses only EXPECT checks, which don't leave the function, so these lines run
  // even after a failed step.
  world.mBriskoWorld = nullptr;
  gWorld = saved;
}

}  // namespace
