/*
 * Switches the game between the walkable world and one minigame at a time. A start from a record
 * or from explicit teams ends in the same StartMinigame, which only stores the request; Update
 * later sees the fade complete, and StartMinigameFadeComplete builds the game, makes it
 * mCurrentWorld and adds it to the 3D scene. When that world's Update returns kEnded, EndMinigame
 * deletes the game, makes the walkable world current again and, outside multiplayer, restores what
 * the start took away. Lookups such as GetPlayerCharacter go through mCurrentWorld, so their
 * answers depend on which world runs.
 */
#include "world/WorldManager.h"

#include <new>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "core/requirementchecks.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/render/engine.h"
#include "engine/render/gamescenes.h"
#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "world/BriskoWorld.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/conversation/conversationmanager.h"
#include "world/worldaudio.h"
#include "world/worldhud.h"

WorldMan* gWorld = nullptr;

namespace {
// A copy of the caller's struct. Both pointers are null until SetHooks runs, which is why
// EndMinigame tests each hook before calling it.
WorldHooks gHooks;
}  // namespace

void WorldMan::SetHooks(const WorldHooks& hooks) { gHooks = hooks; }
const WorldHooks& WorldMan::GetHooks() { return gHooks; }

namespace {

// Indexed by minigame type, in the order of kMinigameCodes. A null entry, as at index 7, marks a
// code without a game: no factory can register for it, and starting it takes the "no game to
// build" path.
constexpr const char* kMinigameLabels[kNumMinigameCodes] = {
    "DartShootout: MGDartShootout", "RcCars: MGRcCars", "MGTetherball", "MGDodgeball", "MGFootie",
    "MGPaperAirplanes",            "MGWallball",       nullptr,        "MGFreeThrow"};

// Zeroed before any code runs, so a class may register as early as a static initialiser.
WorldMan::MinigameFactory sFactories[kNumMinigameCodes] = {};

// One less than a full team, because slot 0 of team 0 holds the player.
constexpr int kMaxTeammates = Teams::kTeamSize - 1;
constexpr int kMaxOpponents = Teams::kTeamSize;
// Bounds both the characterlist entries read and the candidates array, so the list of kids cannot
// overflow.
constexpr int kCharacterListSize = 8;

bool MultiplayerActive() { return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive(); }

// Keeps frames drawing while the game is torn down.
void RunPeriodicTasks() { SYNCTASK_run(0); }

}  // namespace

// Ignores types that are out of range or have no label; a second registration for a type replaces
// the first.
void WorldMan::RegisterMinigameClass(Enums::MinigameType type, MinigameFactory factory) {
  if (type >= 0 && type < kNumMinigameCodes && kMinigameLabels[type] != nullptr) sFactories[type] = factory;
}

const char* WorldMan::GetMinigameLabel(Enums::MinigameType type) {
  return type >= 0 && type < kNumMinigameCodes ? kMinigameLabels[type] : nullptr;
}

void WorldMan::Create() {
  if (gWorld == nullptr) gWorld = new WorldMan;
  WorldAudio::Tell();
}

void WorldMan::Destroy() {
  // gWorld is cleared only after the delete, so code reached from the destructor still finds the
  // manager.
  delete gWorld;
  gWorld = nullptr;
  WorldAudio::Tell();
}

// The minigame goes first because it borrows the walkable world's managers.
WorldMan::~WorldMan() {
  if (mActiveMinigame != nullptr) {
    mActiveMinigame->UnInitialize();
    delete mActiveMinigame;
    // The world's tear-down below still runs the periodic tasks, which may ask
    // for the running game.
    mActiveMinigame = nullptr;
    mMinigameRunning = false;
  }
  if (mOwnsBriskoWorld) delete mBriskoWorld;
}

// With type 2 the scene must come before the characters: it makes mBriskoWorld, without which
// there is nothing to put characters in.
void WorldMan::Initialize(WorldInitType type) {
  if (type == 0 || type == 2) InitializeWorldScene();
  if (type == 1 || type == 2) InitializeWorldCharacters();
  WorldAudio::Tell();
}

