// The title, main-menu, credits, profile, kid-selection and report-card
// handler sets through the layer's broker: the recorded menu choice, the
// trailer's file, the credits sections, the three save slots read from the
// save summary with the loads, new profiles and erasures they start, and the
// report card's counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProductCode.h"
#include "core/profile.h"
#include "engine/render/engine.h"
#include "foundation/base/Locale.h"
#include "input/controller.h"
#include "tests/ui/frontend/fe_requirements_fake.h"
#include "tests/ui/frontend/femanager_fixture.h"
#include "tools/loc/locwriter.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/CreditScreenHandlers.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/handlers/ProfileHandlers.h"
#include "ui/frontend/handlers/ReportCardHandlers.h"
#include "ui/frontend/qipstate.h"

namespace {

using fetest::FakeRequirements;

// Runs the handlers over a fake save file and a small string table of its own. The handlers'
// static state is reset both before and after a test, since otherwise the load made once per start
// would already be spent in the next one.
class FE3HandlersTest : public fetest::FEManagerTest {
 protected:
  void SetUp() override {
    FEManagerTest::SetUp();
    // The fake goes in before any handler can ask for a save file.
    FakeRequirements::Install();
    ProfileHandlers::ResetToPowerOn();
    Controller::Create(CONTROL_TYPE_WORLD);
    CharacterProfile::SetFlow(&flow_);
    ASSERT_TRUE(CharacterProfile::Create());
    const std::vector<std::pair<std::string, std::u16string>> strings = {
        {"B_CorruptProfile", u"Damaged"},  {"T_EraseConfirm", u"Erase?"}, {"D_Response_Yes", u"Yes"},
        {"D_Response_No", u"No"},          {"T_KidConfirm", u"Is %s right?"}, {"T_RC_Title", u"Report"},
        {"T_Credits_Header00", u"Code"},   {"T_Credits_00_00", u"Ann"},
        {"T_Credits_Header01", u"Art"},
        {"T_Credits_Header02", u"Sound"},  {"T_Credits_02_00", u"Bo"}, {"T_Credits_02_01", u"Cy"},
        {"T_Credits_02_02", u"Di"},        {"T_Credits_02_03", u"Ed"}, {"T_Credits_02_04", u"Flo"},
        {"T_Credits_02_06", u"Gus"},
    };
    // Texts and keys are split into two lists, and each key gets the position its text is about to
    // take. The position must be read before the text is pushed, or every key would point one too
    // far.
    std::vector<std::u16string> texts;
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (const auto& [key, text] : strings) {
      keys.emplace_back(key, uint32_t(texts.size()));
      texts.push_back(text);
    }
    table_ = brisko::tools::WriteLocFile({texts});
    index_ = brisko::tools::WriteStringIdx(keys);
    ASSERT_FALSE(index_.empty());
    // Built over the bytes of table_ and index_, which are members so that they last as long as
    // the Locale does.
    strings_ = new Locale(table_.data(), uint32_t(table_.size()), index_.data(), uint32_t(index_.size()), false);
    own_ = fe_->mStringTable;
    fe_->mStringTable = strings_;
    fe_->SetState(FEManager::kModeFrontEnd);
  }
  void TearDown() override {
    // The manager gets its own table back before the test's one is deleted, so it never points at
    // freed memory.
    fe_->mStringTable = own_;
    delete strings_;
    CharacterProfile::Destroy();
    CharacterProfile::SetFlow(nullptr);
    Controller::Destroy();
    FakeRequirements::Uninstall();
    ProfileHandlers::ResetToPowerOn();
    gnCurrentBuild = BUILD_JP;
    FEManagerTest::TearDown();
  }
  static std::string Ask(const char* request) {
    Qip::CmdComposer reply(64, 64);
    // A null answer from the broker becomes "(none)", which no handler's empty reply could be
    // mistaken for.
    if (Qip::gLayer.broker->LoadVariables(request, reply) == nullptr) return "(none)";
    return reply.ReleaseBuffer();
  }
  static bool Send(const char* command) { return Qip::gLayer.broker->FSCommand(command); }
  // A save file holding slot 0: kid 3 named "AB" (a new profile's grade).
  void SaveOneProfile() {
    CharacterProfile* p = CharacterProfile::mInstance;
    p->StartNewProfile(0, false);
    p->SetProfileName(u"AB");
    p->GetProfile()->mCharacterId = 3;
    // The save goes through the flow into the fake's file. Afterwards the profile is destroyed and
    // created again, so slot 0 is in the file but not in memory, as after a restart.
    p->ManualSave(nullptr, false, false);
    CharacterProfile::Destroy();
    ASSERT_TRUE(CharacterProfile::Create());
  }

