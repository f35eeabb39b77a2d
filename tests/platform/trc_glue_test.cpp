// The game's glue over the requirement library: saves with and without the
// overwrite question, loads, the file type's name, the languages and the name
// keyboard's filter and result, through the flash folder and the root movie's
// dialogs.
#include "platform/requirements/TRC.h"

#include "core/ProductCode.h"
#include "core/profile.h"
#include "core/profileflow.h"
#include "foundation/base/Locale.h"
#include "sdk/host/options/options.h"
#include "tests/platform/trc_fixture.h"
#include "ui/frontend/FEManager.h"

namespace trctest {
namespace {

std::vector<bool> gDone;
void Done(bool ok) { gDone.push_back(ok); }

// The game's flow as far as saving goes: the profile's saves through the glue.
class SavingFlow : public ProfileFlow {
 public:
  void StartInitialConversation(CharacterProfile&, Character*) override {}
  void StartAreaIntroConversation(CharacterProfile&, Character*) override {}
  void EndMiniGame(CharacterProfile&, int) override {}
  void CheckForPopUpConversation(CharacterProfile&) override {}
  void CheckForGateUnlocks(CharacterProfile&) override {}
  void ConversationEnded(CharacterProfile&, int) override {}
  void ConversationEndedWonSticker(CharacterProfile&, int) override {}
  void OpenStickerBook(CharacterProfile&) override {}
  void CloseStickerBook(CharacterProfile&) override {}
  void OpenStickerBookCover(CharacterProfile&) override {}
  void CloseStickerBookCover(CharacterProfile&) override {}
  void OpenStickerBookCoverFromPage(CharacterProfile&) override {}
  void OpenReportCard(CharacterProfile&) override {}
  void CloseReportCard(CharacterProfile&) override {}
  void OpenStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStorePage(CharacterProfile&) override {}
  void BoughtSticker(CharacterProfile&, int, int, int) override {}
  void ShowFinalSticker(CharacterProfile&) override {}
  bool StartBossBattle(CharacterProfile&, int) override { return false; }
  void QuitLastBossBattle(CharacterProfile&) override {}
  void OpenBossEndGameScreen(CharacterProfile&, int) override {}
  void CloseBossEndGameScreen(CharacterProfile&) override {}
  void Save(const char* summary, char* body, void (*onDone)(bool), bool confirmOverwrite) override {
    TRC::DoSave(0, summary, body, onDone, confirmOverwrite);
  }
  void ShowDamagedProfileMessage(int slot) override { TRC::ShowDamagedProfileMessage(slot); }
  const Locale* Strings() override { return nullptr; }
};

class TRCGlueTest : public TRCTest {
 protected:
  void SetUp() override {
    TRCTest::SetUp();
    table_ = brisko::tools::WriteLocFile({{u"Profile", u"Main Menu"}});
    index_ = brisko::tools::WriteStringIdx({{"T_Comp_Profile", 0}, {"T_Comp_MainMenu", 1}});
    strings_ = new Locale(table_.data(), uint32_t(table_.size()), index_.data(), uint32_t(index_.size()), false);
    FEManager::Init();
    FEManager::GetInstance()->mStringTable = strings_;
    // The glue's own start-up record in place of the fixture's, in English.
    build_ = gnCurrentBuild;
    gnCurrentBuild = 0;
    ForgetLibrary();
    TRC::StartInitTRC();
    TRC_LoadIcons();
    gDone.clear();
    for (size_t i = 0; i < block_.size(); ++i) block_[i] = char(i * 5 + 1);
  }
  void TearDown() override {
    FEManager::Shutdown();
    delete strings_;
    gnCurrentBuild = build_;
    TRCTest::TearDown();
  }
  std::vector<Popup> Answered(int button) {
    std::vector<Popup> all = Answer(button);
    for (const Popup& p : Run()) all.push_back(p);
    return all;
  }
  // Answers the newest dialog with button 0 until nothing waits.
  void AnswerAll() {
    for (int i = 0; i < 10 && gTRCmsgdialogStack.Count() > 0; ++i) Answered(0);
  }

