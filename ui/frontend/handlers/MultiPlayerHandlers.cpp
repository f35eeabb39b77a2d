/*
 * Carries the multiplayer set-up from the player count to the launched minigame. Commands from the
 * screens arrive in DoJobFS and store the players, kids, minigame and rules in file-level
 * variables, while DoJobLV answers a loading screen from those same variables. BuildAndLaunch
 * turns them into a team line-up, fills the open places with computer kids and hands the result to
 * MultiplayerMode. The minigame must be chosen before its rules, and the rules before a launch.
 * The flow state held by FEManager decides what the shared back and next commands do.
 */
#include "ui/frontend/handlers/MultiPlayerHandlers.h"

#include <cstdio>
#include <cstring>

#include "core/db.h"
#include "core/minigameid.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "core/requirementchecks.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/FERequirements.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/handlers/RootCall.h"

MultiPlayerHandlers* MultiPlayerHandlers::s_pInstance = nullptr;

namespace {

// The front end's flow states this set reads and sets.
constexpr int kFlowLeave = -1;
constexpr int kFlowReturnToSelectKid = 4;
constexpr int kFlowSelectKid = 5;
constexpr int kFlowKidSelected = 9;
constexpr int kFlowKeyboard = 10;
constexpr int kFlowMainMenu = 13;
constexpr int kFlowNumPlayers = 15;
constexpr int kFlowKidSelect = 16;
constexpr int kFlowKidsSelected = 17;

// Entries in both arrays of the game selection reply, indexed by minigame type.
constexpr int kNumHideEntries = 9;
constexpr int kGameStateFE2MP = 3;  // into the multiplayer game
constexpr int kComputer = Teams::CONTROL_AI;

enum : int32_t {
  kSetNumberPlayers = 0,
  kNumPlayersBack = 1,
  kSetPlayerAvatars = 2,
  kPlayerSetupExit = 3,
  kPlayerSetupOnNext = 4,
  kSetGameStyle = 5,
  kSetNumRounds = 6,
  kRoundSelectOnBack = 7,
  kSetMinigame = 8,
  kSetRulesType = 9,
  kSetGameRules = 10,
  kSetTeams = 11,
  kQuickPlaySaveScores = 12,
};
enum : int32_t {
  kHowManyPlayersOnLoad = 0,
  kSetUpOnLoad = 1,
  kSelectGameOnLoad = 2,
  kGameRulesOnLoad = 3,
  kGetGameRule = 4,
  kTeamSelectOnLoad = 5,
};

// The numbers paired with the names are the ones DoJobFS switches on, so a new command needs an
// entry here and a case there.
constexpr HandlerVerbs::Verb kFSVerbs[] = {
    {"MultiPlayer_SetNumberPlayers", kSetNumberPlayers}, {"MultiPlayer_NumPlayersBack", kNumPlayersBack},
    {"MultiPlayer_SetPlayerAvatars", kSetPlayerAvatars}, {"PlayerSetup_Exit", kPlayerSetupExit},
    {"PlayerSetup_OnNext", kPlayerSetupOnNext},          {"MultiPlayer_SetGameStyle", kSetGameStyle},
    {"MultiPlayer_SetNumRounds", kSetNumRounds},         {"RoundSelect_OnBack", kRoundSelectOnBack},
    {"MultiPlayer_SetMinigame", kSetMinigame},           {"MultiPlayer_SetRulesType", kSetRulesType},
    {"MultiPlayer_SetGameRules", kSetGameRules},         {"MultiPlayer_SetTeams", kSetTeams},
    {"QuickPlay_SaveScores", kQuickPlaySaveScores}};
constexpr HandlerVerbs::Verb kLVVerbs[] = {
    {"MultiPlayer_HowManyPlayersOnLoad", kHowManyPlayersOnLoad}, {"MultiPlayer_SetUpOnLoad", kSetUpOnLoad},
    {"MultiPlayer_SelectGameOnLoad", kSelectGameOnLoad},         {"MultiPlayer_GameRulesOnLoad", kGameRulesOnLoad},
    {"MultiPlayer_GetGameRule", kGetGameRule},                   {"MultiPlayer_TeamSelectOnLoad", kTeamSelectOnLoad}};

// This and the variables below live outside the handler set, so the choices made survive Destroy
// and a later Create.
Teams sMultiPlayerTeamInfo;
int sPlayerAvatarIds[MultiPlayerHandlers::kMaxPlayers] = {};
// Filled when the rules type is set; the rule options and the custom rules both start from these
// values.
int sDefaultRules[MultiPlayerHandlers::kNumRules] = {};
int sMinigameType = -1;
// Raised when a player count is accepted and lowered by RegisterMultiplayerControllers, so that
// one choice leads to one round of registration.
bool sControllersNeedRegistering = false;
bool sGotHighScore = false;

bool IsTeamMinigame() { return sMinigameType == Enums::MINIGAME_DODGEBALL || sMinigameType == Enums::MINIGAME_FOOTIE; }

MultiplayerMode* Mode() { return MultiplayerMode::mInstance; }

void SetFlow(int state) {
  if (FEManager* fe = FEManager::GetInstance()) fe->SetFEGameState(state);
}
int GetFlow() {
  const FEManager* fe = FEManager::GetInstance();
  // Without a manager the answer matches none of the states the callers test for, so they take
  // their default branch.
  return fe != nullptr ? fe->GetFEGameState() : kFlowLeave;
}

// The character list, checked: null (with a line) when it is missing, empty
// or longer than the marks it is tracked with.
bkDBCollection* OpenCharacterList(int* count) {
  // On success the caller owns the collection and must destroy it; the refusal below destroys it
  // here. The upper limit matters because BuildAndLaunch marks used kids in an array of
  // kMaxCharacters entries.
  bkDBCollection* list = bkIDatabase::GetCollection("character_select", "character");
  if (list == nullptr) {
    PRINT_string("<< FE >> MultiPlayer: no character list\n");
    return nullptr;
  }
  *count = list->GetArrayCount("characterlist");
  if (*count <= 0 || *count > MultiPlayerHandlers::kMaxCharacters) {
    PRINT_string("<< FE >> MultiPlayer: the character list holds %d kids, 1 to %d are allowed\n", *count,
                 MultiPlayerHandlers::kMaxCharacters);
    bkIDatabase::DestroyCollection(list);
    return nullptr;
  }
  return list;
}

uint64_t KidKey(const bkDBCollection* list, int i) {
  const char* name = list->GetArrayString("characterlist", i);
  // A missing name gives key 0, the same value BuildAndLaunch puts in a slot that has no kid yet.
  return name != nullptr ? bkIDatabase::GetKey(name) : 0;
}

// Every player's kid inside the list; a line names the first that is not.
bool AvatarsInList(int count) {
  // Has to pass before BuildAndLaunch uses these ids as indexes into its marks. SetPlayerAvatarsId
  // stores them unchecked.
  for (int p = 0; p < MultiPlayerHandlers::GetNumPlayers(); ++p) {
    if (sPlayerAvatarIds[p] < 0 || sPlayerAvatarIds[p] >= count) {
      PRINT_string("<< FE >> MultiPlayer: player %d's kid %d is not in the character list\n", p, sPlayerAvatarIds[p]);
      return false;
    }
  }
  return true;
}

void FillComputerSlots(const bkDBCollection* list, int count, bool* used) {
  for (int m = 0; m < Teams::kNumMembers; ++m) {
    TeamMember& slot = sMultiPlayerTeamInfo.mMembers[m];
    if (slot.mControl != kComputer) continue;
    // A random kid is tried first; if it is taken, the first unused one from the start of the list
    // replaces it. With five kids of which 0, 1 and 3 are used, a draw of 3 becomes 2, while a
    // draw of 4 stands.
    int pick = hmRandRange(0, count - 1);
    if (used[pick]) {
      // Stays the choice when all kids are used: from then on the last kid of the list may appear
      // more than once.
      pick = count - 1;
      for (int i = 0; i < count; ++i) {
        if (!used[i]) {
          pick = i;
          break;
        }
      }
    }
    used[pick] = true;
    slot.mKey = KidKey(list, pick);
  }
}

void Launch() {
  SetFlow(kFlowLeave);
  FEManager::SetNewGameState(kGameStateFE2MP);
  if (MultiplayerMode* mode = Mode()) {
    // The type indexes the code table unchecked; BuildAndLaunch has already refused a value
    // outside it.
    const MGID id(kMinigameCodes[sMinigameType]);
    mode->SetupMultiplayerGame(&id, &sMultiPlayerTeamInfo);
  }
}

// Builds the assignment: team[p] and slot[p] place player p, or slot -1 for
// the first free slot of its team. Refused (with a line) when the list or a
// kid is not usable.
void BuildAndLaunch(const int* team, const int* fixedSlot) {
  if (sMinigameType < 0 || sMinigameType >= MultiPlayerHandlers::kNumMinigames) {
    PRINT_string("<< FE >> MultiPlayer: no minigame chosen, nothing to launch\n");
    return;
  }
  int count = 0;
  bkDBCollection* list = OpenCharacterList(&count);
  if (list == nullptr) return;
  if (!AvatarsInList(count)) {
    bkIDatabase::DestroyCollection(list);
    return;
  }
  // All places go back to the computer first. Humans left from an earlier match would otherwise
  // keep theirs, and the search for a free slot below recognises one by its computer control.
  for (TeamMember& m : sMultiPlayerTeamInfo.mMembers) {
    m.mControl = kComputer;
    m.mKey = 0;
    m.mBoss = false;
  }
  bool used[MultiPlayerHandlers::kMaxCharacters] = {};
  for (int p = 0; p < MultiPlayerHandlers::GetNumPlayers(); ++p) {
    // Marks the kid as taken so that no computer player gets it while others remain. Two players
    // may share a kid; the mark is then simply set twice.
    used[sPlayerAvatarIds[p]] = true;
    int slot = fixedSlot[p];
    if (slot < 0) {
      // Players are placed in order, so with teams 0, 1, 0 and no fixed slots the third player
      // finds slot 0 of team 0 taken and gets slot 1.
      for (slot = 0; slot < Teams::kTeamSize; ++slot)
        if (sMultiPlayerTeamInfo.Member(team[p], slot).mControl == kComputer) break;
    }
    TeamMember& m = sMultiPlayerTeamInfo.Member(team[p], slot);
    m.mKey = KidKey(list, sPlayerAvatarIds[p]);
    // Relies on the human control values being consecutive from CONTROL_HUMAN1. It also takes the
    // slot out of the free ones for the next player.
    m.mControl = Teams::CONTROL_HUMAN1 + p;
  }
  // Must follow the loop above: only now are all the players' kids marked, and each slot still
  // under computer control is really open.
  FillComputerSlots(list, count, used);
  bkIDatabase::DestroyCollection(list);
  Launch();
}

void LaunchCheck() {
  // With two or more players, dodgeball and footie do not start here; their launch comes from
  // MultiPlayer_SetTeams once the sides are known.
  if (MultiPlayerHandlers::GetNumPlayers() == 1 || !IsTeamMinigame()) MultiPlayerFSHandlers::LaunchNonTeamMiniGame();
}

void SaveDoneCallBack(bool ok) {
  // A failed save leaves the current screens as they are.
  if (!ok) return;
  if (FEManager* fe = FEManager::GetInstance()) {
    fe->ClearScreenStack();
    fe->ReplaceVizoScreen("MainMenu");
  }
}

int ReadInt(const Qip::CmdDecomposer& c, const char* name) {
  // Starts at 0 so that a field the call does not write reads as 0. The player count refuses that
  // value, but for the game style and the rules type it is a real choice.
  int32_t v = 0;
  c.GetIntByName(name, &v);
  return v;
}

// An array of at least n integers (the first max kept); a line names a
// shorter one.
bool ReadIntArray(const Qip::CmdDecomposer& c, const char* verb, const char* name, int32_t* out, int n, int max) {
  const int got = c.GetIntArrayByName(name, out, max);
  // On false the callers leave their case, and they read into local arrays, so the stored choices
  // stay as they were.
  if (got < n) {
    PRINT_string("<< FE >> %s: %s holds %d values, %d are needed\n", verb, name, got, n);
    return false;
  }
  return true;
}

}  // namespace

