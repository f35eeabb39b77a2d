/*
 * Turns conversations, minigame results and screen requests into changes of the profile, the
 * world, the front end, the sound and controller 0. StartInitialConversation picks what an NPC
 * says and notes the NPC's key; EndMiniGame finds that NPC again, records the progress and leaves
 * a pending result; CheckForPopUpConversation spends the result on a follow-up conversation and
 * the marbles. On a first win the sticker book comes in between, and closing it leads on through
 * CheckForGateUnlocks. Boss games bypass the NPC and return to their own selection screen. What
 * must last between these calls lies in CharacterProfile, so their order matters.
 */
#include "core/gameflow.h"

#include "audio/game/Audio.h"
#include "core/GameState.h"
#include "core/db.h"
#include "core/profile.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "platform/requirements/TRC.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "world/BriskoWorld.h"
#include "world/World.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/conversation/conversationmanager.h"

namespace {

using Key = bkIDatabase::Key;

// Conversation branches (ConversationBranchType).
enum : int {
  // These numbers go straight to Character::StartConversation. With 0, 1 or 2 dares done,
  // BRANCH_NEXT_DARE + dares gives 3, 4 or 5; a fourth dare would run into BRANCH_ALL_DARES.
  BRANCH_LOCKED = 0,
  BRANCH_FIRST_MEETING = 1,
  BRANCH_NOT_BEATEN = 2,
  BRANCH_NEXT_DARE = 3,  // + dares done
  BRANCH_ALL_DARES = 6,
  BRANCH_SPECIAL_FIRST = 15,
};
// The branch each result code opens (6 picks one at random).
constexpr int kResultBranch[8] = {0, 7, 8, 9, 10, 11, 0, 14};

// Indexed by minigame type, so the order must follow Enums::MinigameType: entry 4 is footie. Types
// 7 and 8 have no entry, hence the kNumBossGames checks before use.
constexpr const char* kStickerKingCollections[CharacterProfile::kNumBossGames] = {
    "mg_dartshootout_stickerking", "mg_rccars_stickerking",         "mg_tetherball_stickerking",
    "mg_dodgeball_stickerking",    "mg_footie_stickerking",         "mg_paperairplanes_stickerking",
    "mg_wallball_stickerking"};

// Front-end sound of the cover and the report card.
constexpr int kSFXOpenBook = 12;

// Guards the per-minigame arrays of the record; kMinigameTypeNone, 10, is refused.
bool ValidType(int t) { return t >= 0 && t < Enums::NUM_MINIGAME_TYPES; }

CharacterManager* CurrentCharacters() {
  if (gWorld == nullptr || gWorld->mCurrentWorld == nullptr) return nullptr;
  return gWorld->mCurrentWorld->mCharacterManager;
}

// Searches the current world only, so an NPC key kept from earlier can yield null and callers must
// test for it.
Character* FindCharacter(uint64_t key) {
  CharacterManager* cm = CurrentCharacters();
  return cm ? cm->GetCharacterByDatabaseKey(key) : nullptr;
}

BriskoWorld* Walkable() { return gWorld ? gWorld->mBriskoWorld : nullptr; }

}  // namespace

GameFlow& GameFlow::Get() {
  static GameFlow flow;
  return flow;
}

