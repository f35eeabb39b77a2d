// A small database with the multiplayer rules, the character list and the
// tetherball and wallball abilities, a profile in slot 0 and a flow that
// remembers what the profile asked of it: the fixture of the multiplayer,
// sticker-book and sticker-store tests.
#pragma once

#include <string>

#include "core/db.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "core/profileflow.h"
#include "core/ProductCode.h"
#include "foundation/base/MemMgr.h"
#include "tests/core/attrib_fixture.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"

namespace fe3btest {

// The tests lean on these numbers: ten kids, 5 rounds and 7 rotations in tetherball, 8 goals in
// footie. An ability holds its index in the profile, its price and its sticker id, so {14 150 202}
// is ability 14, sold for 150 marbles as sticker 202.
constexpr char kDatabase[] = R"(
class character_select
collection character_select character
string[] characterlist = "k0" "k1" "k2" "k3" "k4" "k5" "k6" "k7" "k8" "k9"

class mg_dartshootout
collection mg_dartshootout default_rules
int32 location = 3
bool mega_shot_on = true
class mg_rccars
collection mg_rccars default_rules
int32 difficulty = 4
class mg_tetherball
collection mg_tetherball default_rules
int32 num_rounds = 5
int32 rotations_to_win = 7
class mg_footie
collection mg_footie default_rules
int32 goals_to_win = 8

class abilities
collection abilities mg_tetherball
Structs::BK_Ability[] ability = {13 40 201} {14 150 202} {15 80 203}
collection abilities mg_wallball
Structs::BK_Ability[] ability = {3 150 12} {4 60 13}
)";

// Remembers the saves asked for and answers them as told.
class Flow : public ProfileFlow {
 public:
  void StartInitialConversation(CharacterProfile&, Character*) override {}
  void StartAreaIntroConversation(CharacterProfile&, Character*) override {}
  void EndMiniGame(CharacterProfile&, int) override {}
  void CheckForPopUpConversation(CharacterProfile&) override {}
  void CheckForGateUnlocks(CharacterProfile&) override {}
  void ConversationEnded(CharacterProfile&, int) override {}
  void ConversationEndedWonSticker(CharacterProfile&, int) override {}
  void OpenStickerBook(CharacterProfile&) override {}
  void CloseStickerBook(CharacterProfile&) override { calls += "closebook "; }
  void OpenStickerBookCover(CharacterProfile&) override {}
  void CloseStickerBookCover(CharacterProfile&) override { calls += "closecover "; }
  void OpenStickerBookCoverFromPage(CharacterProfile&) override { calls += "cover "; }
  void OpenReportCard(CharacterProfile&) override {}
  void CloseReportCard(CharacterProfile&) override {}
  void OpenStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStore(CharacterProfile&) override { calls += "closestore "; }
  void CloseStickerBookStorePage(CharacterProfile&) override { calls += "closepage "; }
  // The price taken is a fixed 150, whatever was bought. That is the price of sticker 202, the one
  // the store test buys.
  void BoughtSticker(CharacterProfile& p, int type, int sticker, int index) override {
    calls += "bought" + std::to_string(type) + "," + std::to_string(sticker) + "," + std::to_string(index) + " ";
    p.RemoveMarbles(150);
  }
  void ShowFinalSticker(CharacterProfile&) override {}
  bool StartBossBattle(CharacterProfile&, int) override { return false; }
  void QuitLastBossBattle(CharacterProfile&) override {}
  void OpenBossEndGameScreen(CharacterProfile&, int) override {}
  void CloseBossEndGameScreen(CharacterProfile&) override {}
  // The log tells the kinds of save apart: "save?+callback " asks first and reports back, "save? "
  // asks without a callback. The callback runs inside this call, so whatever it logs follows the
  // save directly.
  void Save(const char*, char*, void (*done)(bool), bool confirm) override {
    calls += std::string("save") + (confirm ? "?" : "") + (done != nullptr ? "+callback " : " ");
    if (done != nullptr) done(saveOk);
    // A refusal is reported to the profile after the callback has had its answer. It goes through
    // mInstance, so a profile must exist when a save is refused.
    if (!saveOk) CharacterProfile::mInstance->SaveFailed();
  }
  void ShowDamagedProfileMessage(int) override {}
  const Locale* Strings() override { return nullptr; }
  std::string calls;
  // Set to false to have the following saves refused.
  bool saveOk = true;
};

