/*
 * Feeds the screen shown before a minigame and starts the game on the play command.
 * SetupPreGameHandlers stores type, mode and info in the request handler, and DoJobLV answers from
 * them, adding the profile's abilities and the series standings. The rules text is found in two
 * steps: GetRulesKeys builds string keys from type and dare, then FEManager looks them up. Create
 * must run first, since a set-up without a set is ignored.
 */
#include "ui/frontend/handlers/PreGameHandlers.h"

#include <cstdio>

#include "core/multiplayermode.h"
#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/WorldManager.h"
#include "world/minigame.h"

PreGameHandlers* PreGameHandlers::s_pInstance = nullptr;

namespace {

enum : int32_t { kOnLoad = 0, kGetSinglePlayerInfo = 1, kGetMultiPlayerInfo = 2, kGetDareText = 3, kOnPlay = 4 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"PreGame_OnLoad", kOnLoad},
                                           {"PreGame_GetSinglePlayerInfo", kGetSinglePlayerInfo},
                                           {"PreGame_GetMultiPlayerInfo", kGetMultiPlayerInfo},
                                           {"PreGame_GetDareText", kGetDareText}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"PreGame_OnPlay", kOnPlay}};

// The game names of the string keys, by minigame type.
const char* const kMiniGameString[PreGameHandlers::kNumGameNames] = {
    "DartShootout", "RCCar", "Tetherball", "Dodgeball", "Footie", "PaperAirplanes", "WallBall"};
const char kPrefixGameRulesTitle[] = "T_GameRules_";
const char kPrefixGameRulesText[] = "T_GameRules_Body_";

// The string index of each dare, in dare order (dares 0 to 64).
constexpr int kDareStringIndex[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9,              // tetherball
    1, 4, 7, 3, 6, 9, 2, 5, 8,              // dart shootout
    3, 6, 9, 12, 1, 4, 10, 2, 5, 8, 7, 11,  // paper airplanes
    1, 6, 3, 4, 7, 2, 5, 8,                 // wallball
    1, 4, 7, 2, 5, 8, 3, 6, 9,              // dodgeball
    2, 4, 6, 1, 3, 5,                       // footie
    2, 5, 8, 11, 1, 4, 7, 10, 3, 6, 9, 12,  // RC cars
};
constexpr int kNumDares = static_cast<int>(sizeof kDareStringIndex / sizeof kDareStringIndex[0]);
// The blocks lie end to end, starting at dares 0, 9, 18, 30, 38, 47 and 53, so a dare added to one
// moves those of the blocks after it. The check stops the build if the total changes.
static_assert(kNumDares == 65);

bool MultiplayerActive() { return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive(); }

// 1 when the profile does not own the ability.
int Locked(int ability) {
  // A missing profile counts as not owning the ability, so the gesture shows as locked.
  const CharacterProfile* profile = CharacterProfile::mInstance;
  return profile != nullptr && profile->HasAbility(ability) ? 0 : 1;
}

void AddGestureLocks(int type, Qip::CmdComposer& reply) {
  int locks[9] = {};
  int count = 0;
  if (MultiplayerActive()) {
    // In multiplayer nine zeros go out whatever the minigame, so no gesture is locked by the
    // profile.
    count = 9;
  } else {
    switch (type) {
      case Enums::MINIGAME_DARTSHOOTOUT:
        // count is the number of gestures sent, and entries not set stay 0, unlocked. Here four
        // are sent and the last one depends on an ability.
        count = 4;
        locks[3] = Locked(19);
        break;
      case Enums::MINIGAME_RCCARS:
        count = 5;
        locks[4] = Locked(8);
        break;
      case Enums::MINIGAME_TETHERBALL:
        count = 6;
        locks[4] = Locked(14);
        locks[5] = Locked(13);
        break;
      case Enums::MINIGAME_DODGEBALL:
        count = 8;
        locks[5] = Locked(0);
        // Gesture 6 goes with ability 2 and gesture 7 with ability 1; the order is not the numeric
        // one.
        locks[6] = Locked(2);
        locks[7] = Locked(1);
        break;
      case Enums::MINIGAME_FOOTIE:
        count = 8;
        // Both values are 0 or 1, so the result is 1 only when neither ability is owned; having 10
        // or 12 is enough to unlock gesture 6.
        locks[6] = Locked(12) & Locked(10);
        locks[7] = Locked(11);
        break;
      case Enums::MINIGAME_PAPERAIRPLANES: count = 4; break;
      case Enums::MINIGAME_WALLBALL:
        count = 5;
        locks[3] = Locked(4);
        locks[4] = Locked(3);
        break;
      // Leaves before CreateArray, so the reply has no aiGestureIsLocked field at all.
      default: return;  // no gestures to show
    }
  }
  const unsigned slot = reply.CreateArray("aiGestureIsLocked");
  for (int i = 0; i < count; ++i) reply.AddIntToArray(slot, locks[i]);
}

}  // namespace

// --- the handler objects --------------------------------------------------------------