  fetest::SavingFlow flow_;
  std::vector<uint8_t> table_, index_;
  Locale* strings_ = nullptr;
  Locale* own_ = nullptr;
};

TEST_F(FE3HandlersTest, TheMainMenuRecordsChoicesZeroToFiveOnly) {
  fe_->SetFEGameState(FEManager::kFlowMainMenu);
  MainMenuHandlers* menu = MainMenuHandlers::GetInstance();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetLastSelection(), 0) << "before any choice";
  const struct {
    // The cases run in order on one menu, so a refused command is expected to show the choice made
    // before it: 6, -1 and a command without an index leave the 3 standing. Choice 0 is the one
    // that moves the flow, to state 20.
    const char* command;
    int selection, flow;
  } cases[] = {
      {"MainMenu_OnSelect?iSelectedIndex=3", 3, 13}, {"MainMenu_OnSelect?iSelectedIndex=6", 3, 13},
      {"MainMenu_OnSelect?iSelectedIndex=-1", 3, 13}, {"MainMenu_OnSelect", 3, 13},
      {"MainMenu_OnSelect?iSelectedIndex=4", 4, 13}, {"MainMenu_OnSelect?iSelectedIndex=2", 2, 13},
      {"MainMenu_OnSelect?iSelectedIndex=1", 1, 13}, {"Title_OnNextScreen", 1, 13},
      {"MainMenu_OnSelect?iSelectedIndex=0", 0, 20},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Send(c.command)) << c.command;
    EXPECT_EQ(menu->GetLastSelection(), c.selection) << c.command;
    EXPECT_EQ(fe_->GetFEGameState(), c.flow) << c.command;
  }
  // Leaving the front end removes the handler set, so the pointer taken above must not be used
  // from here on. A command to it is no longer handled.
  fe_->SetState(FEManager::kModeWorld);
  EXPECT_EQ(MainMenuHandlers::GetInstance(), nullptr) << "the set lives in the front end only";
  EXPECT_FALSE(Send("MainMenu_OnSelect?iSelectedIndex=0"));
}

TEST_F(FE3HandlersTest, TheTrailerEndsInTheRootMoviesFunctionAndItsFileFollowsBuildAndDisplay) {
  ShowTracingRoot({{"MainMenu_OnCrossSellVideoComplete", 0}});
  MainMenuHandlers::MainMenu_OnCrossSellVideoComplete();
  EXPECT_EQ(Log(), "MainMenu_OnCrossSellVideoComplete() ");

  // The file's name depends on the display's shape, which is read from the engine, so one has to
  // exist for this part.
  Ren::Engine* engine = Ren::Engine::Create();
  ASSERT_NE(engine, nullptr);
  const struct {
    // The build picks the folder and the standard in the name, and the display changes the name
    // alone. The Japanese and the US build share the same files.
    int build;
    bool wide;
    const char *folder, *name;
  } cases[] = {
      {BUILD_US, true, "data/video/ntsc", "TAVO_CG_TRAILER_BK_NTSC_16x9"},
      {BUILD_US, false, "data/video/ntsc", "TAVO_CG_TRAILER_BK_NTSC_4x3"},
      {BUILD_EU, false, "data/video/pal", "TAVO_CG_TRAILER_BK_PAL_4x3"},
      {BUILD_EU, true, "data/video/pal", "TAVO_CG_TRAILER_BK_PAL_16x9"},
      {BUILD_JP, true, "data/video/ntsc", "TAVO_CG_TRAILER_BK_NTSC_16x9"},
  };
  for (const auto& c : cases) {
    gnCurrentBuild = c.build;
    engine->mbWideScreen = c.wide;
    // The longest name here, the wide NTSC one, has 28 characters and fits with its closing zero.
    char folder[32], name[32];
    MainMenuFSHandlers::GetCrossSellVideo(folder, name);
    EXPECT_STREQ(folder, c.folder) << c.build << c.wide;
    EXPECT_STREQ(name, c.name) << c.build << c.wide;
  }
  Ren::Engine::Destroy();
}