// --- commands --------------------------------------------------------------------------

MultiPlayerFSHandlers::MultiPlayerFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
// Registration was given this object's pointer, so the names must be withdrawn before the object
// goes.
MultiPlayerFSHandlers::~MultiPlayerFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void MultiPlayerFSHandlers::LaunchNonTeamMiniGame() {
  // Players alternate between the sides: 0 and 2 take slots 0 and 1 of team 0, 1 and 3 the same
  // slots of team 1. Two players thus always face each other, and a single player faces the
  // computer.
  const int team[MultiPlayerHandlers::kMaxPlayers] = {0, 1, 0, 1};
  const int slot[MultiPlayerHandlers::kMaxPlayers] = {0, 0, 1, 1};
  BuildAndLaunch(team, slot);
}

void MultiPlayerFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  FEManager* fe = FEManager::GetInstance();
  switch (index) {
    case kSetNumberPlayers: {
      const int n = ReadInt(command, "iNumberPlayers");
      // A refused count changes nothing, so the earlier count, the flow state and the mode stay.
      if (n < 1 || n > MultiPlayerHandlers::kMaxPlayers) {
        PRINT_string("<< FE >> MultiPlayer_SetNumberPlayers: %d players, 1 to 4 are allowed\n", n);
        break;
      }
      sMultiPlayerTeamInfo.mNumPlayers = n;
      sControllersNeedRegistering = true;
      if (Mode() != nullptr) Mode()->StartFreePlay();
      SetFlow(kFlowKidSelect);
      break;
    }
    case kNumPlayersBack: SetFlow(kFlowMainMenu); break;
    case kSetPlayerAvatars: {
      int32_t ids[MultiPlayerHandlers::kMaxPlayers] = {};
      const int n = MultiPlayerHandlers::GetNumPlayers();
      // The player count is both the least and the most that is read: too few values are refused,
      // extra ones are ignored.
      if (!ReadIntArray(command, "MultiPlayer_SetPlayerAvatars", "aiPlayerAvatarIds", ids, n, n)) break;
      MultiPlayerHandlers::SetPlayerAvatarsId(ids);
      break;
    }
    case kPlayerSetupExit:
      // One back command serves several stages, and the flow state tells which step to undo.
      // States without a case of their own just close the screen.
      switch (GetFlow()) {
        case kFlowSelectKid:
          // The profile screen selects its owner's slot again when it loads.
          if (fe != nullptr) fe->ReplaceVizoScreen("Profile");
          break;
        case kFlowKidSelected:
          SetFlow(kFlowReturnToSelectKid);
          MultiPlayerHandlers::SetNextButtonVisibility(false);
          break;
        // Back is ignored in this state; neither the flow nor the screen changes.
        case kFlowKeyboard: break;
        case kFlowKidsSelected:
          SetFlow(kFlowKidSelect);
          MultiPlayerHandlers::SetNextButtonVisibility(false);
          // Returning to the choice also turns on a cursor for each player, as all of them may
          // choose again.
          for (int p = 0; p < MultiPlayerHandlers::GetNumPlayers(); ++p) GlobalHandlers::SetCursorVisibility(1, p);
          break;
        default:
          if (fe != nullptr) fe->CloseVizoScreen();
          break;
      }
      break;
    case kPlayerSetupOnNext:
      // Next acts in two states only: after a single kid is selected it moves on to the keyboard
      // state, and after all kids are selected it opens the round selection.
      if (GetFlow() == kFlowKidSelected)
        SetFlow(kFlowKeyboard);
      else if (GetFlow() == kFlowKidsSelected && fe != nullptr)
        fe->OpenVizoScreen("RoundSelect");
      break;
    case kSetGameStyle:
      // Only style 0 acts at once. Any other style waits for MultiPlayer_SetNumRounds, which
      // starts the point series with its round count.
      if (ReadInt(command, "iMultiPlayerGameType") == 0 && Mode() != nullptr) Mode()->StartFreePlay();
      break;
    case kSetNumRounds:
      if (Mode() != nullptr) Mode()->StartPointSeries(ReadInt(command, "iNumberRounds"));
      break;
    case kRoundSelectOnBack: break;
    case kSetMinigame: {
      const int type = ReadInt(command, "iMiniGameType");
      if (type < 0 || type >= MultiPlayerHandlers::kNumMinigames) {
        PRINT_string("<< FE >> MultiPlayer_SetMinigame: no minigame %d\n", type);
        break;
      }
      sMinigameType = type;
      break;
    }
    case kSetRulesType:
      // Read before the type is tested because custom rules need the defaults too, both for the
      // options offered and for the rules not offered. A type other than 0 then stops short of
      // launching, which is left to MultiPlayer_SetGameRules.
      MultiPlayerRules::ReadDefaultRules(sMinigameType, sDefaultRules);
      if (ReadInt(command, "iMultiPlayerRulesType") != 0) break;
      if (Mode() != nullptr) Mode()->SetRules(sDefaultRules);
      LaunchCheck();
      break;
    case kSetGameRules: {
      // The rules the screen did not offer keep their defaults.
      int32_t rules[MultiPlayerHandlers::kNumRules];
      for (int i = 0; i < MultiPlayerHandlers::kNumRules; ++i) rules[i] = sDefaultRules[i];
      // The array must hold at least as many values as the screen offered. With no rules to offer,
      // the command neither sets rules nor launches.
      const int n = MultiPlayerRules::GetNumberRules(sMinigameType, MultiPlayerHandlers::GetNumPlayers());
      if (n == 0 ||
          !ReadIntArray(command, "MultiPlayer_SetGameRules", "aiRules", rules, n, MultiPlayerHandlers::kNumRules))
        break;
      if (Mode() != nullptr) Mode()->SetRules(rules);
      LaunchCheck();
      break;
    }
    case kSetTeams: {
      int32_t teams[MultiPlayerHandlers::kMaxPlayers] = {};
      const int n = MultiPlayerHandlers::GetNumPlayers();
      if (!ReadIntArray(command, "MultiPlayer_SetTeams", "aiTeams", teams, n, MultiPlayerHandlers::kMaxPlayers)) break;
      if (fe != nullptr) fe->CloseVizoScreen();
      int team[MultiPlayerHandlers::kMaxPlayers];
      const int slot[MultiPlayerHandlers::kMaxPlayers] = {-1, -1, -1, -1};
      // Values 0 and 1 mean team 0, and 2 and up mean team 1, so 0, 2, 1, 3 gives teams 0, 1, 0,
      // 1. The slots of -1 leave the place within the team to BuildAndLaunch.
      for (int p = 0; p < MultiPlayerHandlers::kMaxPlayers; ++p) team[p] = teams[p] >= 2 ? 1 : 0;
      BuildAndLaunch(team, slot);
      break;
    }
    case kQuickPlaySaveScores: {
      CharacterProfile* profile = CharacterProfile::mInstance;
      if (profile == nullptr) break;
      // A nonzero result saves, and SaveDoneCallBack then leads to the main menu; zero goes back
      // to the saved file instead.
      if (ReadInt(command, "iResult") != 0)
        profile->ManualSave(&SaveDoneCallBack, true, true);
      else
        profile->RevertSaveFile();
      break;
    }
    default: break;
  }
}