  std::vector<uint8_t> table_, index_;
  Locale* strings_ = nullptr;
  int build_ = 0;
  std::vector<char> block_ = std::vector<char>(9960);
};

TEST_F(TRCGlueTest, ASaveWithoutTheQuestionShowsNothingAndSucceeds) {
  TRC::DoSave(0, "summary", block_.data(), Done, false);
  EXPECT_TRUE(Run().empty()) << "no dialog on success";
  EXPECT_EQ(gDone, std::vector<bool>{true});
  const std::vector<uint8_t> file = HomeFile("000");
  ASSERT_EQ(file.size(), 192u + 9984u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "summary");
  EXPECT_TRUE(std::equal(block_.begin(), block_.end(), reinterpret_cast<const char*>(file.data()) + 192));
  // The banner's picture comes from the disc's "/data/saveicons/banner.tpl".
  const std::vector<uint8_t> banner = HomeFile("banner.bin"), image = Image(0x40 + 0x6000, 2);
  ASSERT_EQ(banner.size(), 29344u);
  EXPECT_TRUE(std::equal(image.begin() + 0x40, image.end(), banner.begin() + 0xA0));
}

TEST_F(TRCGlueTest, NoAtTheQuestionTouchesNoFlashAndReportsFalse) {
  log.clear();
  TRC::DoSave(0, "summary", block_.data(), Done, true);
  const std::vector<Popup> asked = Take();
  ASSERT_EQ(Names(asked), std::vector<std::string>{"ConfirmSave"});
  EXPECT_EQ(asked[0].message, "Overwrite?");
  EXPECT_EQ(asked[0].focus, "1");
  const uint32_t writes = NANDTestCallCount(NANDTestCall::Any);
  Answered(1);
  EXPECT_EQ(gDone, std::vector<bool>{false});
  EXPECT_EQ(NANDTestCallCount(NANDTestCall::Any), writes) << "no flash call";
  EXPECT_TRUE(HomeFile("000").empty());
  // A save without a callback: "no" tells nobody, and an earlier callback
  // that has had its answer is not called again.
  TRC::DoSave(0, "summary", block_.data(), nullptr, true);
  Run();
  Answered(1);
  EXPECT_EQ(gDone, std::vector<bool>{false});
}

TEST_F(TRCGlueTest, YesAtTheQuestionSavesWithTheLibrarysDialogs) {
  TRC::DoSave(0, "summary", block_.data(), Done, true);
  Run();
  Answered(0);
  AnswerAll();
  EXPECT_EQ(gDone, std::vector<bool>{true});
  EXPECT_EQ(HomeFile("000").size(), 192u + 9984u);
}

TEST_F(TRCGlueTest, AFailedLoadLeavesTheCallersBlockAsItWas) {
  const std::vector<char> before = block_;
  TRC::DoLoad(0, block_.data(), Done);
  const std::vector<Popup> shown = Run();
  EXPECT_FALSE(shown.empty()) << "the library's failure dialog";
  AnswerAll();
  EXPECT_EQ(gDone, std::vector<bool>{false});
  EXPECT_EQ(block_, before);
  // A load that succeeds hands the saved block over.
  TRC::DoSave(0, "summary", block_.data(), nullptr, false);
  Run();
  std::vector<char> loaded(9960, 0);
  TRC::DoLoad(0, loaded.data(), Done);
  Run();
  EXPECT_EQ(gDone, (std::vector<bool>{false, true}));
  EXPECT_EQ(loaded, before);
}

TEST_F(TRCGlueTest, TheFileTypeIsNamedByTheGamesString) {
  void* data = nullptr;
  int size = 0;
  const char *name = nullptr, *description = nullptr;
  const char16_t* type = nullptr;
  TRC::DoSave(0, "summary", block_.data(), nullptr, true);
  TRC::GetDataSave(&data, &size, &name, &description, &type);
  EXPECT_EQ(std::u16string(type), u"Profile");
  EXPECT_EQ(size, 9984);
  EXPECT_STREQ(name, "summary");
  EXPECT_EQ(std::u16string(gInitInfo.fileTypeNames[0]), u"Profile");
  EXPECT_EQ(std::u16string(gInitInfo.mainMenuName), u"Main Menu");
  // The boot check's shortage message names it: "%d %s block".
  NANDTestSetQuotas(0, 0, 1u << 20, 1u << 16);
  TRC_StartBootCheck(false);
  const std::vector<Popup> shown = Run();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0].message.find("Profile"), std::string::npos) << shown[0].message;
}