TEST_F(FE3HandlersTest, ACreditsSectionRunsToItsFirstMissingLine) {
  // iAnyMore speaks of the next section's header, not of further lines. Section 1 has no names,
  // yet answers 1 because header 02 exists, and section 2 answers 0 because 03 does not.
  const struct {
    const char* request;
    std::string answer;
  } cases[] = {
      {"ScrCreditsInit?iCreditIndex=0", "strTask=Code&iAnyMore=1&astrNames=Ann"},
      {"ScrCreditsInit?iCreditIndex=1", "strTask=Art&iAnyMore=1&astrNames="},
      // 02_05 is missing: 02_06 is never reached; no header 03 follows.
      {"ScrCreditsInit?iCreditIndex=2",
       "strTask=Sound&iAnyMore=0&astrNames=Bo\x7f" "Cy\x7f" "Di\x7f" "Ed\x7f" "Flo"},
      {"ScrCreditsInit?iCreditIndex=3", "strTask=&iAnyMore=0&astrNames="},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.request), c.answer) << c.request;
}

TEST_F(FE3HandlersTest, TheProfileScreenShowsTheSlotsOfTheSummary) {
  const std::string slots = "&aiProfileSlots=";
  // A summary holds kid, name and grade for three slots, so a whole one has eight commas. Seven or
  // nine make all three slots damaged, with image 14 and no load. An empty slot has kid -1 in the
  // summary and is shown as "-" with image 5 and grade 9.
  const struct {
    bool file;
    const char* summary;
    // Counts when there is no summary: 2 files give damaged slots, 1 gives empty ones.
    int numFiles;
    std::string arrays;
    // A load is started only where the summary was read and has a filled slot.
    int loads;
  } cases[] = {
      {true, "3,AB,2,-1,EMPTY,9,-1,EMPTY,9", 0,
       "1\x7f" "0\x7f" "0&aiProfileNames=AB\x7f-\x7f-&aiProfileImageId=3\x7f" "5\x7f" "5&aiProfileGradeId=2\x7f" "9\x7f" "9", 1},
      // Empty fields never count: the commas around them are still eight.
      {true, "0,,Zed,7,,-1,,-1,", 0,
       "1\x7f" "0\x7f" "0&aiProfileNames=Zed\x7f-\x7f-&aiProfileImageId=0\x7f" "5\x7f" "5&aiProfileGradeId=7\x7f" "9\x7f" "9", 1},
      {true, "3,AB,2,-1,EMPTY,9,-1,EMPTY", 0,
       "1\x7f" "1\x7f" "1&aiProfileNames=Damaged\x7f" "Damaged\x7f" "Damaged&aiProfileImageId=14\x7f" "14\x7f" "14"
       "&aiProfileGradeId=9\x7f" "9\x7f" "9", 0},
      {true, "3,AB,2,-1,EMPTY,9,-1,EMPTY,9,", 0,
       "1\x7f" "1\x7f" "1&aiProfileNames=Damaged\x7f" "Damaged\x7f" "Damaged&aiProfileImageId=14\x7f" "14\x7f" "14"
       "&aiProfileGradeId=9\x7f" "9\x7f" "9", 0},
      {false, "", 2,
       "1\x7f" "1\x7f" "1&aiProfileNames=Damaged\x7f" "Damaged\x7f" "Damaged&aiProfileImageId=14\x7f" "14\x7f" "14"
       "&aiProfileGradeId=9\x7f" "9\x7f" "9", 0},
      {false, "", 1,
       "0\x7f" "0\x7f" "0&aiProfileNames=-\x7f-\x7f-&aiProfileImageId=5\x7f" "5\x7f" "5&aiProfileGradeId=9\x7f" "9\x7f" "9", 0},
      // A name past fifteen characters is cut.
      {true, "1,ABCDEFGHIJKLMNOPQR,4,-1,x,9,-1,x,9", 0,
       "1\x7f" "0\x7f" "0&aiProfileNames=ABCDEFGHIJKLMNO\x7f-\x7f-&aiProfileImageId=1\x7f" "5\x7f" "5"
       "&aiProfileGradeId=4\x7f" "9\x7f" "9", 1},
  };
  for (const auto& c : cases) {
    // The fake and the handlers start afresh for each case. Otherwise the load begun by the first
    // case would keep the later ones from starting theirs.
    FakeRequirements::Install();
    ProfileHandlers::ResetToPowerOn();
    if (c.file) FakeRequirements::SetSummary(c.summary);
    FakeRequirements::numFiles = c.numFiles;
    EXPECT_EQ(Ask("ProfileSelect_OnLoad"), "iCurrentlyLoadedSlot=-1&iIsBootFlow=1" + slots + c.arrays) << c.summary;
    EXPECT_EQ(FakeRequirements::loads, c.loads) << c.summary;
    EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowProfile);
  }
}