PreGameLVHandlers::PreGameLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
PreGameLVHandlers::~PreGameLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void PreGameLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  switch (index) {
    case kOnLoad:
      reply.SetIntByName("iMiniGameType", mMinigameType);
      reply.SetIntByName("iGameMode", mInfo.mMultiplayer);
      reply.SetIntByName("iScreenType", mInfo.mScreenType);
      // A side effect of loading the screen, apart from the reply: controller 0 gets its cursor
      // shown.
      if (Controller* c0 = Controller::Get(0)) c0->mCursorVisible = true;
      AddGestureLocks(mMinigameType, reply);
      break;
    case kGetSinglePlayerInfo: reply.SetIntByName("iIsDare", mInfo.mDareType != -1 ? 1 : 0); break;
    case kGetMultiPlayerInfo: {
      const MultiplayerMode* series = MultiplayerMode::mInstance;
      // Without a series n is 0, which also keeps the loop below from using the null pointer; the
      // three arrays are then created but stay empty.
      const int n = series != nullptr ? series->GetNumPlayers() : 0;
      reply.SetIntByName("iNumPlayers", n);
      reply.SetIntByName("iMultiPlayerMode", series != nullptr && series->IsPointSeries() ? 1 : 0);
      reply.SetIntByName("iMiniGameType", mMinigameType);
      reply.SetIntByName("iControllingPlayer", mInfo.mControllingPlayer);
      const unsigned won = reply.CreateArray("aiGamesWon");
      const unsigned score = reply.CreateArray("aiScore");
      const unsigned rank = reply.CreateArray("aiRank");
      for (int p = 0; p < n; ++p) {
        reply.AddIntToArray(won, series->GetWinTotal(p));
        reply.AddIntToArray(score, series->GetPointTotal(p));
        reply.AddIntToArray(rank, series->GetPlayerRank(p));
      }
      break;
    }
    case kGetDareText: {
      char title[PreGameHandlers::kKeySize], body[PreGameHandlers::kKeySize];
      if (!PreGameHandlers::GetRulesKeys(mMinigameType, mInfo.mDareType, title, body)) {
        PRINT_string("<< FE >> PreGame_GetDareText: minigame type %d has no rules\n", static_cast<int>(mMinigameType));
        // Empty strings are sent so that both fields exist in the reply even without a valid type.
        reply.SetStringByName("strTitle", "");
        reply.SetStringByName("iText", "");
        break;
      }
      reply.SetStringByName("strTitle", FEManager::GetLocalizedString(title));
      reply.SetStringByName("iText", FEManager::GetLocalizedString(body));
      break;
    }
    default: break;
  }
}

PreGameFSHandlers::PreGameFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
PreGameFSHandlers::~PreGameFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void PreGameFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  if (index != kOnPlay || gWorld == nullptr) return;
  if (Minigame* game = gWorld->GetActiveMinigame()) game->OnPlay();
}

// --- the set -------------------------------------------------------------------------------

PreGameHandlers::PreGameHandlers()
    : mpLV(new ("PreGameLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PreGameLVHandlers),
      mpFS(new ("PreGameFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PreGameFSHandlers) {}

PreGameHandlers::~PreGameHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void PreGameHandlers::Create() {
  if (s_pInstance == nullptr) s_pInstance = new ("PreGameHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PreGameHandlers;
}

void PreGameHandlers::Destory() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void PreGameHandlers::SetupPreGameHandlers(Enums::MinigameType type, int mode, const PreGameInfo* info) {
  if (s_pInstance == nullptr) return;
  PreGameLVHandlers& lv = *s_pInstance->mpLV;
  lv.mMinigameType = type;
  lv.mMode = mode;
  // A null info keeps the one from the previous set-up, while type and mode are replaced.
  if (info != nullptr) lv.mInfo = *info;
}

void PreGameHandlers::ClearPreGameHandlers() {
  if (s_pInstance == nullptr) return;
  // Type and mode are reset here; mInfo keeps its last contents until a set-up passes a new one.
  s_pInstance->mpLV->mMinigameType = kMinigameTypeNone;
  s_pInstance->mpLV->mMode = 0;
}

// 0 stands for no dare, as no entry in the table is 0. Dare 12 is the fourth of dart shootout and
// gives 3.
int PreGameHandlers::GetDareStringIndex(int dare) { return dare >= 0 && dare < kNumDares ? kDareStringIndex[dare] : 0; }

bool PreGameHandlers::GetRulesKeys(int type, int dare, char* title, char* body) {
  // Emptied first so that a false return leaves two valid strings. Both buffers must hold kKeySize
  // characters.
  title[0] = body[0] = '\0';
  if (type < 0 || type >= kNumGameNames) return false;
  const int i = GetDareStringIndex(dare);
  // The name comes from the type and the number from the dare, so the two must belong together.
  // Type 0 with dare 12 gives T_GameRules_DartShootout03; with dare -1 it gives
  // T_GameRules_DartShootout00.
  std::snprintf(title, kKeySize, "%s%s%.2i", kPrefixGameRulesTitle, kMiniGameString[type], i);
  std::snprintf(body, kKeySize, "%s%s%.2i", kPrefixGameRulesText, kMiniGameString[type], i);
  return true;
}
