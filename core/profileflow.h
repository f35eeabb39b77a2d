// What the profile's conversations, results and progress screens set going
// above the profile: the kids' conversations, the screens, the world's pause,
// the sound and the controllers, and saving. The game's top installs its flow
// at start-up (CharacterProfile::SetFlow); without one these calls change
// nothing, no high-score holder is named and a save fails.
#pragma once

class Character;
class CharacterProfile;
class Locale;

class ProfileFlow {
 public:
  virtual ~ProfileFlow() = default;

  // Conversations and results.
  virtual void StartInitialConversation(CharacterProfile& p, Character* character) = 0;
  virtual void StartAreaIntroConversation(CharacterProfile& p, Character* character) = 0;
  virtual void EndMiniGame(CharacterProfile& p, int result) = 0;
  virtual void CheckForPopUpConversation(CharacterProfile& p) = 0;
  virtual void CheckForGateUnlocks(CharacterProfile& p) = 0;
  virtual void ConversationEnded(CharacterProfile& p, int outcome) = 0;
  virtual void ConversationEndedWonSticker(CharacterProfile& p, int outcome) = 0;

  // Screens.
  virtual void OpenStickerBook(CharacterProfile& p) = 0;
  virtual void CloseStickerBook(CharacterProfile& p) = 0;
  virtual void OpenStickerBookCover(CharacterProfile& p) = 0;
  virtual void CloseStickerBookCover(CharacterProfile& p) = 0;
  virtual void OpenStickerBookCoverFromPage(CharacterProfile& p) = 0;
  virtual void OpenReportCard(CharacterProfile& p) = 0;
  virtual void CloseReportCard(CharacterProfile& p) = 0;
  virtual void OpenStickerBookStore(CharacterProfile& p) = 0;
  virtual void CloseStickerBookStore(CharacterProfile& p) = 0;
  virtual void CloseStickerBookStorePage(CharacterProfile& p) = 0;
  virtual void BoughtSticker(CharacterProfile& p, int minigameType, int sticker, int index) = 0;
  virtual void ShowFinalSticker(CharacterProfile& p) = 0;
  virtual bool StartBossBattle(CharacterProfile& p, int minigameType) = 0;
  virtual void QuitLastBossBattle(CharacterProfile& p) = 0;
  virtual void OpenBossEndGameScreen(CharacterProfile& p, int minigameType) = 0;
  virtual void CloseBossEndGameScreen(CharacterProfile& p) = 0;

  // Saving through the platform's flows: the callback hears the result.
  virtual void Save(const char* summary, char* body, void (*onDone)(bool), bool confirmOverwrite) = 0;
  // Tells the player a saved profile was damaged and has been started afresh.
  virtual void ShowDamagedProfileMessage(int slot) = 0;
  // The front end's string table, which names the default high-score holders.
  virtual const Locale* Strings() = 0;
};