void GameFlow::StartInitialConversation(CharacterProfile& p, Character* character) {
  if (character == nullptr) return;
  int branch = BRANCH_LOCKED;
  if (character->mState.mStickerKid) {
    // One flag serves every sticker kid: the first one met gives branch 15, and later talks with
    // any of them draw a random branch.
    if (!p.mWorking->mSpecialNPCMet) {
      p.mWorking->mSpecialNPCMet = 1;
      branch = BRANCH_SPECIAL_FIRST;
    } else {
      branch = hmRandRange(1, 6);
    }
  } else {
    const int type = character->mState.mMinigameId;
    // A type outside the table counts as unlock level 0, which leaves only NPCs of difficulty 0
    // open.
    const int unlock = ValidType(type) ? static_cast<int>(p.mWorking->mUnlockLevel[type].get()) : 0;
    // An NPC is open when its difficulty does not exceed the unlock level. Difficulty 4 opens one
    // step early: at unlock level 3 the test 4 <= 3 fails, but 3 > 2 lets it through.
    const int level = character->mState.mMinigameDifficulty;
    const int index = p.GetNpcIndexByKey(character->mState.mDatabaseKey);
    // Without a record the NPC's progress cannot be kept, so it offers nothing.
    if (index >= 0 && (level <= unlock || (level == 4 && unlock > 2))) {
      ProfileNPCRecord& npc = p.mWorking->mNPCs[index];
      const int dares = static_cast<int>(npc.mDaresDone.get());
      // The tests follow the NPC's progress: met, beaten, then dares. Marking the NPC as met here
      // makes the next talk go on to BRANCH_NOT_BEATEN. With mDareCount 2, one dare done gives
      // branch 4 and two give BRANCH_ALL_DARES.
      if (!npc.mMet) {
        npc.mMet = 1;
        branch = BRANCH_FIRST_MEETING;
      } else if (!npc.mWon) {
        branch = BRANCH_NOT_BEATEN;
      } else if (dares >= character->mState.mDareCount || dares >= ProfileData::kMaxDares) {
        branch = BRANCH_ALL_DARES;
      } else {
        branch = BRANCH_NEXT_DARE + dares;
      }
    }
  }
  ConversationManager::Get()->SetConversationEndCallback(&CharacterProfile::ConversationEndCallback);
  character->StartConversation(branch);
  // EndMiniGame and CheckForPopUpConversation find the NPC by this key, so it must outlive the
  // conversation.
  p.mNPCKey = character->mState.mDatabaseKey;
}

// Uses branch 0 whatever the NPC's progress and leaves the record's met flag alone, so a later
// StartInitialConversation can still be the first meeting.
void GameFlow::StartAreaIntroConversation(CharacterProfile& p, Character* character) {
  if (character == nullptr) return;
  ConversationManager::Get()->SetConversationEndCallback(&CharacterProfile::ConversationEndCallback);
  character->StartConversation(BRANCH_LOCKED);
  p.mNPCKey = character->mState.mDatabaseKey;
}