TEST_F(TRCGlueTest, LanguagesByRegionBuild) {
  struct Case {
    int build;
    HostLanguage console;
    TRC_LANG_DEF language;
  };
  const Case cases[] = {
      {0, HostLanguage::Italian, TRC_LANG_ENGLISH}, {4, HostLanguage::English, TRC_LANG_JAPANESE},
      {2, HostLanguage::Italian, TRC_LANG_ITALIAN}, {2, HostLanguage::Dutch, TRC_LANG_ENGLISH},
      {2, HostLanguage::German, TRC_LANG_GERMAN},   {5, HostLanguage::French, TRC_LANG_ENGLISH},
  };
  const HostOptions saved = HostGetOptions();
  const int build = gnCurrentBuild;
  for (const Case& c : cases) {
    HostOptions o = saved;
    o.language = c.console;
    HostSetOptions(o);
    gnCurrentBuild = c.build;
    EXPECT_EQ(TRC::GetLanguage(), c.language) << c.build << " " << int(c.console);
    EXPECT_EQ(TRC::DiscErrorMessageHandler_GetLanguage(), c.build == 4 ? TRC_LANG_JAPANESE : TRC_LANG_ENGLISH);
  }
  gnCurrentBuild = build;
  HostSetOptions(saved);
}

TEST_F(TRCGlueTest, TheKeyboardKeepsTheInitialTextAndFiltersTheSeparators) {
  // Without keyboard files on this disc the keyboard does not open; its
  // answer still goes through the glue's result.
  TRC::OpenKeyboard(7, Done, u"", u"Kim");
  TRC::KeyboardResults(1);
  EXPECT_EQ(std::u16string(TRC::GetKeyboardOutput()), u"Kim");
  EXPECT_EQ(gDone, std::vector<bool>{true});
  char16_t typed[] = u"A\x7F" u"B,C'D\x03A9";
  TRC::KeyboardFilter(typed);
  EXPECT_EQ(std::u16string(typed), u"A?B?C?D?");
}

// The glue's saves under the flash memory's failures: every call of a save
// through TRC::DoSave failed in turn with each code the library acts on, and
// a short write; the caller hears once, and the save on the flash memory is
// the previous one or, when the save went through, the new one, whole.
// Damaged and cut files found by a load give the load's corrupt-file dialogs
// and false, and leave the caller's block alone.
TEST_F(TRCGlueTest, SavesUnderEveryFlashFailureLeaveThePreviousOrTheNewProfile) {
  std::vector<char> previous(9960), next(9960);
  for (size_t i = 0; i < previous.size(); ++i) previous[i] = char(i * 3 + 7), next[i] = char(i * 11 + 2);
  TRC::DoSave(0, "previous", previous.data(), Done, false);
  Run();
  ASSERT_EQ(gDone, std::vector<bool>{true});
  const std::vector<uint8_t> oldFile = HomeFile("000");
  const auto reset = [&] {
    gTRCmsgdialogStack = DialogStack();
    *TRCUtilityManager::Instance() = TRCUtilityManager();
    NANDTestReset();
    PutHome("000", oldFile);
    gDone.clear();
  };
  reset();
  TRC::DoSave(0, "next", next.data(), Done, false);
  Run();
  const uint32_t calls = NANDTestCallCount(NANDTestCall::Any);
  ASSERT_GT(calls, 4u);
  const int32_t codes[] = {NAND_RESULT_CORRUPT,  NAND_RESULT_ECC_CRIT, NAND_RESULT_EXISTS,         NAND_RESULT_MAXBLOCKS,
                           NAND_RESULT_MAXFILES, NAND_RESULT_NOEXISTS, NAND_RESULT_AUTHENTICATION, 1};
  for (uint32_t call = 0; call < calls; ++call) {
    for (int32_t code : codes) {
      reset();
      if (code == 1) NANDTestShortWrite(0, 100);
      else NANDTestFailCall(NANDTestCall::Any, int32_t(call), code);
      TRC::DoSave(0, "next", next.data(), Done, false);
      Run();
      AnswerAll();
      ASSERT_EQ(gDone.size(), 1u) << "call " << call << " code " << code;
      const bool saved = gDone[0];
      NANDTestReset();
      gDone.clear();
      std::vector<char> back(9960, 0);
      TRC::DoLoad(0, back.data(), Done);
      Run();
      AnswerAll();
      ASSERT_EQ(gDone, std::vector<bool>{true}) << "call " << call << " code " << code;
      EXPECT_TRUE(back == previous || (back == next && saved)) << "call " << call << " code " << code;
    }
  }
  // A damaged header, a damaged body and the file cut short.
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t at : {size_t(0x85), size_t(192 + 500)}) {
    damaged.push_back(oldFile);
    damaged.back()[at] ^= 0x40;
  }
  for (size_t n = 0; n < oldFile.size(); n += 613) damaged.emplace_back(oldFile.begin(), oldFile.begin() + long(n));
  for (const std::vector<uint8_t>& file : damaged) {
    reset();
    PutHome("000", file);
    std::vector<char> block(9960, 'x');
    TRC::DoLoad(0, block.data(), Done);
    const std::vector<std::string> names = Names(Run());
    EXPECT_EQ(names, (std::vector<std::string>{"LoadFail", "LoadFailCorrupt"})) << file.size();
    AnswerAll();
    EXPECT_EQ(gDone, std::vector<bool>{false}) << file.size();
    EXPECT_EQ(block, std::vector<char>(9960, 'x')) << file.size();
  }
}