TEST_F(FE3HandlersTest, TheFirstLoadRunsOnceWithControllerZeroHeld) {
  SaveOneProfile();
  EXPECT_EQ(std::string(FakeRequirements::header), "3,AB,0,-1,EMPTY,0,-1,EMPTY,0") << "the writer's summary";
  Controller* c0 = Controller::Get(0);
  // Taken before the load, which pushes a state on controller 0. Coming back to this depth shows
  // that exactly as much was popped as was pushed.
  const int depth = c0->GetStateDepth();
  EXPECT_NE(Ask("ProfileSelect_OnLoad").find("iIsBootFlow=1"), std::string::npos);
  EXPECT_EQ(FakeRequirements::loads, 1);
  // While the load runs, the controller is in the empty state and gives the front end no input, so
  // no choice can be made on slots that are still being read.
  EXPECT_EQ(c0->GetCurrentControllerState(), STATE_NONE);
  EXPECT_FALSE(c0->IsFrontEndInputEnabled());
  EXPECT_EQ(ProfileHandlers::GetCurrentOperation(), ProfileHandlers::kOpInitialLoad);
  // The fake keeps a load open until it is told to finish, which is what lets the lines above look
  // at the state in between.
  FakeRequirements::FinishLoad(true);
  EXPECT_EQ(ProfileHandlers::GetCurrentOperation(), ProfileHandlers::kOpNone);
  EXPECT_EQ(c0->GetStateDepth(), depth);
  EXPECT_TRUE(c0->IsFrontEndInputEnabled());
  EXPECT_EQ(CharacterProfile::mInstance->GetSlot(0)->mCharacterId.get(), 3) << "the records went to the owner";
  // The same request now answers 0, because the first load is over.
  EXPECT_NE(Ask("ProfileSelect_OnLoad").find("iIsBootFlow=0"), std::string::npos);
  EXPECT_EQ(FakeRequirements::loads, 1) << "a second visit loads nothing";
}

TEST_F(FE3HandlersTest, AFailedLoadLeavesTheProfilesAndGivesTheControllerBack) {
  SaveOneProfile();
  ShowTracingRoot({{"ProfileSelect_RefreshScreen", 0}});
  Ask("ProfileSelect_OnLoad");
  // The failed load still refreshes the screen and releases the controller. Without that release
  // the player could not choose anything afterwards.
  FakeRequirements::FinishLoad(false);
  EXPECT_EQ(Log(), "ProfileSelect_RefreshScreen() ");
  EXPECT_EQ(CharacterProfile::mInstance->GetSlot(0)->mCharacterId.get(), -1) << "nothing loaded";
  EXPECT_TRUE(Controller::Get(0)->IsFrontEndInputEnabled());
  // Choosing the slot to play: a failed load again refreshes and moves nothing.
  Send("ProfileSelect_OnSelect?iSelectedProfileIndex=0");
  // The slot shows as filled in the summary though its records are not in memory, so choosing it
  // starts a load and the flow waits for the result.
  EXPECT_EQ(ProfileHandlers::GetCurrentOperation(), ProfileHandlers::kOpLoadToPlay);
  FakeRequirements::FinishLoad(false);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowProfile);
  // The slot is taken only after a good load, so after the failure it is still -1.
  EXPECT_EQ(CharacterProfile::mInstance->GetCurrentSlot(), -1);
  // A good load takes the slot and goes to the main menu.
  Send("ProfileSelect_OnSelect?iSelectedProfileIndex=0");
  FakeRequirements::FinishLoad(true);
  EXPECT_EQ(fe_->GetFEGameState(), FEManager::kFlowMainMenu);
  EXPECT_EQ(CharacterProfile::mInstance->GetCurrentSlot(), 0);
  EXPECT_EQ(CharacterProfile::mInstance->GetProfile()->mCharacterId.get(), 3);
}