void WorldMan::InitializeWorldScene() {
  ConversationManager::Create();
  if (mBriskoWorld == nullptr) {
    mBriskoWorld = new ("WorldMan::mBriskoWorld", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) BriskoWorld;
    // Ownership is noted only for a world made here. One set from outside through the public
    // member is used but not freed.
    mOwnsBriskoWorld = mBriskoWorld != nullptr;
  }
  mCurrentWorld = mBriskoWorld;
  if (mBriskoWorld != nullptr) mBriskoWorld->InitializeScene();
}

void WorldMan::InitializeWorldCharacters() {
  mMinigameRunning = false;
  mActiveMinigame = nullptr;
  if (mBriskoWorld != nullptr) mBriskoWorld->InitializeCharacters();
}

// Types 0 and 1 keep the BriskoWorld object, so a later Initialize reuses it; after type 2 the
// next InitializeWorldScene builds a new one.
void WorldMan::UnInitialize(WorldInitType type) {
  if (type == 0) {
    if (mBriskoWorld != nullptr) mBriskoWorld->UnInitializeScene();
  } else if (type == 1) {
    if (mBriskoWorld != nullptr) mBriskoWorld->UnInitializeCharacters();
  } else if (type == 2) {
    if (mOwnsBriskoWorld) delete mBriskoWorld;
    // Without this, Update would go on running the deleted world.
    if (mCurrentWorld == mBriskoWorld) mCurrentWorld = nullptr;
    mBriskoWorld = nullptr;
    mOwnsBriskoWorld = false;
  }
  WorldAudio::Tell();
}

void WorldMan::StartMinigame(unsigned long long key, Enums::MiniGameDareType dare) {
  bkDBCollection* record = bkIDatabase::GetCollection("minigames", key);
  const int index = record != nullptr ? record->GetInt32FromArray("minigame_id", 0) : 0;
  const int level = record != nullptr ? record->GetInt32FromArray("minigame_level", 0) : 0;
  const int difficulty = record != nullptr ? record->GetInt32FromArray("minigame_difficulty", 0) : 0;
  const int boss = record != nullptr ? record->GetInt8FromArray("ai_bosscharacterindex", 0) : 0;
  const int teammates = record != nullptr ? record->GetArrayCount("ai_teammates") : 0;
  const int opponents = record != nullptr ? record->GetArrayCount("ai_opponents") : 0;
  // Checked before use, since the index picks from kMinigameCodes and the counts pick slots in
  // Teams. Were kTeamSize 3, at most 2 teammates and 3 opponents would pass.
  if (index < 0 || index >= kNumMinigameCodes || teammates > kMaxTeammates || opponents > kMaxOpponents) {
    PRINT_string("WorldMan: minigame record refused (minigame_id %d, %d teammates, %d opponents)\n", index,
                 teammates, opponents);
    bkIDatabase::DestroyCollection(record);
    return;
  }

  Teams teams;
  teams.mNumPlayers = 1;
  const Character* player = GetPlayerCharacter(0);
  const uint64_t playerKey = player != nullptr ? player->mState.mDatabaseKey : 0;
  teams.Member(0, 0).mKey = playerKey;
  teams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;

  uint64_t candidates[kCharacterListSize];
  int numCandidates = 0;
  if (teammates > 0) {
    if (bkDBCollection* select = bkIDatabase::GetCollection("character_select", "character")) {
      for (int i = 0; i < kCharacterListSize; ++i) {
        const char* name = select->GetArrayString("characterlist", i);
        if (name == nullptr) continue;
        const uint64_t k = bkIDatabase::GetKey(name);
        // The player's own kid is left out, or it could be drawn as its own teammate.
        if (k != playerKey) candidates[numCandidates++] = k;
      }
      bkIDatabase::DestroyCollection(select);
    }
  }
  // Only the number of teammates counts: each is drawn from the kids left.
  for (int i = 0; i < teammates && numCandidates > 0; ++i) {
    // The last candidate fills the hole and the list shrinks, so no entry is drawn twice: with 5
    // left and r = 1, entry 4 moves to 1 and the next draw picks from 0 to 3. If the list runs out
    // early, the remaining slots stay as Teams made them.
    const int r = hmRandRange(0, numCandidates - 1);
    teams.Member(0, i + 1).mKey = candidates[r];
    teams.Member(0, i + 1).mControl = Teams::CONTROL_AI;
    candidates[r] = candidates[--numCandidates];
  }
  const bkDBCollection::Key opponentsKey = bkIDatabase::GetKey("ai_opponents");
  for (int j = 0; j < opponents; ++j) {
    TeamMember& m = teams.Member(1, j);
    // Opponents, unlike teammates, are the ones the record names, in its order, so the boss index
    // marks the matching member. An index outside the list marks nobody.
    m.mKey = record->GetRefCollectionFromArray(opponentsKey, j);
    m.mControl = Teams::CONTROL_AI;
    m.mBoss = j == boss;
  }
  // Released only now because the loop above still reads ai_opponents from it.
  bkIDatabase::DestroyCollection(record);
  StartMinigame(MGID(kMinigameCodes[index]), level, static_cast<Enums::MiniGameDifficultyLevel>(difficulty), teams,
                dare);
}