// The profile's own save under the same failures: after each one the flash
// memory holds the previous three records or the new ones, byte for byte,
// and a failed save has put the slot back as it was before the save.
TEST_F(TRCGlueTest, ProfileSavesUnderEveryFlashFailureKeepTheSlotAndTheFile) {
  SavingFlow flow;
  CharacterProfile::SetFlow(&flow);
  ASSERT_TRUE(CharacterProfile::Create());
  CharacterProfile* p = CharacterProfile::mInstance;
  const size_t n = size_t(CharacterProfile::kSaveBodySize);
  const auto bytes = [&] {
    const char* b = reinterpret_cast<const char*>(p->GetSlots());
    return std::vector<char>(b, b + n);
  };
  p->SetProfileSlot(1);
  p->AddMarbles(5);
  p->ManualSave(Done, false, true);
  Run();
  ASSERT_EQ(gDone, std::vector<bool>{true});
  const std::vector<char> previous = bytes();
  const std::vector<uint8_t> oldFile = HomeFile("000");
  const auto start = [&] {
    gTRCmsgdialogStack = DialogStack();
    *TRCUtilityManager::Instance() = TRCUtilityManager();
    NANDTestReset();
    PutHome("000", oldFile);
    gDone.clear();
    std::memcpy(p->GetSlots(), previous.data(), n);
    p->SetProfileSlot(1);
    p->AddMarbles(10);  // 15 in the working copy, 5 in the slot
  };
  start();
  p->ManualSave(Done, false, true);
  Run();
  const std::vector<char> next = bytes();
  ASSERT_NE(next, previous);
  const uint32_t calls = NANDTestCallCount(NANDTestCall::Any);
  ASSERT_GT(calls, 4u);
  const int32_t codes[] = {NAND_RESULT_CORRUPT,  NAND_RESULT_ECC_CRIT, NAND_RESULT_EXISTS,         NAND_RESULT_MAXBLOCKS,
                           NAND_RESULT_MAXFILES, NAND_RESULT_NOEXISTS, NAND_RESULT_AUTHENTICATION, 1};
  for (uint32_t call = 0; call < calls; ++call) {
    for (int32_t code : codes) {
      start();
      if (code == 1) NANDTestShortWrite(0, 100);
      else NANDTestFailCall(NANDTestCall::Any, int32_t(call), code);
      p->ManualSave(Done, false, true);
      Run();
      AnswerAll();
      ASSERT_EQ(gDone.size(), 1u) << "call " << call << " code " << code;
      const bool saved = gDone[0];
      EXPECT_EQ(p->GetSlot(1)->mMarbles, saved ? 15 : 5) << "call " << call << " code " << code;
      EXPECT_EQ(bytes(), saved ? next : previous) << "call " << call << " code " << code;
      NANDTestReset();
      gDone.clear();
      std::vector<char> back(n, 0);
      TRC::DoLoad(0, back.data(), Done);
      Run();
      AnswerAll();
      ASSERT_EQ(gDone, std::vector<bool>{true}) << "call " << call << " code " << code;
      EXPECT_TRUE(back == previous || (back == next && saved)) << "call " << call << " code " << code;
    }
  }
  CharacterProfile::Destroy();
  CharacterProfile::SetFlow(nullptr);
}

}  // namespace
}  // namespace trctest