TEST_F(FE3HandlersTest, ANewProfileIsSavedWithTheKidAndTheTypedName) {
  // With no summary set there is nothing to load, and the loads counted below stay at 0.
  Ask("ProfileSelect_OnLoad");
  EXPECT_TRUE(Send("ProfileSelect_OnSelect?iSelectedProfileIndex=1"));
  EXPECT_EQ(ProfileHandlers::GetCurrentSelectedSlot(), 1);
  EXPECT_EQ(fe_->GetFEGameState(), 5) << "an empty slot goes to the line-up";
  EXPECT_EQ(FakeRequirements::loads, 0);
  // The filter is kept when the line-up moves on to state 6, and the next screen's load request
  // gives it back.
  Send("SelectKid_OnFilterSelect?iFilter=2");
  EXPECT_EQ(fe_->GetFEGameState(), 6);
  EXPECT_EQ(Ask("SelectKid_OnLoad"), "iFilter=2");
  // The keyboard's text stands in for a typed name. It fills the %s of the confirmation here and
  // becomes the profile's name further down.
  FakeRequirements::keyboardText = u"Mo";
  EXPECT_EQ(Ask("KidConfirm_GetDialogue"), "strDialogue=Is Mo right?");
  Send("KidConfirm_OnResponse?iResponse=0");
  EXPECT_EQ(fe_->GetFEGameState(), 4) << "no: back to the line-up";
  EXPECT_EQ(flow_.saves, 0);
  // The kid is chosen after the no and before the yes, so the saved profile must take it from the
  // chosen kids at the moment of the answer.
  fe_->mChosenKids[0] = 6;
  // The save is made to fail: it is counted all the same, the flow goes on to state 12 and the
  // profile stays set up in memory.
  flow_.succeed = false;
  Send("KidConfirm_OnResponse?iResponse=1");
  EXPECT_EQ(flow_.saves, 1);
  EXPECT_EQ(fe_->GetFEGameState(), 12) << "a failed save still goes on";
  CharacterProfile* p = CharacterProfile::mInstance;
  EXPECT_EQ(p->GetCurrentSlot(), 1);
  EXPECT_EQ(p->GetProfile()->mCharacterId.get(), 6);
  EXPECT_EQ(p->GetProfileName()[0].get(), u'M');
  // The closing zero right after "Mo" shows that nothing is left behind the two letters.
  EXPECT_EQ(p->GetProfileName()[2].get(), 0);
}