// --- data requests ----------------------------------------------------------------------

MultiPlayerLVHandlers::MultiPlayerLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
MultiPlayerLVHandlers::~MultiPlayerLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void MultiPlayerLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) {
  const int players = MultiPlayerHandlers::GetNumPlayers();
  switch (index) {
    case kHowManyPlayersOnLoad: {
      // Channels 1 to 3 are released so that the new player count decides which are registered
      // again; channel 0 is left alone.
      for (int channel = 1; channel < 4; ++channel) FERequirements::UnregisterCoreController(channel);
      if (Mode() != nullptr) Mode()->mControllersRegistered = false;
      const unsigned slot = reply.CreateArray("aiActiveControllers");
      for (int channel = 0; channel < 4; ++channel)
        reply.AddIntToArray(slot, RequirementChecks::Get().IsCoreControllerConnected(channel) ? 1 : 0);
      SetFlow(kFlowNumPlayers);
      break;
    }
    case kSetUpOnLoad: {
      RootCall("SetHelpTextVisibility").Text("0").Send();
      RootCall("SetNextButtonVisibility").Text("0").Send();
      const int flow = GetFlow();
      // In these three states a single kid is being chosen, so the screen is told 1 player
      // whatever the stored count, and the flow state is kept. Otherwise the stored count is sent
      // and the kid choice starts afresh.
      if (flow == kFlowSelectKid || flow == kFlowKidSelected || flow == kFlowReturnToSelectKid) {
        reply.SetIntByName("iNumPlayers", 1);
      } else {
        reply.SetIntByName("iNumPlayers", players);
        SetFlow(kFlowKidSelect);
      }
      break;
    }
    case kSelectGameOnLoad: {
      reply.SetIntByName("iFlowState", Mode() != nullptr && Mode()->mBackToGameSelect ? 1 : 0);
      reply.SetIntByName("iGameType", players >= 2 ? 1 : 0);
      reply.SetIntByName("iIsNewHighScore", sGotHighScore ? 1 : 0);
      const unsigned hide = reply.CreateArray("aiHideMinigame");
      for (int type = 0; type < kNumHideEntries; ++type) {
        const bool offered = type == Enums::MINIGAME_DARTSHOOTOUT || type == Enums::MINIGAME_TETHERBALL ||
                             type == Enums::MINIGAME_WALLBALL;
        // With two players all nine entries are 1; with three, those of the three types named
        // above become 0.
        reply.AddIntToArray(hide, offered && players >= 3 ? 0 : 1);
      }
      const unsigned locked = reply.CreateArray("aiLockedMinigame");
      for (int type = 0; type < kNumHideEntries; ++type) reply.AddIntToArray(locked, 1);
      break;
    }
    case kGameRulesOnLoad: reply.SetIntByName("iNumberRules", MultiPlayerRules::GetNumberRules(sMinigameType, players)); break;
    case kGetGameRule: {
      // Starts at -1 so that a request without a rule number is not taken for rule 0.
      int32_t rule = -1;
      request.GetIntByName("iRule", &rule);
      MultiPlayerRules::AddRuleOptions(sMinigameType, rule, sDefaultRules, reply);
      break;
    }
    case kTeamSelectOnLoad: {
      const unsigned avatars = reply.CreateArray("aiPlayerAvatar");
      // All four ids are sent, also those past the player count; iNumPlayers tells how many apply.
      for (int p = 0; p < MultiPlayerHandlers::kMaxPlayers; ++p) reply.AddIntToArray(avatars, sPlayerAvatarIds[p]);
      // The two flags differ for a lone player: dodgeball with one player sends 0 here and 1 for
      // iIsCoop.
      reply.SetIntByName("iIsTeamGame", players > 1 && IsTeamMinigame() ? 1 : 0);
      reply.SetIntByName("iIsCoop", IsTeamMinigame() ? 1 : 0);
      reply.SetIntByName("iNumPlayers", players);
      break;
    }
    default: break;
  }
}

