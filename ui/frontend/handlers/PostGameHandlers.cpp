/*
 * Serves the results screen from a stored copy of the finished game's record.
 * SetupPostGameHandlers must run after Create and before the screen asks, as it fills the type and
 * record that DoJobLV reads. Replies mix that record with live data from the profile and the
 * MultiplayerMode series, either of which may be absent. Asking for the single-player result can
 * also write a new high score to the profile. Commands go the other way: DoJobFS turns menu
 * choices into OnReplay or OnDone on the active minigame.
 */
#include "ui/frontend/handlers/PostGameHandlers.h"

#include <cstring>

#include "core/multiplayermode.h"
#include "core/profile.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/WorldManager.h"
#include "world/minigame.h"

PostGameHandlers* PostGameHandlers::s_pInstance = nullptr;

namespace {

enum : int32_t {
  kOnLoad = 0,
  kGetSPInfo = 1,
  kGetStats = 2,
  kGetMPInfo = 3,
  kIsLastTourneyGame = 4,
  kIsNextGameLastTourneyGame = 5,
  kGetPointsWon = 6,
  kGetTotalPoints = 7,
  kGetTeamSetup = 8,
  kGetGamesWon = 9,
  kGetTotalGamesWon = 10,
  kOnReplay = 11,
  kOnDone = 12,
  kMultiPlayerOnSelect = 13,
  kOnButtonClick = 14,
};

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"PostGame_OnLoad", kOnLoad},
                                           {"PostGame_GetSPInfo", kGetSPInfo},
                                           {"PostGame_GetStats", kGetStats},
                                           {"PostGame_GetMPInfo", kGetMPInfo},
                                           {"PostGame_IsLastTourneyGame", kIsLastTourneyGame},
                                           {"PostGame_IsNextGameLastTourneyGame", kIsNextGameLastTourneyGame},
                                           {"PostGame_GetPointsWon", kGetPointsWon},
                                           {"PostGame_GetTotalPoints", kGetTotalPoints},
                                           {"PostGame_GetTeamSetup", kGetTeamSetup},
                                           {"PostGame_GetGamesWon", kGetGamesWon},
                                           {"PostGame_GetTotalGamesWon", kGetTotalGamesWon}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"PostGame_OnReplay", kOnReplay},
                                           {"PostGame_OnDone", kOnDone},
                                           {"MultiPlayer_PostGameOnSelect", kMultiPlayerOnSelect},
                                           {"PostGame_OnButtonClick", kOnButtonClick}};

constexpr int kMaxCharacters = PostGameInfo::kMaxCharacters;

MultiplayerMode* Series() { return MultiplayerMode::mInstance; }
// A series object can exist without being active, so code that just needs its numbers tests
// Series() for null, while the save popup depends on this test.
bool MultiplayerActive() { return Series() != nullptr && Series()->IsActive(); }

// Keeps loops over mPlacements and the rank arrays within kMaxCharacters, whatever the record
// says. The replies still send the raw mCharacterCount.
int CharacterCount(const PostGameInfo& info) {
  return info.mCharacterCount < 0 ? 0 : (info.mCharacterCount > kMaxCharacters ? kMaxCharacters : info.mCharacterCount);
}

// Element c is the place of character c; a placement naming no character
// (-1 or beyond the four) fills nothing.
void BuildRanks(const PostGameInfo& info, int (&ranks)[kMaxCharacters]) {
  // Placements 2, 0, 1 for three characters give ranks 1, 2, 0 and -1 for the fourth. If two
  // places name the same character, the later place stays.
  for (int& r : ranks) r = -1;
  for (int i = 0; i < CharacterCount(info); ++i) {
    const int c = info.mPlacements[i];
    if (c < 0 || c >= kMaxCharacters) {
      PRINT_string("<< FE >> PostGame: place %d names character %d\n", i, c);
      continue;
    }
    ranks[c] = i;
  }
}

// With a count of 0 the array is still created, but values is not read and may be null; kGetStats
// uses this for an unknown player.
void AddArray(Qip::CmdComposer& reply, const char* name, const int* values, int count) {
  const unsigned slot = reply.CreateArray(name);
  for (int i = 0; i < count; ++i) reply.AddIntToArray(slot, values[i]);
}

// The request's player when it is one of the record's players, else -1.
int RequestedPlayer(const Qip::CmdDecomposer& request, const PostGameInfo& info) {
  int32_t id = -1;
  // The id indexes mStats, so it is held below kMaxCharacters even if mPlayerCount is larger.
  if (request.GetIntByName("iPlayerId", &id) < 0 || id < 0 || id >= info.mPlayerCount || id >= kMaxCharacters) {
    PRINT_string("<< FE >> PostGame: no player %d in this game\n", static_cast<int>(id));
    return -1;
  }
  return id;
}

