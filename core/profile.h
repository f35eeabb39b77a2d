// A player's progress: the 3320-byte profile record, three of which make the
// body of the save file, and CharacterProfile, the one owner of that progress
// and of the rules that change it (stickers, dares, marbles, abilities, grades).
// What a conversation, a minigame's end or a progress screen sets going in the
// layers above runs through the installed ProfileFlow (core/profileflow.h).
//
// The record is a memory image of the save body: numbers are big-endian and
// texts UCS-2 in big-endian units, so the same bytes go to flash as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/enums.h"
#include "sdk/mem/endian.h"

class Character;
class ProfileFlow;

struct ProfileNPCRecord {
  be_u64 mKey;  // its collection in the class "bestiary"; 0 marks an unused record
  uint8_t mMet;
  uint8_t mWon;
  uint8_t mHighFive;
  uint8_t mPad;
  be_u32 mDaresDone;  // 0 to 3
};
static_assert(sizeof(ProfileNPCRecord) == 16);

// The sticker book screen fills and reads the entries; the profile keeps only
// the count.
struct ProfileStickerPage {
  be_u32 mCount;
  be_u32 mEntries[8][4];
};
static_assert(sizeof(ProfileStickerPage) == 132);

struct ProfileData {
  static constexpr int kNameLength = 8;  // units, terminator included
  static constexpr int kMaxNPCs = 100;
  static constexpr int kNumHiddenMarbles = 50;  // per area
  static constexpr int kMaxUnlockLevel = 5;
  static constexpr int kMaxDares = 3;
  static constexpr int kNumFreeThrowGames = 3;

  be_u16 mName[kNameLength];
  be_s32 mCharacterId;  // -1 for an empty slot
  be_u32 mReserved;
  ProfileNPCRecord mNPCs[kMaxNPCs];
  uint8_t mAreaVisited[Enums::NUM_AREA_TYPES];
  be_u32 mHighFivesObtained;
  be_u32 mHighFiveNPCs;
  be_s32 mMarbles;
  ProfileStickerPage mStickerPages[Enums::NUM_MINIGAME_TYPES];
  be_u32 mUnlockLevel[Enums::NUM_MINIGAME_TYPES];
  uint8_t mHiddenMarbles[Enums::NUM_AREA_TYPES][kNumHiddenMarbles];
  be_u32 mNumHiddenMarbles;
  be_u32 mHighScore[Enums::NUM_MINIGAME_TYPES];
  be_u16 mHighScoreName[Enums::NUM_MINIGAME_TYPES][kNameLength];
  uint8_t mNewHighScore[Enums::NUM_MINIGAME_TYPES];
  uint8_t mBugHuntNatureBeaten;
  uint8_t mBugHuntParkBeaten;
  uint8_t mAbilities[Enums::NUM_ABILITY_TYPES];
  uint8_t mPad0;
  be_u32 mFreeThrowHighScore[kNumFreeThrowGames];
  uint8_t mFreeThrowBeaten[kNumFreeThrowGames];
  uint8_t mDribblingBeaten[Enums::NUM_AREA_TYPES];
  uint8_t mEndgameReached;
  uint8_t mSpecialNPCMet;
  uint8_t mViewedPopup[Enums::NUM_ACCESSIBILITY_POPUP_TYPES];
  uint8_t mPad1[4];

  // A record read from a save file is outside input: true when every name is
  // terminated inside its field and every count and index lies in its range.
  // why names the first field that fails.
  static bool IsSound(const ProfileData& record, const char** why = nullptr);
};
static_assert(sizeof(ProfileData) == 3320);
static_assert(offsetof(ProfileData, mNPCs) == 24 && offsetof(ProfileData, mAreaVisited) == 1624);
static_assert(offsetof(ProfileData, mStickerPages) == 1640 && offsetof(ProfileData, mUnlockLevel) == 2828);
static_assert(offsetof(ProfileData, mHiddenMarbles) == 2864 && offsetof(ProfileData, mHighScore) == 3068);
static_assert(offsetof(ProfileData, mHighScoreName) == 3104 && offsetof(ProfileData, mNewHighScore) == 3248);
static_assert(offsetof(ProfileData, mAbilities) == 3259 && offsetof(ProfileData, mFreeThrowHighScore) == 3284);
static_assert(offsetof(ProfileData, mFreeThrowBeaten) == 3296 && offsetof(ProfileData, mDribblingBeaten) == 3299);
static_assert(offsetof(ProfileData, mEndgameReached) == 3303 && offsetof(ProfileData, mViewedPopup) == 3305);