// A result of 1 is a win. Anything else records no progress and leaves RESULT_NONE, for which no
// follow-up conversation starts.
void GameFlow::EndMiniGame(CharacterProfile& p, int result) {
  p.mPending = true;
  // A boss game has no NPC to answer, so the pending mark is taken back at once. Passing -1 after
  // a loss reopens the selection screen without marking a game as beaten.
  if (p.mBossMode) {
    p.mPending = false;
    OpenBossEndGameScreen(p, result == 1 ? p.mBossMinigame : -1);
    return;
  }
  if (p.mNPCKey == 0) return;
  // Cleared first so that a loss or a missing NPC cannot reuse the previous game's result or
  // marbles.
  p.mResult = CharacterProfile::RESULT_NONE;
  p.mMarblesToAward = 0;

  const int index = p.GetNpcIndexByKey(p.mNPCKey);
  Character* character = FindCharacter(p.mNPCKey);
  if (index < 0 || character == nullptr) {
    PRINT_string("CharacterProfile: the minigame's NPC has no %s; nothing is recorded\n",
                 index < 0 ? "record" : "character");
  } else if (result == 1) {
    // These defaults stand when the minigame's collection is missing: the win is still recorded,
    // with no marbles and the character's own minigame id.
    int stickers[3] = {0, 0, 0};
    int marblesWon = 0;
    int marblesDares[3] = {0, 0, 0};
    int minigameId = character->mState.mMinigameId;
    if (bkDBCollection* mg = bkIDatabase::GetCollection("minigames", CharacterProfile::NpcMinigame(p.mNPCKey))) {
      stickers[0] = mg->GetInt32FromArray("Sticker1", 0);
      stickers[1] = mg->GetInt32FromArray("Sticker2", 0);
      stickers[2] = mg->GetInt32FromArray("Sticker3", 0);
      marblesWon = mg->GetInt32FromArray("marbles_won_game", 0);
      for (int i = 0; i < 3; ++i) marblesDares[i] = mg->GetInt32FromArray("marbles_won_dares", i);
      minigameId = mg->GetInt32FromArray("minigame_id", 0);
      bkIDatabase::DestroyCollection(mg);
    }
    ProfileNPCRecord& npc = p.mWorking->mNPCs[index];
    // The count before this win; it serves below as the zero-based index of the dare just won.
    const int dares = static_cast<int>(npc.mDaresDone.get());
    if (!npc.mWon) {
      if (StickerBookHandlers* book = StickerBookHandlers::GetInstance())
        book->WonSticker(minigameId, stickers[0], stickers[1], stickers[2]);
      else
        PRINT_string("CharacterProfile: no sticker book to show the won stickers\n");
      // The marbles are only noted here. CheckForPopUpConversation hands them over once the
      // sticker book is closed, which is why this branch does not call it.
      p.mMarblesToAward = static_cast<uint32_t>(marblesWon);
      npc.mWon = 1;
      p.mResult = CharacterProfile::RESULT_FIRST_WIN;
      const int type = character->mState.mMinigameId;
      if (ValidType(type)) {
        // Beating difficulty 1 raises the type's unlock level to 2, capped at kMaxUnlockLevel. The
        // comparison below keeps a win over an easier NPC from lowering a level already reached.
        int raised = character->mState.mMinigameDifficulty + 1;
        if (raised > ProfileData::kMaxUnlockLevel) raised = ProfileData::kMaxUnlockLevel;
        if (static_cast<int>(p.mWorking->mUnlockLevel[type].get()) < raised) p.mWorking->mUnlockLevel[type] = raised;
      }
      OpenStickerBook(p);
    } else if (dares >= character->mState.mDareCount || dares >= ProfileData::kMaxDares) {
      p.mResult = CharacterProfile::RESULT_ALL_DARES_DONE;
      CheckForPopUpConversation(p);
    } else {
      // With one dare done before, this stores 2, reports RESULT_DARE1 + 1 and takes the second
      // entry of marblesDares.
      npc.mDaresDone = dares + 1;
      p.mResult = CharacterProfile::RESULT_DARE1 + dares;
      p.mMarblesToAward = static_cast<uint32_t>(marblesDares[dares]);
      CheckForPopUpConversation(p);
    }
  }

  // All characters are refreshed, not just the beaten one, because a raised unlock level counts
  // for every NPC of that minigame type.
  if (CharacterManager* cm = CurrentCharacters())
    for (int i = 0; i < cm->GetNumCharacters(); ++i)
      if (Character* c = cm->GetCharacter(i)) c->UpdateNpcIndicatorState();
}

void GameFlow::CheckForPopUpConversation(CharacterProfile& p) {
  if (!p.mPending) return;
  // Cleared before anything starts, so a result is spent once however many closing screens ask for
  // it.
  p.mPending = false;
  if (p.mNPCKey == 0) return;
  const uint32_t code = p.mResult;
  // The upper bound is the size of kResultBranch. RESULT_NONE skips the conversation but still
  // reaches the clearing of key and marbles at the end.
  if (code != CharacterProfile::RESULT_NONE && code < 8) {
    const int branch = code == CharacterProfile::RESULT_RANDOM ? hmRandRange(7, 10) : kResultBranch[code];
    // Only a first win or a dare pays marbles or can lead to the gauntlet; this relies on those
    // result codes being consecutive.
    const bool reward = code >= CharacterProfile::RESULT_FIRST_WIN && code <= CharacterProfile::RESULT_DARE3;
    if (reward && gWorld) gWorld->AddMarblesEvent(2, static_cast<int>(p.mMarblesToAward));
    // Replaces the end callback before the conversation starts, so that its end leads to the
    // won-sticker popup.
    if (code == CharacterProfile::RESULT_FIRST_WIN)
      ConversationManager::Get()->SetConversationEndCallback(&CharacterProfile::ConversationEndWonStickerCallback);
    if (code == CharacterProfile::RESULT_ALL_BOSSES_BEATEN) {
      p.mBossMode = false;
      p.mWorking->mEndgameReached = 1;
    }
    if (Character* c = FindCharacter(p.mNPCKey)) c->StartConversation(branch);
    BriskoWorld* world = Walkable();
    // mEndgameReached keeps the gauntlet from being started again by wins after the endgame.
    if (reward && world && p.GetPlayerReadyForGauntlet() && !p.mWorking->mEndgameReached)
      world->StartGauntletModeAfterConversation();
    if (code == CharacterProfile::RESULT_ALL_BOSSES_BEATEN && world) world->StartEndgameNISAfterConversation();
  }
  // The key goes last because FindCharacter above needs it.
  p.mNPCKey = 0;
  p.mMarblesToAward = 0;
}