class Fe3bTest : public fetest::ScreenTest {
 protected:
  // The database is opened before the profile and the multiplayer mode are created, and the flow
  // is in place before the profile that will call it.
  void SetUp() override {
    ScreenTest::SetUp();
    images_ = attribtest::WriteText(kDatabase);
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", Copy(images_.vlt), uint32_t(images_.vlt.size()), "db.bin",
                                                Copy(images_.bin), uint32_t(images_.bin.size())));
    CharacterProfile::SetFlow(&flow_);
    ASSERT_TRUE(CharacterProfile::Create());
    p_ = CharacterProfile::mInstance;
    p_->StartNewProfile(0, false);
    p_->SetProfileSlot(0);
    ASSERT_TRUE(MultiplayerMode::Create());
    states_.clear();
    // The requested game states are recorded as numbers, "3 " for state 3. A lambda without
    // captures can reach only static data, which is why states_ is static and has to be emptied
    // for each test.
    FEManager::sSetNewGameState = [](int s) { states_ += std::to_string(s) + " "; };
  }
  // The mode and the profile go first, then the vaults, and only then the blocks the vaults were
  // opened on. Freeing the blocks earlier would take the memory from under an open database.
  void TearDown() override {
    MultiplayerMode::Destroy();
    CharacterProfile::Destroy();
    CharacterProfile::SetFlow(nullptr);
    Attrib::ShutdownVaults();
    for (void* b : blocks_) MemMgr::Free(b);
    // Region tests change the build, and the next test expects the Japanese one.
    gnCurrentBuild = BUILD_JP;
    ScreenTest::TearDown();
  }
  // Puts an image into a block from the memory manager and notes it in blocks_, which owns it
  // until the tear-down. A test may therefore open a second database without freeing the first
  // one's blocks.
  void* Copy(const std::vector<uint8_t>& bytes) {
    void* b = MemMgr::Alloc(static_cast<unsigned long>(bytes.size()), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "db");
    std::memcpy(b, bytes.data(), bytes.size());
    blocks_.push_back(b);
    return b;
  }
  // The multiplayer handlers are there once the manager is in front-end mode. A failed assertion
  // leaves this helper alone, and the calling test runs on.
  void FrontEnd() {
    fe_->SetState(FEManager::kModeFrontEnd);
    ASSERT_NE(MultiPlayerHandlers::GetInstance(), nullptr);
  }
  // One answer field: the text after "name=" up to the next "&".
  static std::string Field(const std::string& reply, const std::string& name) {
    // The name has to open the answer or follow an "&", so asking for "iPrice" cannot match the
    // tail of a longer name. In "a=1&b=22" the field b is found at 4 and its text starts at 6,
    // giving "22". A field at the very start wins over a later one.
    const std::string key = name + "=";
    size_t at = reply.rfind("&" + key) != std::string::npos ? reply.rfind("&" + key) + 1 : std::string::npos;
    if (reply.compare(0, key.size(), key) == 0) at = 0;
    // An absent field is told apart from a field with empty text, which gives "".
    if (at == std::string::npos) return "(absent)";
    const size_t end = reply.find('&', at);
    return reply.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
  }
  static inline std::string states_;
  brisko::tools::vault::VaultImages images_;
  std::vector<void*> blocks_;
  Flow flow_;
  CharacterProfile* p_ = nullptr;
};

}  // namespace fe3btest