class CharacterProfile {
 public:
  static constexpr int kNumSlots = 3;
  static constexpr int kSaveBodySize = kNumSlots * static_cast<int>(sizeof(ProfileData));
  static constexpr int kSummarySize = 256;
  static constexpr int kNumBossGames = 7;
  static constexpr int kGauntletDares = 65;

  // Post-game result codes.
  enum Result : uint32_t {
    RESULT_NONE = 0,
    RESULT_FIRST_WIN = 1,
    RESULT_DARE1 = 2,
    RESULT_DARE2 = 3,
    RESULT_DARE3 = 4,
    RESULT_ALL_DARES_DONE = 5,
    RESULT_RANDOM = 6,
    RESULT_ALL_BOSSES_BEATEN = 7,
  };

  static CharacterProfile* mInstance;
  // Developer switch: the gauntlet is offered whatever the dares done.
  static bool sGauntletAvailable;

  // The game's top installs its flow at start-up; null puts back the flow
  // that changes nothing.
  static void SetFlow(ProfileFlow* flow);
  static ProfileFlow& Flow();

  // Makes the singleton with three new profiles and no current slot; false
  // when memory ran out.
  static bool Create();
  static void Destroy();

  // Life and slots.
  void SetProfileSlot(int slot);
  // Copies a record read from the save file into the slot. A damaged record
  // is not taken: the slot starts afresh, the player is told, and the result
  // is false.
  bool LoadProfile(int slot, const ProfileData& record);
  void StartNewProfile(int slot, bool keepName);
  void EraseProfile(int slot);
  ProfileData* GetProfile() { return mWorking; }
  ProfileData* DEBUG_GetProfile() { return mWorking; }
  const be_u16* GetProfileName() const { return mWorking->mName; }
  // At most 7 characters are kept.
  void SetProfileName(const char16_t* name);
  void ManualSave(void (*onDone)(bool), bool confirmOverwrite, bool restoreOnFailure);
  void RevertSaveFile();
  void SaveFailed();
  const char* GetProfileFileName();
  int GetCurrentSlot() const { return mCurrentSlot; }
  const ProfileData* GetSlot(int slot) const;
  // The 9960-byte save body.
  ProfileData* GetSlots() { return mSlots; }

  // Queries on the working copy.
  int GetTotalStickerCount(bool withAbilities) const;
  int GetMaxGameStickers() const { return 24; }
  int GetTotalAvailableAbilities() const { return Enums::NUM_ABILITY_TYPES; }
  int GetTotalPurchasedAbilities() const { return GetTotalAbilityCount(); }
  int GetTotalAbilityCount() const;
  bool HasAbility(int type) const;
  int GetGameAbilities(int minigameType, int* owned, int* cost, int* sticker) const;
  int GetTotalDaresComplete() const;
  static int GetTotalNumberDares();
  bool GetPlayerReadyForGauntlet() const;
  int GetTotalMarbleCount() const { return mWorking->mMarbles; }
  int GetTotalHiddenMarbles() const { return static_cast<int>(mWorking->mNumHiddenMarbles.get()); }
  int GetTotalHiddenMarblesCollected() const;
  ProfileStickerPage* GetStickerBookPage(int minigameType);
  bool GetAreaVisited(int area) const;
  int GetNumAreasVisited() const;
  int GetTotalNumAreas() const { return Enums::NUM_AREA_TYPES; }
  int GetNumBugHuntAreasBeat() const;
  int GetTotalNumBugHuntAreas() const { return 2; }
  int GetNumDribblingGamesBeat() const;
  int GetTotalNumDribblingGames() const { return Enums::NUM_AREA_TYPES; }
  int GetNumFreeThrowGamesBeat() const;
  int GetTotalNumFreeThrowGames() const { return ProfileData::kNumFreeThrowGames; }
  int GetNpcIndexByKey(uint64_t key) const;
  ProfileNPCRecord* GetSavedNPCState(uint64_t key);
  // The collection of the class "abilities" of a minigame type 0 to 6, else null.
  static const char* AbilityCollection(int minigameType);
  // The collection key the NPC's reference "minigame" names, 0 when absent.
  static uint64_t NpcMinigame(uint64_t npcKey);
  // The completion percentage behind the grade.
  float GetCompletion() const;
  int GetGrade() const;