// A newly unlocked gate takes precedence: the function returns with mPending still set, so the
// conversation waits for a later check.
void GameFlow::CheckForGateUnlocks(CharacterProfile& p) {
  BriskoWorld* world = Walkable();
  if (world && world->CheckForNewGateUnlocks()) return;
  CheckForPopUpConversation(p);
}

void GameFlow::ConversationEnded(CharacterProfile& p, int outcome) {
  // Outcome 6 only leaves a request for the sticker store, while 7 enters boss mode at once. The
  // beaten games are cleared before the screen opens, since OpenBossEndGameScreen turns front-end
  // input off when all of them are marked.
  if (outcome == 6) {
    p.mStickerStoreRequest = 1;
  } else if (outcome == 7) {
    p.mBossMode = true;
    BossEndGameHandlers::ClearAllBeatenGames();
    OpenBossEndGameScreen(p, -1);
  }
}

void GameFlow::ConversationEndedWonSticker(CharacterProfile&, int) {
  // Popup 9 has no enumerator, hence the cast; it lies below NUM_ACCESSIBILITY_POPUP_TYPES.
  AccessibilityManager::EvaluatePopup(static_cast<Enums::AccessibilityPopupType>(9), 25);
}

// --- pause screens ----------------------------------------------------------

namespace {

// Pausing and resuming the world, audio and controller 0 around a screen.
void PauseWorld() {
  if (gWorld && gWorld->mCurrentWorld) gWorld->mCurrentWorld->mPaused = 1;
  if (FEManager* fe = FEManager::GetInstance()) {
    fe->mKeepUIDrawn = true;
    fe->mKeepUIUpdated = true;
  }
}

void ResumeWorld() {
  if (gWorld && gWorld->mCurrentWorld) gWorld->mCurrentWorld->mPaused = 0;
}

// Each call is to be matched by one LeaveScreenControls, which pops the controller's state.
void EnterScreenControls() {
  if (Controller* c = Controller::Get(0)) c->SetCurrentControllerState(STATE_FE);
}

void LeaveScreenControls() {
  if (Controller* c = Controller::Get(0)) c->PopState();
}

void OpenScreen(const char* name) {
  if (FEManager* fe = FEManager::GetInstance()) fe->OpenVizoScreen(name);
}
void CloseScreen() {
  if (FEManager* fe = FEManager::GetInstance()) fe->CloseVizoScreen();
}
void ReplaceScreen(const char* name) {
  if (FEManager* fe = FEManager::GetInstance()) fe->ReplaceVizoScreen(name);
}
}  // namespace

void GameFlow::OpenStickerBook(CharacterProfile&) {
  // The world may already be paused when the book opens, and is then left as it is.
  if (!(gWorld && gWorld->mCurrentWorld && gWorld->mCurrentWorld->mPaused)) PauseWorld();
  EnterScreenControls();
  OpenScreen("StickerBookGame");
}

void GameFlow::CloseStickerBook(CharacterProfile& p) {
  // A book reached by a purchase goes back to the store page. World and controls stay as they are,
  // because the store is still open.
  if (p.mBookFromStore) {
    ReplaceScreen("StickerStoreGame");
    p.mBookFromStore = false;
    return;
  }
  LeaveScreenControls();
  Audio::Instance()->UnPause();
  CloseScreen();
  ResumeWorld();
  GameState::StartPauseDelay();
  // Comes after the world is resumed, as it may start a conversation there; this is where a first
  // win's pending result is spent.
  CheckForGateUnlocks(p);
}