void WorldMan::StartMinigame(MGID code, int level, Enums::MiniGameDifficultyLevel difficulty, const Teams& teams,
                             const int* rules) {
  // Only the pointer is kept, so the array must live at least until the fade is complete and the
  // game has received it.
  mRules = rules;
  StartMinigame(code, level, difficulty, teams, Enums::DARE_NONE);
}

// Queues the request and begins the fade; the game does not exist yet on return. The teams are
// copied, so the caller's may go out of scope. A second call before the fade completes replaces
// the first request.
void WorldMan::StartMinigame(MGID code, int level, Enums::MiniGameDifficultyLevel difficulty, const Teams& teams,
                             Enums::MiniGameDareType dare) {
  mMinigamePending = true;
  mPendingCode = code;
  mPendingLevel = level;
  mPendingDifficulty = difficulty;
  mPendingTeams = teams;
  mPendingDare = dare;
  if (mBriskoWorld != nullptr) mBriskoWorld->StartMinigameFadeInEffect(-1);
  Audio* audio = Audio::Instance();
  // Outside multiplayer, EndMinigame loads this again, and so does a start that finds no game to
  // build.
  audio->UnloadData(AUDIODATA_WORLD);
  audio->StopMusic();
  audio->StopAmbience();
  WorldAudio::Tell();
}

void WorldMan::StartMinigameFadeComplete() {
  // Cleared first so that each request is built once. The locals are copies, so a start requested
  // during the build fills the pending fields without changing this one.
  mMinigamePending = false;
  const MGID code = mPendingCode;
  const int level = mPendingLevel;
  const Enums::MiniGameDifficultyLevel difficulty = mPendingDifficulty;
  const Enums::MiniGameDareType dare = mPendingDare;
  const Teams teams = mPendingTeams;

  const Enums::MinigameType type = GetMinigameType(code);
  mCurrentMinigameType = type;
  mMinigameRunning = true;

  const bool multiplayer = MultiplayerActive();
  // The kid's place is saved before the area goes, and EndMinigame puts the kid back there. Free
  // throw only cleans the area, and EndMinigame matches that with a refill instead of a spawn.
  if (!multiplayer && mBriskoWorld != nullptr) {
    if (Character* kid = GetPlayerCharacter(0)) kid->SaveConversationPositionAndRotation();
    if (type == Enums::MINIGAME_FREETHROW)
      mBriskoWorld->CleanCurrentArea();
    else
      mBriskoWorld->UnSpawnCurrentArea();
  }

  // Guards the table reads: an unknown code gives type 10, past the end of both tables.
  const bool buildable = type >= 0 && type < kNumMinigameCodes && kMinigameLabels[type] != nullptr;
  Minigame* game = buildable && sFactories[type] != nullptr ? sFactories[type](kMinigameLabels[type], s3dScene, s2dScene)
                                                             : nullptr;
  if (game == nullptr) {
    // Nothing to play: the world stays current. Give back what the start
    // took, or the screen would stay covered and the kid without control.
    PRINT_string("WorldMan: minigame type %d has no game to build\n", type);
    mMinigameRunning = false;
    if (mBriskoWorld != nullptr) {
      mBriskoWorld->StartMinigameFadeOutEffect(-1);
      if (Character* kid = GetPlayerCharacter(0)) kid->SwitchToLocalControl();
    }
    if (!multiplayer) {
      Audio* audio = Audio::Instance();
      audio->PlayMusic(AUDIOMUSIC_WORLD);
      audio->StartAmbience();
      audio->LoadData(AUDIODATA_WORLD);
    }
    return;
  }

  mActiveMinigame = game;
  // From here GetPlayerCharacter asks the new game, and returns null while the game has no
  // character manager.
  mCurrentWorld = game;
  // The settings go in before Initialize so that it can use them.
  game->SetLevel(level);
  game->SetDifficulty(difficulty);
  game->SetDareType(dare);
  game->SetUpTeams(teams);
  game->SetRules(mRules);
  game->mCode = code;
  game->Initialize(static_cast<const World*>(mBriskoWorld));

  if (mBriskoWorld != nullptr) mBriskoWorld->EnableFadeOutEffectRenders(true, false);
  // Added after Initialize, so the scene does not get a game that is still being set up.
  // RemoveEntity in EndMinigame must pass the same 1.
  if (s3dScene != nullptr) s3dScene->AddEntity(1, game);
}