  // Updates of the working copy. Out-of-range indexes are ignored.
  void AddMarbles(int n);
  void RemoveMarbles(int n);
  void MarkMarbleAsPickedUp(int area, int i);
  void SetAreaVisited(int area, bool flag);
  void SetHighScore(int minigameType, unsigned score, const char16_t* name);
  void SetFreeThrowHighScore(int i, unsigned score);
  void SetFreeThrowGameBeat(int i, bool flag);
  void SetDribblingGameBeat(int area, bool flag);
  void SetBugHuntBeatNature(bool flag) { mWorking->mBugHuntNatureBeaten = flag; }
  void SetBugHuntBeatPark(bool flag) { mWorking->mBugHuntParkBeaten = flag; }
  void SetViewedAccessibilityDialog(int type, bool flag);
  bool MarkHighFiveObtained(int npcIndex);
  void UnlockAllGames();
  void UnlockAllAbilities();
  void LockAllAbilities();
  void WinAllGamesExceptFor1();

  // Conversations, results and screens: the installed flow runs them.
  void StartInitialConversation(Character* character);
  void StartAreaIntroConversation(Character* character);
  void EndMiniGame(int result);
  void CheckForPopUpConversation();
  void CheckForGateUnlocks();
  static void ConversationEndCallback(int outcome);
  static void ConversationEndWonStickerCallback(int outcome);
  void OpenStickerBook();
  void CloseStickerBook();
  void OpenStickerBookCover();
  void CloseStickerBookCover();
  void OpenStickerBookCoverFromPage();
  void OpenStickerBookPageFromCover() {}
  void OpenReportCard();
  void CloseReportCard();
  void OpenStickerBookStore();
  void CloseStickerBookStore();
  void CloseStickerBookStorePage();
  void BoughtSticker(int minigameType, int sticker, int index);
  void ShowFinalSticker();
  // A type outside 0 to 6 has no boss game: refused with false.
  bool StartBossBattle(int minigameType);
  void QuitLastBossBattle();
  void OpenBossEndGameScreen(int minigameType);
  void CloseBossEndGameScreen();

  // The progression state between a conversation and what follows the game.
  bool IsPending() const { return mPending; }
  uint64_t GetNPCKey() const { return mNPCKey; }
  uint32_t GetResult() const { return mResult; }
  uint32_t GetMarblesToAward() const { return mMarblesToAward; }
  bool IsBossMode() const { return mBossMode; }
  int GetBossMinigame() const { return mBossMinigame; }
  uint32_t mStickerStoreRequest = 0;  // the world advances it

 private:
  friend class GameFlow;  // the game flow moves the progression state below

  CharacterProfile() = default;
  ~CharacterProfile() = default;

  // Fills a record with the values a new profile starts with; the name and
  // character id stay when keepName is set.
  static void FillNewProfile(ProfileData& record, bool keepName);

  ProfileData* mSlots = nullptr;    // the three records: the save body
  ProfileData* mWorking = nullptr;  // everything the game reads and changes
  ProfileData* mBackup = nullptr;   // a slot's previous contents during a save
  char mSummary[kSummarySize] = {};
  int mCurrentSlot = -1;
  bool mPending = false;
  bool mBookFromStore = false;
  uint64_t mNPCKey = 0;
  uint32_t mResult = RESULT_NONE;
  uint32_t mMarblesToAward = 0;
  bool mBossMode = false;
  int mBossMinigame = -1;
  bool mBoughtSticker = false;
  bool mRestoreOnFailure = false;
};