// Reports the better of the stored and the new score, and saves the new one when it is at least as
// good. The caller gets 0 when there is no profile data or the type is out of range, and nothing
// is written then.
void HighScore(Enums::MinigameType type, int score, int* reported) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  const ProfileData* data = profile != nullptr ? profile->GetProfile() : nullptr;
  if (data == nullptr || type < 0 || type >= Enums::NUM_MINIGAME_TYPES) {
    *reported = 0;
    return;
  }
  const int stored = static_cast<int>(data->mHighScore[type].get());
  // Strictly less: a score equal to the record is written again, under the current profile's name.
  // With 500 stored, 499 reports 500 and changes nothing, while 500 goes on to SetHighScore.
  if (score < stored) {
    *reported = stored;
    return;
  }
  char16_t name[ProfileData::kNameLength];
  const be_u16* own = profile->GetProfileName();
  // Converted one unit at a time because the profile hands out the name as be_u16, while
  // SetHighScore is given char16_t. The last unit is then forced to 0, so a name that fills the
  // whole length is still terminated.
  for (int i = 0; i < ProfileData::kNameLength; ++i) name[i] = static_cast<char16_t>(own[i].get());
  name[ProfileData::kNameLength - 1] = 0;
  profile->SetHighScore(type, static_cast<unsigned>(score), name);
  *reported = score;
  if (MultiplayerActive()) MultiPlayerHandlers::TriggerSavePopup();
}

// Paper airplanes mark a missing score with -1. Dart shootout has a score in a normal game and for
// dares 9, 10 and 11, so dare 12 gives 1. In the other games any dare gives 1.
int IsScoreNA(Enums::MinigameType type, const PostGameInfo& info) {
  switch (type) {
    case Enums::MINIGAME_PAPERAIRPLANES: return info.mScores[0] == -1 ? 1 : 0;
    case Enums::MINIGAME_DARTSHOOTOUT: {
      const int d = info.mDareType;
      return d == -1 || d == 9 || d == 10 || d == 11 ? 0 : 1;
    }
    default: return info.mDareType != -1 ? 1 : 0;
  }
}

Minigame* Active() { return gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr; }

void Replay() {
  if (Minigame* game = Active()) game->OnReplay();
}

void Done(bool toGameSelect) {
  Minigame* game = Active();
  if (game == nullptr) return;
  // Set before OnDone, so the flag is in place while the game finishes. A false argument leaves
  // the flag as it was and does not clear it.
  if (toGameSelect && Series() != nullptr) Series()->mBackToGameSelect = true;
  game->OnDone();
}

}  // namespace

// --- the handler objects --------------------------------------------------------------