// --- the set -------------------------------------------------------------------------------

MultiPlayerHandlers::MultiPlayerHandlers()
    : mpLV(new ("MultiPlayerLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MultiPlayerLVHandlers),
      mpFS(new ("MultiPlayerFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MultiPlayerFSHandlers) {}

MultiPlayerHandlers::~MultiPlayerHandlers() {
  // Deleting the two handler objects also unregisters their verbs, through their destructors.
  delete mpLV;
  delete mpFS;
}

void MultiPlayerHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("MultiPlayerHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MultiPlayerHandlers;
}

void MultiPlayerHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void MultiPlayerHandlers::SetForQuickPlay() {
  sMultiPlayerTeamInfo.mNumPlayers = 1;
  const CharacterProfile* profile = CharacterProfile::mInstance;
  const ProfileData* data = profile != nullptr ? const_cast<CharacterProfile*>(profile)->GetProfile() : nullptr;
  // Without profile data the player gets kid 0.
  sPlayerAvatarIds[0] = data != nullptr ? static_cast<int>(data->mCharacterId.get()) : 0;
  sGotHighScore = false;
  if (Mode() != nullptr) Mode()->StartFreePlay();
}

void MultiPlayerHandlers::SetPlayerAvatarsId(const int* ids) {
  // The caller must supply at least GetNumPlayers entries; ids beyond that count keep their old
  // values.
  for (int p = 0; p < GetNumPlayers(); ++p) sPlayerAvatarIds[p] = ids[p];
}

int MultiPlayerHandlers::GetNumPlayers() {
  const int n = sMultiPlayerTeamInfo.mNumPlayers;
  // Clamped because callers use the result as a loop bound over arrays of kMaxPlayers entries: -1
  // becomes 0 and 6 becomes 4.
  return n < 0 ? 0 : n > kMaxPlayers ? kMaxPlayers : n;
}

void MultiPlayerHandlers::RegisterMultiplayerControllers() {
  if (!sControllersNeedRegistering) return;
  // Starts at channel 1, so three players register channels 1 and 2, and a single player registers
  // none.
  for (int channel = 1; channel < GetNumPlayers(); ++channel)
    FERequirements::RegisterCoreController(channel, false);
  sControllersNeedRegistering = false;
  if (Mode() != nullptr) Mode()->mControllersRegistered = true;
}

void MultiPlayerHandlers::ResetNumActiveControllers(const bool* active) {
  // The caller's array must hold four flags. They go out as 1 or 0 with the character 0x7f between
  // them.
  RootCall("MultiPlayer_RegisterController")
      .Format("%d\x7f%d\x7f%d\x7f%d", active[0] ? 1 : 0, active[1] ? 1 : 0, active[2] ? 1 : 0, active[3] ? 1 : 0)
      .Send();
}

void MultiPlayerHandlers::SetNextButtonVisibility(bool visible) {
  RootCall("SetNextButtonVisibility").Int(visible ? 1 : 0).Send();
}

void MultiPlayerHandlers::CharacterSelect_SetHelpTextVisibility(int visible) {
  RootCall("SetHelpTextVisibility").Int(visible).Send();
}

// The flag reaches the game selection screen as iIsNewHighScore and stays up until SetForQuickPlay
// lowers it.
void MultiPlayerHandlers::TriggerSavePopup() { sGotHighScore = true; }

int MultiPlayerHandlers::GetMinigameType() { return sMinigameType; }
int MultiPlayerHandlers::GetPlayerAvatarId(int player) {
  return player >= 0 && player < kMaxPlayers ? sPlayerAvatarIds[player] : -1;
}
const int* MultiPlayerHandlers::GetDefaultRules() { return sDefaultRules; }
const Teams& MultiPlayerHandlers::GetTeamInfo() { return sMultiPlayerTeamInfo; }
bool MultiPlayerHandlers::GetGotHighScore() { return sGotHighScore; }