void GameFlow::OpenStickerBookCover(CharacterProfile&) {
  PauseWorld();
  Audio::Instance()->PlaySFX(AUDIOKRENTFEHUDSFX(kSFXOpenBook), 0, 100);
  Audio::Instance()->Pause(Audio::PAUSE_KEEP_MUSIC);
  EnterScreenControls();
  OpenScreen("StickerBookCover");
  if (FEManager* fe = FEManager::GetInstance()) fe->WaitForWorldHud();
}

void GameFlow::OpenReportCard(CharacterProfile&) {
  PauseWorld();
  Audio::Instance()->PlaySFX(AUDIOKRENTFEHUDSFX(kSFXOpenBook), 0, 100);
  Audio::Instance()->Pause(Audio::PAUSE_KEEP_MUSIC);
  EnterScreenControls();
  OpenScreen("ReportCard");
  if (FEManager* fe = FEManager::GetInstance()) fe->WaitForWorldHud();
}

void GameFlow::CloseReportCard(CharacterProfile&) {
  ResumeWorld();
  Audio::Instance()->UnPause();
  CloseScreen();
  LeaveScreenControls();
  GameState::StartPauseDelay();
}

// Undoes the pause, the sound and the controls, but unlike CloseReportCard does not call
// CloseScreen.
void GameFlow::CloseStickerBookCover(CharacterProfile&) {
  ResumeWorld();
  Audio::Instance()->UnPause();
  LeaveScreenControls();
  GameState::StartPauseDelay();
}

// Makes the same check as CloseStickerBook but swaps the screen instead of resuming, so the cover
// takes over the controls entered for the book.
void GameFlow::OpenStickerBookCoverFromPage(CharacterProfile& p) {
  CheckForGateUnlocks(p);
  ReplaceScreen("StickerBookCover");
}

void GameFlow::OpenStickerBookStore(CharacterProfile&) {
  PauseWorld();
  Audio::Instance()->Pause(Audio::PAUSE_KEEP_MUSIC);
  EnterScreenControls();
  OpenScreen("StickerStoreCover");
}

void GameFlow::CloseStickerBookStore(CharacterProfile& p) {
  CloseStickerBookStorePage(p);
  GameState::StartPauseDelay();
}

// The shared part of leaving the store; CloseStickerBookStore adds the pause delay. The popup is
// evaluated once after a purchase, as the flag is cleared first.
void GameFlow::CloseStickerBookStorePage(CharacterProfile& p) {
  ResumeWorld();
  Audio::Instance()->UnPause();
  LeaveScreenControls();
  if (p.mBoughtSticker) {
    p.mBoughtSticker = false;
    AccessibilityManager::EvaluatePopup(Enums::ACCESSIBILITY_STICKER_BOOK_STORE, 45);
  }
}

void GameFlow::BoughtSticker(CharacterProfile& p, int minigameType, int sticker, int index) {
  if (minigameType < 0 || minigameType >= CharacterProfile::kNumBossGames) return;
  bkDBCollection* c = bkIDatabase::GetCollection("abilities", CharacterProfile::AbilityCollection(minigameType));
  if (c == nullptr) return;
  Structs::BK_Ability a;
  const bool found = c->GetBK_AbilityFromArray("ability", index, a);
  // Released before the result is tested, so both paths free the handle. The record was copied out
  // and stays valid.
  bkIDatabase::DestroyCollection(c);
  if (!found) {
    PRINT_string("CharacterProfile: minigame %d has no ability %d to buy\n", minigameType, index);
    return;
  }
  const int cost = static_cast<int>(a.mMarbleCost.get());
  p.RemoveMarbles(cost);
  // index counts within this minigame's own list, whereas mAbilityIndex is the place in the
  // profile's table of all abilities. It comes from data, so it is checked before it is used as an
  // index.
  const uint32_t ability = a.mAbilityIndex;
  if (ability < static_cast<uint32_t>(Enums::NUM_ABILITY_TYPES)) p.mWorking->mAbilities[ability] = 1;
  // Sends CloseStickerBook back to the store. Clearing mPending keeps an older minigame result
  // from starting a conversation when the book is left for its cover.
  p.mBookFromStore = true;
  p.mPending = false;
  if (StickerBookHandlers* book = StickerBookHandlers::GetInstance())
    book->GotNewSticker(minigameType, sticker, cost);
  else
    PRINT_string("CharacterProfile: no sticker book to show the bought sticker\n");
  if (FEManager* fe = FEManager::GetInstance()) fe->CloseVizoOverlay();
  ReplaceScreen("StickerBookGame");
  p.mBoughtSticker = true;
}