// The home menu, loading frames and vertical sync are switched here and put back in reverse order
// at the end. An early return added between would leave them switched.
void WorldMan::EndMinigame(bool forceWin) {
  RequirementChecks::Get().DisableHomeMenu();
  if (gHooks.loadingFrames) gHooks.loadingFrames(true);
  Ren::Engine::SetVSync(false);
  // Draws already issued may still use the game's data, so they must finish before the game is
  // deleted.
  if (Ren::Engine* engine = Ren::Engine::GetInstance()) engine->WaitForDrawsToComplete();
  RunPeriodicTasks();

  int result = 2;
  const Enums::MinigameType type = mCurrentMinigameType;
  if (mActiveMinigame != nullptr) {
    // Copied out because it goes with the game; without a game the result stays 2.
    result = mActiveMinigame->mResult;
    mActiveMinigame->UnInitialize();
    // Removed before the delete, or the scene would keep a pointer to freed memory.
    if (s3dScene != nullptr) s3dScene->RemoveEntity(1, mActiveMinigame);
    delete mActiveMinigame;
  }
  mActiveMinigame = nullptr;
  mMinigameRunning = false;
  RunPeriodicTasks();

  // Must precede the lookup of the kid below, which would otherwise go through the deleted game.
  mCurrentWorld = mBriskoWorld;
  if (mBriskoWorld != nullptr) {
    mBriskoWorld->StartMinigameFadeOutEffect(-1);
    mBriskoWorld->EnableFadeOutEffectRenders(false, true);
  }
  WorldHud::Get().ClearMinigameHandlers();
  RunPeriodicTasks();

  // A multiplayer start neither unspawned the area nor saved the kid's place, so this branch
  // restores neither.
  if (MultiplayerActive()) {
    if (CameraManager* cameras = CameraManager::Get()) cameras->ReInitialize(CAMERA_FIXED, 0);
    if (gHooks.multiplayerGameEnded) gHooks.multiplayerGameEnded();
  } else {
    if (mBriskoWorld != nullptr) {
      if (type == Enums::MINIGAME_FREETHROW)
        mBriskoWorld->RefillCurrentArea();
      else
        mBriskoWorld->SpawnCurrentArea();
    }
    RunPeriodicTasks();
    Audio* audio = Audio::Instance();
    audio->PlayMusic(AUDIOMUSIC_WORLD);
    audio->StartAmbience();
    audio->LoadData(AUDIODATA_WORLD);
    Character* kid = GetPlayerCharacter(0);
    if (kid != nullptr) {
      // Done before the cameras are reinitialised, so a camera that reads the player finds the
      // final place.
      kid->mState.SetPosition(kid->mState.GetConversationPosition());
      kid->mState.SetRot(kid->mState.GetConversationRotation());
    }
    if (CameraManager* cameras = CameraManager::Get()) {
      cameras->ReInitialize(CAMERA_HINGE, 0);
      if (Camera* camera = cameras->GetCamera(0)) camera->UpdateInput(1);
    }
    // A forced win changes only what the profile is told; free throw is not reported here at all.
    if (forceWin) result = kResultWon;
    if (type != Enums::MINIGAME_FREETHROW && CharacterProfile::mInstance != nullptr)
      CharacterProfile::mInstance->EndMiniGame(result);
    if (kid != nullptr) kid->SwitchToLocalControl();
  }

  Ren::Engine::SetVSync(true);
  if (gHooks.loadingFrames) gHooks.loadingFrames(false);
  RequirementChecks::Get().EnableHomeMenu();
}