PostGameLVHandlers::PostGameLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
PostGameLVHandlers::~PostGameLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void PostGameLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) {
  const PostGameInfo& info = mInfo;
  const MultiplayerMode* series = Series();
  int ranks[kMaxCharacters];
  switch (index) {
    case kOnLoad:
      reply.SetIntByName("iMiniGameType", mMinigameType);
      reply.SetIntByName("iGameMode", info.mPlayerCount > 1 ? 1 : 0);
      reply.ReleaseBuffer();
      break;
    case kGetSPInfo: {
      int high = 0;
      // HighScore may update the profile, so iHighScore already includes this game: a new best
      // shows the same number in both fields.
      HighScore(mMinigameType, info.mScores[0], &high);
      reply.SetIntByName("iScore", info.mScores[0]);
      reply.SetIntByName("iHighScore", high);
      reply.SetIntByName("iUserWon", info.mWinner == 0 ? 1 : 0);
      reply.SetIntByName("iNumPlayers", info.mPlayerCount);
      reply.SetIntByName("iNumCharactersInGame", info.mCharacterCount);
      reply.SetIntByName("iAllowReplay", info.mReplayAllowed);
      BuildRanks(info, ranks);
      AddArray(reply, "aiRank", ranks, CharacterCount(info));
      reply.SetIntByName("iIsScoreNA", IsScoreNA(mMinigameType, info));
      reply.ReleaseBuffer();
      break;
    }
    case kGetStats: {
      const int id = RequestedPlayer(request, info);
      const int count = info.mStatCount > PostGameInfo::kMaxStats ? PostGameInfo::kMaxStats : static_cast<int>(info.mStatCount);
      AddArray(reply, "aiStats", id >= 0 ? info.mStats[id] : nullptr, id >= 0 ? count : 0);
      reply.ReleaseBuffer();
      break;
    }
    case kGetMPInfo: {
      reply.SetIntByName("iMultiplayerGameType", series != nullptr && series->IsPointSeries() ? 1 : 0);
      reply.SetIntByName("iNumPlayers", info.mPlayerCount);
      reply.SetIntByName("iNumCharactersInGame", info.mCharacterCount);
      reply.SetIntByName("iIsTeamGame",
                         mMinigameType == Enums::MINIGAME_DODGEBALL || mMinigameType == Enums::MINIGAME_FOOTIE ? 1 : 0);
      reply.SetIntByName("iWinningTeam", info.mWinningTeam);
      BuildRanks(info, ranks);
      AddArray(reply, "aiRank", ranks, CharacterCount(info));
      // Continuing from the ranks: element r names the player ranked r overall.
      for (int p = 0; series != nullptr && p < CharacterCount(info); ++p) {
        // aiRank is indexed by character and holds places; aiTotalRank is indexed by overall rank
        // and holds players. If player 0 ranks 1 and player 1 ranks 0, the array starts 1, 0.
        // Elements not written here keep their aiRank value, so without a series both arrays are
        // equal.
        const int r = series->GetPlayerRank(p);
        if (r >= 0 && r < kMaxCharacters) ranks[r] = p;
      }
      AddArray(reply, "aiTotalRank", ranks, CharacterCount(info));
      reply.ReleaseBuffer();
      break;
    }
    case kIsLastTourneyGame:
      reply.SetIntByName("iIsLastTourneyGame", series != nullptr && series->GetNumRoundsLeft() == 0 ? 1 : 0);
      // Sent whether or not rounds remain, so before the end it names the player ranked first so
      // far; -1 means there is no series.
      reply.SetIntByName("iWinningPlayerId", series != nullptr ? series->GetPlayerNumByRank(0) : -1);
      break;
    case kIsNextGameLastTourneyGame:
      reply.SetIntByName("iIsNextGameLastTourneyGame", series != nullptr && series->GetNumRoundsLeft() == 1 ? 1 : 0);
      break;
    case kGetPointsWon:
    case kGetTotalPoints:
    case kGetGamesWon:
    case kGetTotalGamesWon: {
      const int id = RequestedPlayer(request, info);
      int value = 0;
      // A field name is chosen even when the player or the series is missing, so the screen still
      // gets its field, with 0. This preset serves the default branch, kGetTotalGamesWon.
      const char* name = "iTotalGamesWon";
      const bool known = id >= 0 && series != nullptr;
      switch (index) {
        case kGetPointsWon:
          name = "iPointsWon";
          if (known) value = series->GetPlayerPointsInThisMatch(id);
          break;
        case kGetTotalPoints:
          name = "iTotalPointsWon";
          if (known) value = series->GetPointTotal(id);
          break;
        case kGetGamesWon:
          name = "iGamesWon";
          if (known) value = series->WonLastGame(id) ? 1 : 0;
          break;
        default:
          if (known) value = series->GetWinTotal(id);
          break;
      }
      reply.SetIntByName(name, value);
      break;
    }
    case kGetTeamSetup:
      AddArray(reply, "aiNumPlayers", info.mTeamSlotPlayers, 4);
      AddArray(reply, "aiTeam1", info.mTeam1, 4);
      AddArray(reply, "aiTeam2", info.mTeam2, 4);
      break;
    default: break;
  }
}

PostGameFSHandlers::PostGameFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
PostGameFSHandlers::~PostGameFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void PostGameFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  int32_t value = -1;
  switch (index) {
    case kOnReplay: Replay(); break;
    case kOnDone: Done(false); break;
    case kMultiPlayerOnSelect:
      command.GetIntByName("iSelected", &value);
      if (value == 0) Done(false);
      if (value == 1) Done(true);
      if (value == 2) Replay();
      break;
    case kOnButtonClick:
      command.GetIntByName("iButton", &value);
      if (value == 0) Done(true);
      if (value == 1) Replay();
      // In a point series this button goes back to game select; otherwise it acts like button 3.
      if (value == 2) Done(Series() != nullptr && Series()->IsPointSeries());
      if (value == 3) Done(false);
      break;
    default: break;
  }
}

// --- the set -------------------------------------------------------------------------------

PostGameHandlers::PostGameHandlers()
    : mpLV(new ("PostGameLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PostGameLVHandlers),
      mpFS(new ("PostGameFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PostGameFSHandlers) {}

PostGameHandlers::~PostGameHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void PostGameHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("PostGameHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) PostGameHandlers;
}

void PostGameHandlers::Destory() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void PostGameHandlers::SetupPostGameHandlers(Enums::MinigameType type, const PostGameInfo* info) {
  // Without a set the record is dropped, so Create has to come first.
  if (s_pInstance == nullptr) return;
  s_pInstance->mpLV->mMinigameType = type;
  s_pInstance->mpLV->mInfo = info != nullptr ? *info : PostGameInfo{};
}

void PostGameHandlers::ClearPostGameHandlers() {
  if (s_pInstance == nullptr) return;
  // Overwrites the struct's raw bytes, so PostGameInfo must stay a type that allows this, with no
  // virtual functions or owning members.
  std::memset(static_cast<void*>(&s_pInstance->mpLV->mInfo), 0, sizeof(PostGameInfo));
}