void GameFlow::ShowFinalSticker(CharacterProfile& p) {
  // The book is told which sticker to show before its screen opens, as in BoughtSticker and
  // EndMiniGame.
  if (StickerBookHandlers* book = StickerBookHandlers::GetInstance())
    book->GotFinalSticker();
  else
    PRINT_string("CharacterProfile: no sticker book to show the final sticker\n");
  OpenStickerBook(p);
}

// --- boss games ---------------------------------------------------------------

bool GameFlow::StartBossBattle(CharacterProfile& p, int minigameType) {
  if (minigameType < 0 || minigameType >= CharacterProfile::kNumBossGames) {
    PRINT_string("CharacterProfile: minigame type %d has no sticker-king game\n", minigameType);
    return false;
  }
  const Key key = bkIDatabase::GetKey(kStickerKingCollections[minigameType]);
  // EndMiniGame reads this to mark the right game as beaten after a win.
  p.mBossMinigame = minigameType;
  if (FEManager* fe = FEManager::GetInstance()) fe->ClearScreenStack();
  CloseBossEndGameScreen(p);
  if (gWorld) gWorld->StartMinigame(key, Enums::DARE_NONE);
  // True means the type has a boss game; it is returned even when there is no world to start it
  // in.
  return true;
}

void GameFlow::OpenBossEndGameScreen(CharacterProfile&, int minigameType) {
  PauseWorld();
  Audio::Instance()->Pause(Audio::PAUSE_KEEP_MUSIC);
  EnterScreenControls();
  BossEndGameHandlers::SetLastBeatenGame(minigameType);
  if (minigameType >= 0 && minigameType < CharacterProfile::kNumBossGames)
    BossEndGameHandlers::SetBeatenGame(minigameType, true);
  OpenScreen("BossGameSelect");
  // With every game beaten there is nothing left to choose, so input is turned off;
  // CloseBossEndGameScreen turns it on again.
  if (BossEndGameHandlers::GetAreAllGamesBeaten())
    if (Controller* c = Controller::Get(0)) c->EnableFrontEndInput(false);
}

void GameFlow::CloseBossEndGameScreen(CharacterProfile&) {
  ResumeWorld();
  Audio::Instance()->UnPause();
  if (Controller* c = Controller::Get(0)) c->EnableFrontEndInput(true);
  LeaveScreenControls();
  CloseScreen();
}

void GameFlow::QuitLastBossBattle(CharacterProfile& p) {
  // Boss mode ends even if games remain unbeaten; only a full set goes on to the ending.
  p.mBossMode = false;
  p.mBossMinigame = -1;
  CloseBossEndGameScreen(p);
  if (BossEndGameHandlers::GetAreAllGamesBeaten()) {
    // Result and pending mark must both be set before the call, which returns at once without the
    // mark. It also needs mNPCKey still set from the conversation that led here.
    p.mResult = CharacterProfile::RESULT_ALL_BOSSES_BEATEN;
    p.mPending = true;
    CheckForPopUpConversation(p);
  }
}

// --- saving -------------------------------------------------------------------

void GameFlow::Save(const char* summary, char* body, void (*onDone)(bool), bool confirmOverwrite) {
  TRC::DoSave(0, summary, body, onDone, confirmOverwrite);
}

void GameFlow::ShowDamagedProfileMessage(int slot) { TRC::ShowDamagedProfileMessage(slot); }

const Locale* GameFlow::Strings() {
  // The result is null while there is no front end, so callers must be ready for that.
  const FEManager* fe = FEManager::GetInstance();
  return fe ? fe->mStringTable : nullptr;
}