void WorldMan::Update(int ms) {
  // Kept by value because EndMinigame deletes the world that returned it. An ending is handled
  // before a pending start, so the old game is gone when the next is built.
  const int status = mCurrentWorld != nullptr ? mCurrentWorld->Update(ms) : 1;
  if (mMinigameRunning && status == kEnded) EndMinigame(false);
  if (mMinigamePending && mBriskoWorld != nullptr && mBriskoWorld->IsMinigameFadeEffectComplete())
    StartMinigameFadeComplete();
  WorldAudio::Tell();  // a minigame's start or end, the player where the frame left it
}

// A code's position in kMinigameCodes is its type, so that order must match the enum and the
// tables above.
Enums::MinigameType WorldMan::GetMinigameType(MGID code) {
  for (int i = 0; i < kNumMinigameCodes; ++i)
    if (MGID(kMinigameCodes[i]) == code) return static_cast<Enums::MinigameType>(i);
  return kMinigameTypeNone;
}

// Null unless the running game has this code, so the getters built on it also tell which game is
// being played.
Minigame* WorldMan::ActiveWithCode(const char* code) const {
  return mActiveMinigame != nullptr && mActiveMinigame->mCode == MGID(code) ? mActiveMinigame : nullptr;
}

Character* WorldMan::GetPlayerCharacter(int player) const {
  if (mCurrentWorld == nullptr || mCurrentWorld->mCharacterManager == nullptr) return nullptr;
  return mCurrentWorld->mCharacterManager->GetPlayerCharacter(player);
}

// Asks the walkable world, not mActiveMinigame, so mMinigameRunning says nothing about these two
// games.
bool WorldMan::IsInMicrogame() const {
  return mBriskoWorld != nullptr && (mBriskoWorld->IsBugHuntGameActive() || mBriskoWorld->IsInDribblingGame());
}

void WorldMan::HandleControllerDisconnect() {
  if (mCurrentWorld != nullptr) mCurrentWorld->HandleControllerDisconnect();
}

// Asks the walkable world even while a minigame is current; with no walkable world the answer is
// AREA_SCHOOL.
Enums::AreaType WorldMan::GetCurrentAreaAbstract() const {
  return mBriskoWorld != nullptr ? mBriskoWorld->GetCurrentAreaAbstract() : Enums::AREA_SCHOOL;
}

Enums::AreaType WorldMan::GetCurrentAreaPhysical() const {
  return mBriskoWorld != nullptr ? mBriskoWorld->GetCurrentAreaPhysical() : Enums::AREA_SCHOOL;
}

void WorldMan::AddMarblesEvent(int kind, int marbles) {
  if (mBriskoWorld != nullptr) mBriskoWorld->AddMarblesEvent(kind, marbles);
}

void WorldMan::SetDrawCurrentAreaModel(bool on) {
  if (mCurrentWorld != nullptr && mCurrentWorld->mAreaManager != nullptr)
    mCurrentWorld->mAreaManager->SetDrawCurrentAreaModel(on);
}

void WorldMan::EnablePlaceablesDraw(bool on) {
  if (mCurrentWorld != nullptr && mCurrentWorld->mAreaManager != nullptr)
    mCurrentWorld->mAreaManager->EnablePlaceablesDraw(on);
}