TEST_F(FE3HandlersTest, ErasingAsksFirstAndTheErasedCurrentSlotIsNoLongerSelected) {
  SaveOneProfile();
  ShowTracingRoot({{"ProfileSelect_RefreshScreen", 0}});
  Ask("ProfileSelect_OnLoad");
  FakeRequirements::FinishLoad(true);
  Send("ProfileSelect_OnErase?iSelectedProfileIndex=2");
  EXPECT_TRUE(FakeRequirements::dialogs.empty()) << "an empty slot";
  // Slots outside 0-2 are refused before any array is read.
  Send("ProfileSelect_OnErase?iSelectedProfileIndex=3");
  Send("ProfileSelect_OnSelect?iSelectedProfileIndex=-1");
  Send("ProfileSelect_OnSelect?iSelectedProfileIndex=7");
  EXPECT_TRUE(FakeRequirements::dialogs.empty());
  // Still the one load of the first visit, so the refused choices started none.
  EXPECT_EQ(FakeRequirements::loads, 1);
  EXPECT_EQ(ProfileHandlers::GetCurrentSelectedSlot(), -1);

  Send("ProfileSelect_OnSelect?iSelectedProfileIndex=0");
  // The slot is loaded and made current first, because the check at the end is about erasing the
  // slot in play.
  FakeRequirements::FinishLoad(true);
  ASSERT_EQ(CharacterProfile::mInstance->GetCurrentSlot(), 0);
  Send("ProfileSelect_OnErase?iSelectedProfileIndex=0");
  ASSERT_EQ(FakeRequirements::dialogs, std::vector<std::string>{"ConfirmDelete"});
  // The focus starts on the second button, the no, so a hasty press erases nothing.
  EXPECT_EQ(FakeRequirements::dialogFocus, 1);
  // Noted here because earlier steps may have saved already. The no must leave the count alone and
  // the yes must raise it by one.
  const int saves = flow_.saves;
  FakeRequirements::dialogResult(1);  // no
  EXPECT_EQ(flow_.saves, saves);
  EXPECT_EQ(ProfileHandlers::GetCurrentSelectedSlot(), 0);
  // The dialog's callback is called a second time with the other button, so both answers are tried
  // on one question.
  FakeRequirements::dialogResult(0);  // yes
  EXPECT_EQ(flow_.saves, saves + 1);
  EXPECT_EQ(Log(), "ClearScreenStack() OpenScreen(MainMenu) ProfileSelect_RefreshScreen() ") << "the main menu of the slot's load";
  // Nine characters cover the kid and the name of the first slot, "-1,EMPTY,".
  EXPECT_EQ(std::string(FakeRequirements::header).substr(0, 9), "-1,EMPTY,") << "the slot went from the file";
  const std::string answer = Ask("ProfileSelect_OnLoad");
  EXPECT_EQ(answer.substr(0, 24), "iCurrentlyLoadedSlot=-1&");
  // The first visit and the choice to play make two. The visit after the erasure adds no third.
  EXPECT_EQ(FakeRequirements::loads, 2) << "right after an erasure nothing is loaded";
}

TEST_F(FE3HandlersTest, TheReportCardCountsTheProfile) {
  CharacterProfile* p = CharacterProfile::mInstance;
  p->StartNewProfile(0, false);
  fe_->SetState(FEManager::kModeWorld);
  gnCurrentBuild = BUILD_US;
  const std::string fresh = Ask("ReportCard_OnLoad");
  // The comparison stops at the title, which is checked on its own below. The 48 stickers are the
  // first two totals together, 24 for abilities and 24 from games.
  EXPECT_EQ(fresh.substr(0, fresh.find("&strTitle")),
            "iGrade=0&iCurrentNumMarble=0&iCurrentNumStickers=0&iTotalNumStickers=48");
  EXPECT_NE(fresh.find("&strTitle=Report&"), std::string::npos);
  EXPECT_NE(fresh.find("aiValues=0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0\x7f" "0&"), std::string::npos);
  EXPECT_NE(fresh.find("aiTotals=24\x7f" "24\x7f" "4\x7f"), std::string::npos);
  // The last six characters are three totals with the separators before them.
  EXPECT_EQ(fresh.substr(fresh.size() - 6), "\x7f" "2\x7f" "4\x7f" "3");

  // Every ability bought, each with its sticker in the book, and nothing else.
  p->UnlockAllAbilities();
  // The count of the first page is set directly. Together with the unlocked abilities it makes 24
  // of 48 stickers, with the second value, the game stickers, still 0.
  p->GetProfile()->mStickerPages[0].mCount = 24;
  const struct {
    // One and the same profile is graded three times: the US and Japanese builds give 1, the
    // European build 20, so the grade's scale depends on the build.
    int build;
    const char* grade;
  } cases[] = {{BUILD_US, "iGrade=1&"}, {BUILD_JP, "iGrade=1&"}, {BUILD_EU, "iGrade=20&"}};
  for (const auto& c : cases) {
    gnCurrentBuild = c.build;
    const std::string answer = Ask("ReportCard_OnLoad");
    EXPECT_EQ(answer.substr(0, answer.find('&') + 1), c.grade) << c.build;
    EXPECT_NE(answer.find("iCurrentNumStickers=24&"), std::string::npos);
    EXPECT_NE(answer.find("aiValues=24\x7f" "0\x7f"), std::string::npos) << "no game sticker";
  }
  // Closing is passed on to the profile's flow, which counts it.
  EXPECT_TRUE(Send("ReportCard_OnClose"));
  EXPECT_EQ(flow_.reportCardCloses, 1);
}

}  // namespace
