// The platform flows as the front end's screens see them, faked: a save file
// whose header summary and body the test sets, loads that complete when the
// test says, and the dialogs and keyboards that were opened.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/profile.h"
#include "core/profileflow.h"
#include "ui/frontend/FERequirements.h"

namespace fetest {

// Stands in for the platform behind FERequirements by keeping all its state in statics, which the
// capture-free hook lambdas can reach. Install registers the hooks. The screens then call them,
// and each load, dialog or keyboard leaves its callback here for the test to fire later.
// SavingFlow writes into the same header and body, so a successful save is what the next load
// delivers. Uninstall puts default hooks back.
struct FakeRequirements {
  static inline bool hasFile = false;
  static inline char header[FERequirements::kSummarySize] = {};
  static inline std::vector<char> body;  // what a load reads
  static inline int numFiles = 0;
  static inline int loads = 0;
  // Null while no load waits; a second load started before FinishLoad replaces the first one's
  // callback and block.
  static inline void (*pendingLoad)(bool) = nullptr;
  // The caller's buffer, not owned: it must stay alive until FinishLoad has copied into it.
  static inline char* loadBlock = nullptr;
  static inline std::vector<std::string> dialogs;
  static inline void (*dialogResult)(int) = nullptr;
  static inline int dialogFocus = -1;
  static inline std::u16string keyboardText;
  static inline int keyboards = 0;
  static inline void (*keyboardDone)(bool) = nullptr;
  static inline bool connected[4] = {};

  static void Install() {
    hasFile = false;
    std::memset(header, 0, sizeof header);
    body.clear();
    numFiles = loads = keyboards = 0;
    pendingLoad = nullptr;
    loadBlock = nullptr;
    dialogs.clear();
    dialogResult = nullptr;
    keyboardDone = nullptr;
    keyboardText.clear();
    for (bool& c : connected) c = false;
    FERequirementHooks h;
    h.doLoad = [](int, char* block, void (*done)(bool)) {
      ++loads;
      loadBlock = block;
      pendingLoad = done;
    };
    // The file index is ignored and the header is reported as intact; a missing file shows only as
    // a null return.
    h.fileHeader = [](int, bool* corrupt) -> const uint8_t* {
      if (corrupt != nullptr) *corrupt = false;
      return hasFile ? reinterpret_cast<const uint8_t*>(header) : nullptr;
    };
    h.numFiles = [] { return numFiles; };
    h.openMsgDialog = [](const char* name, const char16_t*, const char16_t*, const char16_t*, void (*result)(int),
                         int focus) {
      dialogs.push_back(name);
      dialogResult = result;
      dialogFocus = focus;
    };
    h.openKeyboard = [](int, void (*done)(bool), const char16_t*, const char16_t*) {
      ++keyboards;
      keyboardDone = done;
    };
    // The pointer stays good only until keyboardText is next changed.
    h.keyboardOutput = []() -> const char16_t* { return keyboardText.c_str(); };
    // The range test comes before the index, so -1 or 4 answers false and doesn't read outside the
    // array.
    h.isCoreControllerConnected = [](int c) { return c >= 0 && c < 4 && connected[c]; };
    FERequirements::SetHooks(h);
  }
  static void Uninstall() { FERequirements::SetHooks(FERequirementHooks{}); }
  // Creates the file as far as fileHeader can tell, but leaves body and numFiles alone. Clearing
  // first keeps the tail of a longer earlier summary from showing; a text that fills the header is
  // cut there and has no terminator.
  static void SetSummary(const char* text) {
    hasFile = true;
    std::memset(header, 0, sizeof header);
    std::memcpy(header, text, strnlen(text, sizeof header));
  }
  // Completes the pending load: the body copied on success.
  static void FinishLoad(bool ok) {
    void (*done)(bool) = pendingLoad;
    // Cleared before the callback runs, so a load which that callback starts stays pending.
    pendingLoad = nullptr;
    // The block must hold at least body.size() bytes. A failed load leaves it untouched, and an
    // empty body still completes with the result given.
    if (ok && loadBlock != nullptr && !body.empty()) std::memcpy(loadBlock, body.data(), body.size());
    if (done != nullptr) done(ok);
  }
};

// The profile's flow with saves that succeed or fail as told; the last save
// is kept as the file a later load reads.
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
  void CloseReportCard(CharacterProfile&) override { ++reportCardCloses; }
  void OpenStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStorePage(CharacterProfile&) override {}
  void BoughtSticker(CharacterProfile&, int, int, int) override {}
  void ShowFinalSticker(CharacterProfile&) override {}
  bool StartBossBattle(CharacterProfile&, int) override { return true; }
  void QuitLastBossBattle(CharacterProfile&) override {}
  void OpenBossEndGameScreen(CharacterProfile&, int) override {}
  void CloseBossEndGameScreen(CharacterProfile&) override {}
  // Unlike a load, a save completes before it returns: onDone runs inside this call. The block
  // must have kSaveBodySize readable bytes. A failed save still counts in saves, but the earlier
  // file remains.
  void Save(const char* summary, char* block, void (*onDone)(bool), bool) override {
    ++saves;
    if (succeed) {
      FakeRequirements::SetSummary(summary);
      FakeRequirements::body.assign(block, block + CharacterProfile::kSaveBodySize);
    }
    if (onDone != nullptr) onDone(succeed);
  }
  void ShowDamagedProfileMessage(int) override {}
  const Locale* Strings() override { return nullptr; }

  bool succeed = true;
  int saves = 0;
  int reportCardCloses = 0;
};

}  // namespace fetest
