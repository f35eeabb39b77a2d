// The game flow behind the profile (see ProfileFlow): what a conversation, a
// minigame's end and the progress screens set going in the world, the front
// end, the sound and the controllers, and saving through the requirement
// flows. The game state installs it into the profile when it starts.
#pragma once

#include "core/profileflow.h"

class GameFlow final : public ProfileFlow {
 public:
  static GameFlow& Get();

  void StartInitialConversation(CharacterProfile& p, Character* character) override;
  void StartAreaIntroConversation(CharacterProfile& p, Character* character) override;
  void EndMiniGame(CharacterProfile& p, int result) override;
  void CheckForPopUpConversation(CharacterProfile& p) override;
  void CheckForGateUnlocks(CharacterProfile& p) override;
  void ConversationEnded(CharacterProfile& p, int outcome) override;
  void ConversationEndedWonSticker(CharacterProfile& p, int outcome) override;

  void OpenStickerBook(CharacterProfile& p) override;
  void CloseStickerBook(CharacterProfile& p) override;
  void OpenStickerBookCover(CharacterProfile& p) override;
  void CloseStickerBookCover(CharacterProfile& p) override;
  void OpenStickerBookCoverFromPage(CharacterProfile& p) override;
  void OpenReportCard(CharacterProfile& p) override;
  void CloseReportCard(CharacterProfile& p) override;
  void OpenStickerBookStore(CharacterProfile& p) override;
  void CloseStickerBookStore(CharacterProfile& p) override;
  void CloseStickerBookStorePage(CharacterProfile& p) override;
  void BoughtSticker(CharacterProfile& p, int minigameType, int sticker, int index) override;
  void ShowFinalSticker(CharacterProfile& p) override;
  bool StartBossBattle(CharacterProfile& p, int minigameType) override;
  void QuitLastBossBattle(CharacterProfile& p) override;
  void OpenBossEndGameScreen(CharacterProfile& p, int minigameType) override;
  void CloseBossEndGameScreen(CharacterProfile& p) override;

  void Save(const char* summary, char* body, void (*onDone)(bool), bool confirmOverwrite) override;
  void ShowDamagedProfileMessage(int slot) override;
  const Locale* Strings() override;
};
