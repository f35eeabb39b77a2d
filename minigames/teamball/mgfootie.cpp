/*
 * Runs a two-against-two ball game as a Minigame, from building the field and kids to handing the
 * world back. Initialize places the field, swaps in a private physics world, loads the assets and
 * fills the teams; UnInitialize undoes that and must run while those objects still exist. In
 * between, Update adds up the time in the current state and UpdateState decides when to move on,
 * with ChangeGameState as the usual way to switch. The playing states pass through
 * UpdateGameLogic, which handles input, then moves the field, the ball and the players.
 * Possession, shot target, last toucher and scorer are shared state that the input code, the reach
 * queries and the goal sequence all consult.
 */
#include "minigames/teamball/mgfootie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicscharacter.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/tarmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembahistory.h"
#include "minigames/teamball/footieai.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecamera.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/footiefield.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/characterrenderentity.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kAudioDataFootie = 14;
constexpr int kMusicFootie = 8;
// Times in milliseconds, compared with mStateTime, which ChangeGameState sets back to zero. They
// are thresholds within one state, not lengths to be added together.
constexpr int kIntroReleaseMs = 500, kIntroMs = 1000, kFumbleMs = 1000;
// The order matters: a goal that does not end the match is over after 2400, so the celebration
// camera at 2600 and the result banner at 3000 belong to the long ending, which may last until
// 12400.
constexpr int kGoalShortMs = 2400, kGoalCelebrationCameraMs = 2600, kGoalLongMs = 12400, kResultMs = 3000;
// The scoreboard time of 1500 lies inside the banner window of 500 to 2100, so the score changes
// while the goal banner is up.
constexpr int kBannerFromMs = 500, kBannerToMs = 2100, kScoreboardMs = 1500;

Minigame* MakeFootie(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGFootie(scene3d);
}

Camera* MakeFootieCamera() {
  return new ("Camera::FootieCamera", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FootieCamera;
}

// Relies on the order of the Teams constants: the values from CONTROL_PLAYER to CONTROL_HUMAN4
// must be contiguous and hold neither the computer nor the empty kind.
bool IsHumanKind(int control) { return control >= Teams::CONTROL_PLAYER && control <= Teams::CONTROL_HUMAN4; }

}  // namespace

// The level tables are indexed by mLevel and must stay in step: entry i of the position, rotation
// and area tables describes the same field. Rotations are in radians.
const hmVector3 MGFootie::kFootieOriginPosition[kNumLevels] = {
    hmVector3(53.205f, 0.0776f, -61.321f), hmVector3(96.3835f, 0.4427f, 20.8296f), hmVector3(-43.525f, 1.2904f, 7.91f)};
const float MGFootie::kFootieOriginRotation[kNumLevels] = {2.138f, 4.4873f, 0.2527f};
// The inverse of GetLevelIndex: level 1 is area 2 and level 2 is area 1. Change both together.
const Enums::AreaType MGFootie::kFootieAreas[kNumLevels] = {
    static_cast<Enums::AreaType>(0), static_cast<Enums::AreaType>(2), static_cast<Enums::AreaType>(1)};
// Pixel offsets added to the server's projected position, indexed by team and then by slot, where
// slot 0 is the left offense role.
const int MGFootie::kFootieServeBubbleXPosition[kNumTeams][kTeamSize] = {{-70, -125}, {-135, -135}};
const int MGFootie::kFootieServeBubbleYPosition[kNumTeams][kTeamSize] = {{-65, -60}, {-70, -65}};

// Hands the world and the camera manager the factories above, so both can create these objects
// without knowing their classes.
void MGFootie::Register() {
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_FOOTIE, &MakeFootie);
  CameraManager::RegisterCameraBuilder(CAMERA_FOOTIE, &MakeFootieCamera);
}

// Creates the long-lived parts but initializes none of them. The player slots are filled here and
// stay non-null until the destructor, which is why the loops over mPlayers use the pointers
// without a null check.
MGFootie::MGFootie(Ren::Scene* scene) : Minigame(scene) {
  mCode = MGID("FOOT");
  mBall = new ("Minigame::FootieBall", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FootieBall(this);
  mField = new ("Minigame::FootieField", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FootieField;
  for (auto& team : mPlayers)
    for (FootieCharacter*& p : team)
      p = new ("Minigame::FootieCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FootieCharacter(this);
  mTarManager = new ("Minigame::FootieTarManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) TarManager;
  // Identity is also the fallback: Initialize leaves mFieldMatrix as it is when mLevel lies
  // outside the tables.
  hmSetIdentity(mFieldMatrix);
  hmSetIdentity(mFieldInverse);
  mSavedViewport.mFieldOfView = 60.0f;
  mSavedViewport.mAspect = 1.3333f;
}

MGFootie::~MGFootie() {
  for (auto& team : mPlayers)
    for (FootieCharacter*& p : team) {
      delete p;
      p = nullptr;
    }
  delete mBall;
  mBall = nullptr;
  delete mField;
  mField = nullptr;
  delete mTarManager;
  mTarManager = nullptr;
  // UnInitialize normally deletes the physics world and clears the pointer; deleting null does
  // nothing, so this matters only when the game is destroyed without it.
  delete mFootiePhysics;
  mFootiePhysics = nullptr;
}

// Area and level numbers differ for two of the fields, so they are swapped here: area 2 gives
// level 1. Every area other than 1 and 2 gives level 0.
int MGFootie::GetLevelIndex(int area) {
  if (area == 1) return 2;
  if (area == 2) return 1;
  return 0;
}

// The result is used as a database collection name for the computer team's abilities. Levels
// outside 1 to 3 read the easy collection.
const char* MGFootie::GetDifficultyString(int level) {
  switch (level) {
    case 1: return "level_medium";
    case 2: return "level_hard";
    case 3: return "level_stickerkid";
    default: return "level_easy";
  }
}

// The order of the steps counts: the field matrix must be final before the physics world, field
// and ball receive its address, and the rules or dare must be known before the teams are filled,
// since they set the difficulty, abilities and keeper challenge.
void MGFootie::Initialize(const World* world) {
  mSetUpFailed = false;
  // A game counts as multiplayer only with more than one player and a rules array; otherwise the
  // dare settings are used. InitializeFootieTeam repeats the same test.
  const bool multi = mTeams.mNumPlayers > 1 && mRules != nullptr;
  if (multi) mLevel = GetLevelIndex(mRules[0]);
  InitScoringSchema();
  if (mLevel >= 0 && mLevel < kNumLevels) {
    // Brings the angle into the range from 0 up to, but not including, a full turn. For example,
    // -1.0 would become about 5.283.
    float yaw = kFootieOriginRotation[mLevel];
    while (yaw < 0.0f) yaw += 2.0f * kPi;
    while (yaw >= 2.0f * kPi) yaw -= 2.0f * kPi;
    hmMatrix4RotationY(yaw, mFieldMatrix);
    const hmVector3& o = kFootieOriginPosition[mLevel];
    // Row 3 holds the translation, following the row-vector layout that ServeBubbleScreenPoint
    // also uses when it multiplies a point by a matrix.
    mFieldMatrix(3, 0) = o.x;
    mFieldMatrix(3, 1) = o.y;
    mFieldMatrix(3, 2) = o.z;
    SetArea(kFootieAreas[mLevel]);
  }
  // The field matrix holds only a rotation and a translation, so the cheap rigid inverse is
  // enough. Adding a scale to it would make this result wrong.
  Vorn::Math::Matrix44InverseRotTrans(mFieldMatrix, mFieldInverse);
  mControlType = CONTROL_TYPE_FOOTIE;
  mCameraType = CAMERA_FOOTIE;
  // The world's own AI is off for the length of the game; UnInitialize turns it on again.
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = false;
  Minigame::Initialize(world);
  if (multi)
    SetupRules();
  else
    SetupDare();
  // The game's own physics world from here on; the walkable world's comes back at the end.
  mWalkPhysics = mPhysicsManager;
  // A failed simulation setup is only logged. The manager object still exists, so the later code
  // can use mPhysicsManager either way.
  mFootiePhysics = new ("Minigame::PhysicsWorld", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PhysicsManager;
  if (!mFootiePhysics->InitializeSim(kFootiePhysicsWorldFilename, &mFieldMatrix))
    PRINT_string("MGFootie: \"%s\" gives no physics scene; the game plays without one\n", kFootiePhysicsWorldFilename);
  // The simulation stays frozen through the pre-game screen and loading; MGSTATE_INTRO releases
  // it.
  mFootiePhysics->mPaused = true;
  mFootiePhysics->DisableCharacterCharacterCollisions();
  // From here mPhysicsManager means the game's own world. The field and ball set up below depend
  // on this, and so does the unload of the ball in UnInitialize.
  mPhysicsManager = mFootiePhysics;
  if (AssetManager::sAssetManagerInstance != nullptr)
    mArchiveHandle = AssetManager::sAssetManagerInstance->LoadEverythingInBigfile(kArchiveName, true, MemMgr::DEF_POOL);
  mField->Initialize(&mFieldMatrix, mPhysicsManager);
  FootieBall::Load(mPhysicsManager);
  mBall->Initialize(&mFieldMatrix);
  if (AssetManager::sAssetManagerInstance != nullptr) {
    CString name(kIndicatorTextures);
    mTarManager->Initialize(name);
  }
  // Must be zeroed before the team loop, because InitializeFootieTeam adds each human it finds.
  // LookForPauseEvents uses the total to know how many pads to poll.
  mHumanCount = 0;
  mTeamCount = kNumTeams;
  mTeamSizeValue = kTeamSize;
  for (int team = 0; team < kNumTeams; ++team) {
    InitializeFootieTeam(team);
    mGoals[team] = mMisses[team] = 0;
  }
  mRallyHitCount = mBestRally = 0;
  for (int p = 0; p < 4; ++p)
    if (Controller* c = Controller::Get(p)) c->SetCurrentControllerState(STATE_FOOTIE);
  // Each gesture carries this object as its context pointer, so the registrations must not outlive
  // the game; UnInitialize purges them.
  if (Vorn::Zemba::CallbackManager* gestures = Vorn::Zemba::CallbackManager::GetInstance()) {
    gestures->RegisterCallback("SC_Serve", &ServeCallback, this);
    gestures->RegisterCallback("SC_Juggle", &JuggleCallback, this);
    gestures->RegisterCallback("SC_Shot", &ShotCallback, this);
    gestures->RegisterCallback("SC_DiveLeft", &DiveLeftCallback, this);
    gestures->RegisterCallback("SC_DiveRight", &DiveRightCallback, this);
  }
  SetupCamera();
  SetupViewPort();
  if (Audio* audio = Audio::Instance()) {
    audio->LoadData(static_cast<AUDIODATA>(kAudioDataFootie));
    audio->PlayMusic(static_cast<AUDIOMUSICTYPES>(kMusicFootie));
  }
  // A team slot without a kid makes the game unplayable. It goes straight to the teardown state,
  // so the next updates wait for the fade and report the end without opening the pre-game screen.
  if (mSetUpFailed) {
    ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
    return;
  }
  OpenPreGameScreen(Enums::MINIGAME_FOOTIE);
  ChangeGameState(MGSTATE_PREGAME);
  ResetMatch();
}

// Single-player targets, read from the database by dare type. A missing collection or key default
// gives 0, and a touch limit of 0 makes GetJugglePercentage return 0. Dare values without a case
// leave the goal target as it was.
void MGFootie::SetupDare() {
  mTouchLimit = 0;
  bkDBCollection* db = bkIDatabase::GetCollection(kClassName, "dare_tweakables");
  auto value = [&](const char* key) { return db != nullptr ? db->GetInt32FromArray(key, 0) : 0; };
  mTouchLimit = value("normal_max_vollys");
  const int dare = static_cast<int>(mDareType);
  switch (dare) {
    case -1: mGoalsToWin = value("normal_goals_to_win"); break;
    case 47: case 48: case 49:
      mGoalsToWin = value(dare == 47 ? "shutout_easy_goals_to_win"
                                     : dare == 48 ? "shutout_med_goals_to_win" : "shutout_hard_goals_to_win");
      mShutout = true;
      break;
    case 50: case 51: case 52:
      // One goal decides a keeper challenge, while the saves target comes from the database. The
      // flag also changes who serves, hides the human's teammate and blocks swapping.
      mGoalsToWin = 1;
      mKeeperChallenge = true;
      mSavesToWin = value(dare == 50 ? "keeper_challenge_easy_saves"
                                     : dare == 51 ? "keeper_challenge_med_saves" : "keeper_challenge_hard_saves");
      break;
    default: break;
  }
  if (db != nullptr) bkIDatabase::DestroyCollection(db);
}

// Meaning of the rules array by index: 0 is the area, read earlier in Initialize, 1 the
// difficulty, 2 the goals to win, 3 whether block shots are allowed and 4 the touch limit. Both
// mega shots are always on in multiplayer.
void MGFootie::SetupRules() {
  if (mRules == nullptr) return;
  mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(mRules[1]);
  mGoalsToWin = mRules[2];
  mMultiplayerAbilities[0] = mMultiplayerAbilities[1] = true;
  mMultiplayerAbilities[2] = mRules[3] != 0;
  mTouchLimit = mRules[4];
}

// Points are cleared first, so a missing collection or a difficulty index beyond the score blocks
// leaves every action worth 0. The order of mPoints must match the sum in GetPlayerScore.
void MGFootie::InitScoringSchema() {
  for (unsigned& p : mPoints) p = 0;
  mWinnerMultiplier = 0.0f;
  bkDBCollection* db = bkIDatabase::GetCollection(kClassName, "scoring");
  if (db == nullptr) return;
  const int i = GetArrayIndexFromDiffLevel(mDifficulty);
  if (i < db->GetArrayCount("score_block")) {
    mPoints[0] = db->GetUInt32FromArray("score_regular_goal", i);
    mPoints[1] = db->GetUInt32FromArray("score_mega_goal", i);
    mPoints[2] = db->GetUInt32FromArray("score_block_shot", i);
    mPoints[3] = db->GetUInt32FromArray("score_save", i);
    mPoints[4] = db->GetUInt32FromArray("score_block", i);
    mWinnerMultiplier = db->GetFloatFromArray("score_winner_team_multiplier", 0);
  }
  bkIDatabase::DestroyCollection(db);
}

// Fills one side in two passes. The first finds out whether a human is on the team, because that
// decides where the abilities of both members come from; the second gets a kid for each member and
// initializes it.
void MGFootie::InitializeFootieTeam(int team) {
  const bool multi = mTeams.mNumPlayers > 1 && mRules != nullptr;
  bool abilities[3] = {false, false, false};
  bool human = false;
  for (int i = 0; i < kTeamSize; ++i) {
    const int control = mTeams.Member(team, i).mControl;
    if (control == Teams::CONTROL_AI || control == Teams::CONTROL_EMPTY) continue;
    human = true;
    ++mHumanCount;
  }
  if (human) {
    // In multiplayer the rules decide for all humans alike; alone, the abilities come from the
    // player's profile. The array order is first mega shot, second mega shot, block shot, so the
    // profile numbers are not in sequence.
    if (multi) {
      for (int a = 0; a < 3; ++a) abilities[a] = mMultiplayerAbilities[a];
    } else if (const CharacterProfile* profile = CharacterProfile::mInstance) {
      abilities[0] = profile->HasAbility(10);
      abilities[1] = profile->HasAbility(12);
      abilities[2] = profile->HasAbility(11);
    }
  } else if (bkDBCollection* db = bkIDatabase::GetCollection(kClassName, GetDifficultyString(mDifficulty))) {
    abilities[0] = db->GetBoolFromArray("ai_enable_mega_shot1", 0);
    abilities[1] = db->GetBoolFromArray("ai_enable_mega_shot2", 0);
    // In multiplayer a computer team may block shots only if its difficulty allows it and the
    // rules do too.
    abilities[2] = db->GetBoolFromArray("ai_enable_block_shot", 0) && (!multi || mMultiplayerAbilities[2]);
    bkIDatabase::DestroyCollection(db);
  }
  for (int i = 0; i < kTeamSize; ++i) {
    const TeamMember& entry = mTeams.Member(team, i);
    FootieCharacterStartInfo start;
    start.mTeam = team;
    // A controller of -1 marks a member without a pad; GetFootiePlayerCharacter rejects negative
    // numbers, so such a member is never found by a pad lookup.
    start.mController = -1;
    start.mDifficulty = static_cast<int>(mDifficulty);
    start.mMegaShot1 = abilities[0];
    start.mMegaShot2 = abilities[1];
    start.mBlockShot = abilities[2];
    start.mAssisted = human;
    const hmVector3 at = mField->GetStartPosition(FOOTIE_ROLE_OFFENSE_LEFT, team);
    Character* kid = nullptr;
    // The player's own kid already lives in the walkable world, so it is moved into the game's
    // physics rather than spawned. mSpawned is not set for it, and UnInitialize moves it back
    // instead of despawning it.
    if (entry.mControl == Teams::CONTROL_PLAYER) {
      kid = mCharacterManager != nullptr ? mCharacterManager->GetPlayerCharacter(0) : nullptr;
      if (kid != nullptr && kid->mPhysics != nullptr && mFootiePhysics != nullptr) {
        kid->mPhysics->RemoveFromCurrentWorld();
        kid->mPhysics->AddToWorld(mFootiePhysics);
      }
      start.mController = 0;
    } else if (entry.mControl >= Teams::CONTROL_HUMAN1 && entry.mControl <= Teams::CONTROL_AI) {
      kid = mCharacterManager != nullptr ? mCharacterManager->SpawnCharacter(entry.mKey, &at, nullptr, 0, false, -1, -1)
                                         : nullptr;
      start.mSpawned = kid != nullptr;
      // Human kinds map to pads by their distance from CONTROL_HUMAN1, so CONTROL_HUMAN3 gets
      // controller 2.
      if (entry.mControl != Teams::CONTROL_AI) start.mController = entry.mControl - Teams::CONTROL_HUMAN1;
      // In a single-player game the human's computer teammate plays at difficulty 1, whatever the
      // opponents use.
      if (entry.mControl == Teams::CONTROL_AI && human && !multi) start.mDifficulty = 1;
    }
    if (kid == nullptr) {
      // Every player has a part in each rally: a game short of one cannot be played.
      PRINT_string("MGFootie: team %d, member %d (control %d) has no kid; the game ends unplayed\n", team, i,
                   entry.mControl);
      // The loop goes on so that the other members are still set up and can be torn down in the
      // normal way. Initialize checks the flag afterwards.
      mSetUpFailed = true;
      continue;
    }
    mPlayers[team][i]->Initialize(kid, &mFieldMatrix, &start);
    mPlayers[team][i]->SetRole(FOOTIE_ROLE_OFFENSE_LEFT);
    // In a keeper challenge the human plays alone: the teammate is initialized like the others, so
    // loops over the team still work, but it is faded out and hidden.
    if (mKeeperChallenge && human && entry.mControl != Teams::CONTROL_PLAYER) {
      if (kid->mRenderEntity != nullptr) kid->mRenderEntity->SetAlphaFade(0.0f, 0);
      kid->mVisible = false;
    }
  }
}

// The camera belongs to the camera manager and is only borrowed. It keeps a pointer to this game,
// which UnInitialize must clear. mCamera may stay null, so its users check it.
void MGFootie::SetupCamera() {
  CameraManager* cameras = CameraManager::Get();
  mCamera = cameras != nullptr ? static_cast<FootieCamera*>(cameras->GetFootieCamera(0)) : nullptr;
  if (mCamera == nullptr) return;
  mCamera->SetMinigame(this);
  mCamera->Initialize(mFieldMatrix);
}

void MGFootie::SetupViewPort() {
  if (mScene == nullptr) return;
  // The saved options are put back by UnInitialize, so they must be taken before the game's field
  // of view is applied.
  mSavedViewport = mScene->GetSceneOptions(0);
  Ren::SceneOptions options = mSavedViewport;
  options.mFieldOfView = FootieCamera::GetFoV();
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine != nullptr && engine->IsWideScreen()) options.mFieldOfView = Ren::Scene::CalcWidescreenFOV(options.mFieldOfView);
  mScene->SetViewPort(0, options);
}

void MGFootie::InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_FOOTIE);
  WorldHud::Get().OpenVizoScreen(kHudName);
}

// Sets the flag that lets MGSTATE_LOADING finish and UpdateHudCounters write. The saves counter
// starts here because ResetMatch skips the HUD while it is not loaded.
void MGFootie::OnHudLoadComplete() {
  mHudLoaded = true;
  if (mKeeperChallenge) MinigameHud::Get().SavesCounter_Update(0);
}

void MGFootie::UpdateHudCounters() const {
  if (!mHudLoaded) return;
  MinigameHud::Get().BallMeter_Update(mTouches);
  MinigameHud::Get().HitCounter_Update(mRallyHitCount);
}

// Starts a fresh match without reloading anything. It also runs at the end of Initialize, before
// the HUD exists, hence the check on mHudLoaded.
void MGFootie::ResetMatch() {
  for (int team = 0; team < kNumTeams; ++team) {
    mGoals[team] = mMisses[team] = 0;
    mLastServer[team] = nullptr;
  }
  for (Stats& s : mStats) s = Stats();
  if (mHudLoaded) {
    MinigameHud::Get().Scoreboard_Reset();
    if (mKeeperChallenge) MinigameHud::Get().SavesCounter_Update(0);
  }
  // -1 means no winner yet; UpdateGoal takes any value from 0 up as a decided match.
  mWinningTeam = -1;
  mBestRally = 0;
  if (mCamera != nullptr) mCamera->TransitionToGameplay(0);
  int serving = 0;
  // In a keeper challenge the other side serves: player one on team 0 makes team 1 serve. If
  // player one is on neither team, the -1 also leads to team 0.
  if (mKeeperChallenge) serving = PlayerOneTeam() == 0 ? 1 : 0;
  if (!mSetUpFailed) ResetServe(serving);
}

// Looks for either kind of control that stands for the first player and returns the team, or -1 if
// there is none.
int MGFootie::PlayerOneTeam() const {
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < Teams::kTeamSize; ++i) {
      const int c = mTeams.Member(team, i).mControl;
      if (c == Teams::CONTROL_PLAYER || c == Teams::CONTROL_HUMAN1) return team;
    }
  return -1;
}

// Used for a replay and for a reset from the pause menu. UpdateOutro closes the HUD, so a replay
// opens it again; a pause reset usually finds it still loaded and keeps it.
void MGFootie::ResetMiniGame() {
  ResetMatch();
  if (!mHudLoaded) InitializeVizoHud();
  ChangeGameState(MGSTATE_LOADING);
}

// Restarts the state clock and sets what each state needs on entry. Input is on only in
// MGSTATE_GAME; states that fall to the default leave the input flag as it was.
void MGFootie::ChangeGameState(int state) {
  mGameState = state;
  mStateTime = 0;
  switch (state) {
    case MGSTATE_GAME:
      mInputEnabled = true;
      EnablePlayerIndicatorArrows();
      break;
    case MGSTATE_LOADING:
    case MGSTATE_INTRO:
    case MGSTATE_OUTRO:
    case MGSTATE_FUMBLE:
    case MGSTATE_GOAL: mInputEnabled = false; break;
    case MGSTATE_WAIT_FOR_TEARDOWN:
      mInputEnabled = false;
      // The fade must start on entry, because the teardown state only waits for it to complete.
      if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->StartMinigameFadeInEffect(-1);
      break;
    default: break;
  }
}

void MGFootie::EnablePlayerIndicatorArrows() {
  for (auto& team : mPlayers)
    for (FootieCharacter* p : team) p->EnablePlayerIndicatorArrow();
  mIndicatorArrowsOn = true;
}

void MGFootie::DisablePlayerIndicatorArrows() {
  for (auto& team : mPlayers)
    for (FootieCharacter* p : team) p->DisablePlayerIndicatorArrow();
  mIndicatorArrowsOn = false;
}

// Queries.

bool MGFootie::IsGameStarted() const {
  return mGameState == MGSTATE_GAME || mGameState == MGSTATE_FUMBLE || mGameState == MGSTATE_GOAL;
}

// Finds the game character that wraps a world character, or null if the kid is not in this game.
FootieCharacter* MGFootie::GetFootieCharacter(const Character* kid) const {
  if (kid == nullptr) return nullptr;
  for (const auto& team : mPlayers)
    for (FootieCharacter* p : team)
      if (p->GetCharacter() == kid) return p;
  return nullptr;
}

// Follows the current controller number, so after SwapControl the same pad finds the other member
// of the team.
FootieCharacter* MGFootie::GetFootiePlayerCharacter(int controller) const {
  if (controller < 0) return nullptr;
  for (const auto& team : mPlayers)
    for (FootieCharacter* p : team)
      if (p->IsInitialized() && p->GetController() == controller) return p;
  return nullptr;
}

FootieCharacter* MGFootie::GetPlayer(int team, int member) const {
  if (team < 0 || team >= kNumTeams || member < 0 || member >= kTeamSize) return nullptr;
  return mPlayers[team][member];
}

// Share of the allowed touches already used: 3 touches of 4 give 0.75. A limit of 0 gives 0, which
// also avoids dividing by zero.
float MGFootie::GetJugglePercentage() const {
  return mTouchLimit != 0 ? static_cast<float>(mTouches) / static_cast<float>(mTouchLimit) : 0.0f;
}

// The ball must be live, not held and in the player's own team's possession. The last toucher is
// refused, so one player cannot touch it twice in a row.
bool MGFootie::CanJuggleBall(const FootieCharacter* player) const {
  return mBall != nullptr && player != nullptr && !mBall->IsHeld() && mBall->IsLive() &&
         player->GetTeam() == mPossession && player != mLastToucher;
}

bool MGFootie::CanBlockBall(const FootieCharacter* player) const {
  return mBall != nullptr && player != nullptr && !mBall->IsHeld() && mBall->IsLive() &&
         player->GetTeam() != mPossession;
}

// The dive must also match the side of the current shot; a keeper going the wrong way fails here
// before any distance is measured.
bool MGFootie::IsBallInSavePosition(const FootieCharacter* player, FootieShotTarget target) const {
  if (mGameState != MGSTATE_GAME || target != mShotTarget || mBall == nullptr) return false;
  return IsBallStepInReach(player, &FootieField::IsBallInSavePosition);
}

bool MGFootie::IsBallInBlockPosition(const FootieCharacter* player) const {
  if (mGameState != MGSTATE_GAME || mBall == nullptr) return false;
  return IsBallStepInReach(player, &FootieField::IsBallInBlockPosition);
}

bool MGFootie::IsBallStepInReach(const FootieCharacter* player, FieldReach inReach) const {
  // The save and block reaches (0.5 and 0.3 m deep) are less than a fast shot travels in one world
  // step: test points along the ball's last step, at most 0.1 m apart, so a shot cannot step
  // through the keeper or the blocker.
  const hmVector3 b = mBall->GetPos(), from = mBall->GetLastPos(), p = player->GetPos();
  const float travel = std::sqrt(hmDistanceSquared(b, from));
  // One piece per started 0.1 m. A step of 0.35 m gives 4 pieces, tested at 0, 0.25, 0.5 and 0.75
  // of the way. A ball at rest gives 0 pieces and skips the loop. The limit of 16 bounds the work
  // and is reached at 1.5 m of travel and above.
  const int pieces = std::min(16, static_cast<int>(std::ceil(travel / 0.1f)));
  for (int i = 0; i < pieces; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(pieces);
    const hmVector3 at(from.x + (b.x - from.x) * t, from.y + (b.y - from.y) * t, from.z + (b.z - from.z) * t);
    if ((mField->*inReach)(&at, &p, player->GetTeam())) return true;
  }
  // The loop stops short of the end of the step, so the ball's present position is tested here.
  // This also covers a ball that did not move.
  return (mField->*inReach)(&b, &p, player->GetTeam());
}

bool MGFootie::IsBallInBlockShotPosition(const FootieCharacter* player) const {
  if (mGameState != MGSTATE_GAME || mBall == nullptr) return false;
  const hmVector3 b = mBall->GetPos(), p = player->GetPos();
  return mField->IsBallInBlockShotPosition(&b, &p, player->GetTeam());
}

bool MGFootie::IsBallBehindDefender(const FootieCharacter* player) const {
  if (!IsGameStarted() || mBall == nullptr) return false;
  const hmVector3 b = mBall->GetPos(), p = player->GetPos();
  return mField->IsBallBehindDefender(&b, &p, player->GetTeam());
}

// Estimates the milliseconds until the ball reaches the other team's save position, at its present
// speed: 6 m at 12 m per second gives 500. A ball without speed gives 0, so 0 does not by itself
// mean that it has arrived.
int MGFootie::PredictShotTime(const FootieCharacter* shooter, const FootieBall* ball) const {
  if (shooter == nullptr || ball == nullptr) return 0;
  const hmVector3 b = ball->GetPos();
  const float d = mField->GetDistanceToSavePosition(&b, (shooter->GetTeam() + 1) % kNumTeams);
  const float speed = hmMagnitude(ball->GetVelocity());
  return speed > 0.0f ? static_cast<int>(1000.0f * d / speed) : 0;
}

// Only tells whether player one is on the given team; callers pass the winning team. A negative
// team, meaning no winner, gives false.
bool MGFootie::IsPlayerOneOnWinningTeam(int team) const {
  if (team < 0 || team >= kNumTeams) return false;
  for (int i = 0; i < Teams::kTeamSize; ++i) {
    const int c = mTeams.Member(team, i).mControl;
    if (c == Teams::CONTROL_PLAYER || c == Teams::CONTROL_HUMAN1) return true;
  }
  return false;
}

// Every slot must be a computer player. An empty slot makes the answer false, just as a human
// does.
bool MGFootie::IsCPUTeam(int team) const {
  if (team < 0 || team >= kNumTeams) return false;
  for (int i = 0; i < Teams::kTeamSize; ++i)
    if (mTeams.Member(team, i).mControl != Teams::CONTROL_AI) return false;
  return true;
}

// Adds up the player's actions, each times its points. With 2 regular goals at 100 and 1 mega goal
// at 250 the sum is 450; a multiplier of 1.5 makes that 675 on the winning team. The fraction is
// cut off.
int MGFootie::GetPlayerScore(int controller, int, bool onWinningTeam) const {
  if (controller < 0 || controller >= 4) return 0;
  const Stats& s = mStats[controller];
  const unsigned sum = s.regularGoals * mPoints[0] + s.megaGoals * mPoints[1] + s.blockShots * mPoints[2] +
                       s.saves * mPoints[3] + s.blocks * mPoints[4];
  if (!onWinningTeam) return static_cast<int>(sum);
  return static_cast<int>(static_cast<float>(sum) * mWinnerMultiplier);
}

// The frame.

void MGFootie::UpdateGameLogic(int ms, int* result) {
  // The base update returns 1 to carry on. Another value is passed up to the caller and the rest
  // of the step is skipped.
  const int base = Minigame::Update(ms);
  if (base != 1) {
    *result = base;
    return;
  }
  if (mInputEnabled) HandleActions();
  mField->Update(ms);
  mBall->Update(ms);
  if (mNextHitter != nullptr && mBall->IsLive() && !mBall->IsShot()) {
    // A jumping player is measured against the perfect shot, one on the ground against the perfect
    // juggle, so the ring shows the timing for the action that would follow.
    const float d = mNextHitter->IsJumping() ? mNextHitter->GetDistanceFromPerfectShot(mBall)
                                             : mNextHitter->GetDistanceFromPerfectJuggle(mBall);
    // The first 0.2 of distance counts as perfect and gives 0. A distance of 1.0 gives about 0.8
    // and shows the ring; 2.0 gives about 1.8, above 1.7, and turns it off.
    const float v = hmfMax(hmfAbs(d) - 0.2f, 0.0f);
    if (v < 1.7f)
      mBall->EnableTimingRingEffect(v);
    else
      mBall->DisableTimingRingEffect();
  } else {
    mBall->DisableTimingRingEffect();
  }
  for (auto& team : mPlayers)
    for (FootieCharacter* p : team) p->Update(ms);
}

// Shows the bubble while a player is ready to serve. The frame after the serve hides it, and a
// later one turns off the indicator arrows that MGSTATE_GAME switched on, so both mark only the
// time around the serve.
void MGFootie::UpdateServeBubble() {
  const FootieCharacter* server = nullptr;
  for (const auto& team : mPlayers)
    for (const FootieCharacter* p : team)
      if (p->IsInitialized() && p->GetState() == FootieCharacter::STATE_SERVE_READY) server = p;
  if (server != nullptr) {
    int x = 0, y = 0;
    ServeBubbleScreenPoint(server, x, y);
    if (!mServeBubbleShown) PlayHud(28);
    // The first frame passes 1 and the following ones 2, which keeps the opening apart from a mere
    // move; 0 hides the bubble.
    MinigameHud::Get().ServeBubble_SetVisible(mServeBubbleShown ? 2 : 1, x, y);
    mServeBubbleShown = true;
    return;
  }
  if (mServeBubbleShown) {
    mServeBubbleShown = false;
    MinigameHud::Get().ServeBubble_SetVisible(0, -1, -1);
    PlayHud(29);
    PlayHud(80);
  } else if (mIndicatorArrowsOn) {
    DisablePlayerIndicatorArrows();
  }
}

// Projects a point above the server's position to HUD pixels and then adds the offset for team and
// slot. Without a viewport or kid, only the offset is returned.
void MGFootie::ServeBubbleScreenPoint(const FootieCharacter* server, int& x, int& y) const {
  x = y = 0;
  const VornGL::ViewPort* viewport = mScene != nullptr ? mScene->GetViewPort(0) : nullptr;
  const Character* kid = server->GetCharacter();
  if (viewport != nullptr && kid != nullptr) {
    hmVector3 p = kid->GetPosition();
    p.y += 1.2f;
    hmVector3 bent = p, up;
    // The point goes through the area manager's rendering transform first, so that the bubble
    // follows the kid where it is drawn and not where it is simulated.
    if (mAreaManager != nullptr) mAreaManager->CalcRenderingPosUp(p, bent, up);
    hmMatrix4 toClip;
    std::memcpy(&toClip, &viewport->GetViewProjectionMatrix(), sizeof toClip);
    float v[4];
    for (int j = 0; j < 4; ++j) v[j] = bent.x * toClip(0, j) + bent.y * toClip(1, j) + bent.z * toClip(2, j) + toClip(3, j);
    // A zero w cannot be divided by; x and y then stay 0 before the offsets.
    if (v[3] != 0.0f) {
      const Ren::Engine* engine = Ren::Engine::GetInstance();
      const float s = engine != nullptr && engine->IsWideScreen() ? 1.0f : 0.749415f;
      // Maps -1 to 1 onto a HUD 854 wide and 480 high, with y pointing down. On a wide screen x/w
      // of 0.5 gives 640, otherwise about 587, as the picture covers less of the HUD's width. A
      // y/w of 0.25 gives 180.
      x = static_cast<int>(427.0f + 427.0f * (v[0] / v[3]) * s);
      y = static_cast<int>(240.0f - 240.0f * (v[1] / v[3]));
    }
  }
  const int team = server->GetTeam() == 1 ? 1 : 0;
  const int slot = server->GetRole() == FOOTIE_ROLE_OFFENSE_LEFT ? 0 : 1;
  x += kFootieServeBubbleXPosition[team][slot];
  y += kFootieServeBubbleYPosition[team][slot];
}

void MGFootie::LookForPauseEvents() {
  if (mPaused) return;
  // Polls one pad per human in the game, at most 4. The first pad with a pause event ends the
  // search, whether or not the menu may open now.
  for (int i = 0; i < mHumanCount && i < 4; ++i) {
    const Controller* pad = Controller::Get(i);
    if (pad == nullptr || pad->GetEventState(EVENT_PAUSE_ON).mFired == 0) continue;
    if (mPauseMenuOpen || mPauseReopenDelay > 0) return;
    // The physics world has its own pause flag, so it is stopped here and released by the pause
    // callbacks below.
    if (mFootiePhysics != nullptr) mFootiePhysics->mPaused = true;
    OpenPauseMenu(Enums::MINIGAME_FOOTIE, i);
    return;
  }
}

// Returns 1 while the game goes on. States that run the logic check mGameState again afterwards
// where needed, because the step itself may have changed the state.
int MGFootie::UpdateState(int ms) {
  int result = 1;
  switch (mGameState) {
    case MGSTATE_PREGAME:
      UpdateGameLogic(ms, &result);
      // The request is cleared once it is used, so a later return to the pre-game state would not
      // start at once.
      if (mPlayRequested) {
        ClosePreGameScreen(true);
        InitializeVizoHud();
        mPlayRequested = false;
        ChangeGameState(MGSTATE_LOADING);
      }
      break;
    case MGSTATE_LOADING:
      UpdateGameLogic(ms, &result);
      // Waits for the HUD, but not for ever: a timeout lets the match start without it, and a
      // keeper challenge does not wait at all.
      if (mHudLoaded || mKeeperChallenge || mStateTime > static_cast<unsigned>(kLoadingTimeoutMs))
        ChangeGameState(MGSTATE_INTRO);
      break;
    case MGSTATE_INTRO:
      UpdateGameLogic(ms, &result);
      // Frees the physics after 500 ms, and play starts after 1000. Pausing is accepted only after
      // the release, since continuing from the menu unpauses the physics and would otherwise start
      // it too soon.
      if (!mIntroStarted && mStateTime > static_cast<unsigned>(kIntroReleaseMs)) {
        if (mFootiePhysics != nullptr) mFootiePhysics->mPaused = false;
        mIntroStarted = true;
      }
      if (mIntroStarted) LookForPauseEvents();
      if (mIntroStarted && mStateTime > static_cast<unsigned>(kIntroMs)) ChangeGameState(MGSTATE_GAME);
      break;
    case MGSTATE_GAME:
      UpdateGameLogic(ms, &result);
      if (mGameState == MGSTATE_GAME) UpdateServeBubble();
      LookForPauseEvents();
      break;
    case MGSTATE_FUMBLE:
      UpdateGameLogic(ms, &result);
      if (mGameState == MGSTATE_FUMBLE && mStateTime > static_cast<unsigned>(kFumbleMs)) {
        // The ball goes to the other team after a fumble, 0 to 1 or 1 to 0. In a keeper challenge
        // the same side keeps it, so the human stays on defense.
        if (!mKeeperChallenge) mPossession = (mPossession + 1) % kNumTeams;
        ResetServe(mPossession);
        ChangeGameState(MGSTATE_GAME);
      }
      LookForPauseEvents();
      break;
    case MGSTATE_GOAL:
      UpdateGameLogic(ms, &result);
      if (mGameState == MGSTATE_GOAL) UpdateGoal();
      LookForPauseEvents();
      break;
    case MGSTATE_OUTRO:
      UpdateGameLogic(ms, &result);
      UpdateOutro();
      LookForPauseEvents();
      break;
    case MGSTATE_POSTGAME:
      // 0 replays and 1 leaves. The choice goes back to -1 before it is acted on, so it cannot be
      // carried out twice.
      if (mPostGameChoice == 0) {
        mPostGameChoice = -1;
        ClosePostGameScreen(true);
        ResetMiniGame();
      } else if (mPostGameChoice == 1) {
        mPostGameChoice = -1;
        ClosePostGameScreen(true);
        ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
      }
      break;
    case MGSTATE_WAIT_FOR_TEARDOWN: {
      const BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
      // Reports the end once the fade is complete. Without a world there is no fade to wait for,
      // so the game ends at once.
      return world == nullptr || world->IsMinigameFadeEffectComplete() ? WorldMan::kEnded : 1;
    }
    default: break;
  }
  return result;
}

int MGFootie::Update(int ms) {
  // While paused the state clock stands still too, so no timed step of a goal or fumble is missed.
  if (mPaused) return 1;
  mStateTime += static_cast<unsigned>(ms);
  return UpdateState(ms);
}

// Plays the goal sequence by the state clock. The end is tested first, then the long celebration,
// and last the opening with its banner and score. The flags make each step happen once, however
// long a frame takes.
void MGFootie::UpdateGoal() {
  const unsigned t = mStateTime;
  const int scoringTeam = mScorer != nullptr ? mScorer->GetTeam() : 0;
  if (mWinningTeam >= 0 && !mResultShown && t > static_cast<unsigned>(kResultMs)) {
    ShowResultBanner();
    mResultShown = true;
  }
  bool finished;
  if (mMatchOver) {
    bool stillWinning = false;
    for (const FootieCharacter* p : mPlayers[scoringTeam])
      if (p->GetState() == FootieCharacter::STATE_END_GAME_WIN) stillWinning = true;
    // The long ending stops at its time limit, or earlier once the celebration has begun and no
    // member of the scoring team is still in the winning state.
    finished = t > static_cast<unsigned>(kGoalLongMs) || (mCelebrationStarted && !stillWinning);
  } else {
    finished = t > static_cast<unsigned>(kGoalShortMs);
  }
  if (finished) {
    // Catches up on what the timed steps did not do, for example when a long frame jumped over
    // them, so the score is right and the banner is gone before play resumes.
    if (!mScoreboardUpdated) MinigameHud::Get().Scoreboard_Update(scoringTeam, mGoals[scoringTeam]);
    if (mGoalAnimShown) MinigameHud::Get().GoalAnim_SetVisible(0, IsCPUTeam(scoringTeam));
    mScoreboardUpdated = true;
    mGoalAnimShown = false;
    const bool won = mWinningTeam >= 0;
    if (!won) {
      // Normally the team that conceded serves next: a goal by team 0 gives the ball to team 1. In
      // a keeper challenge the scoring side serves again.
      mPossession = mKeeperChallenge ? scoringTeam : (scoringTeam + 1) % kNumTeams;
      if (mCamera != nullptr) {
        mCamera->TransitionToGameplay(mPossession);
        mCamera->mAmbientSway = true;
      }
      ResetServe(mPossession);
    }
    // All flags of the sequence are cleared together, so that the next goal starts from the
    // beginning.
    mGoalAnimShown = mResultShown = mScoreboardUpdated = mCelebrationStarted = mMatchOver = false;
    mCelebrationCamera = false;
    mBall->DisableExplosionEffect();
    mBall->Show();
    ChangeGameState(won ? MGSTATE_OUTRO : MGSTATE_GAME);
    // UpdateOutro uses this flag to let one frame pass before it builds the results, so it must be
    // false on entry.
    if (won) mOutroStarted = false;
    return;
  }
  if (t > static_cast<unsigned>(kGoalShortMs)) {
    if (!mCelebrationStarted) {
      mCelebrationStarted = true;
      FootieCharacter* primary = mScorer;
      // The scorer leads the celebration unless the teammate started the match with a controller;
      // then the teammate leads.
      for (FootieCharacter* p : mPlayers[scoringTeam])
        if (p != mScorer && p->GetStartController() >= 0) primary = p;
      PlayCelebrationAnimations(primary);
    }
    if (!mCelebrationCamera && t > static_cast<unsigned>(kGoalCelebrationCameraMs)) {
      mCelebrationCamera = true;
      if (mCamera != nullptr) {
        mCamera->TransitionToGoalCelebration(scoringTeam);
        mCamera->mAmbientSway = false;
      }
    }
    if (mGoalAnimShown) MinigameHud::Get().GoalAnim_SetVisible(0, IsCPUTeam(scoringTeam));
    mGoalAnimShown = false;
    return;
  }
  // With team 0 as the winner of a keeper challenge, the banner and the timed score are skipped.
  // The finishing branch still updates the scoreboard.
  if (mKeeperChallenge && mWinningTeam == 0) return;
  if (!mGoalAnimShown && t > static_cast<unsigned>(kBannerFromMs) && t < static_cast<unsigned>(kBannerToMs)) {
    mGoalAnimShown = true;
    MinigameHud::Get().GoalAnim_SetVisible(1, IsCPUTeam(scoringTeam));
    PlayHud(81);
    // The reactions of both teams start together with the banner, guarded by the same flag, so
    // they are set once per goal.
    for (int i = 0; i < kTeamSize; ++i) {
      mPlayers[(scoringTeam + 1) % kNumTeams][i]->SetScoredUpon();
      mPlayers[scoringTeam][i]->SetScoredGoal();
    }
  } else if (mGoalAnimShown && t > static_cast<unsigned>(kBannerToMs)) {
    MinigameHud::Get().GoalAnim_SetVisible(0, IsCPUTeam(scoringTeam));
    mGoalAnimShown = false;
  }
  if (!mScoreboardUpdated && t > static_cast<unsigned>(kScoreboardMs)) {
    MinigameHud::Get().Scoreboard_Update(scoringTeam, mGoals[scoringTeam]);
    mScoreboardUpdated = true;
    PlayHud(82);
  }
}

void MGFootie::UpdateOutro() {
  if (!mOutroStarted) {
    mOutroStarted = true;
    return;
  }
  // Cleared before the screen closes, so UpdateHudCounters no longer writes to it, UnInitialize
  // does not close it again, and a replay knows to open a new one.
  mHudLoaded = false;
  MinigameHud::Get().ClearMinigameHandlers();
  WorldHud::Get().CloseVizoScreen();
  bool won = mWinningTeam >= 0 && IsPlayerOneOnWinningTeam(mWinningTeam);
  if (mKeeperChallenge && mStats[0].saves > mSavesToWin) won = true;
  if (won) {
    mResult = 1;
    mResult2 = 1;
  } else {
    mResult = 2;
    mResult3 = 2;
  }
  // Must follow the choice of mResult, which the single-player outcome and replay permission are
  // taken from; the screen record is then copied from this one.
  FillPostGameInfo();
  PostGameInfo screen;
  FillScreenInfo(screen);
  OpenPostGameScreen(Enums::MINIGAME_FOOTIE, &screen);
  ChangeGameState(MGSTATE_POSTGAME);
}

void MGFootie::FillPostGameInfo() {
  FootiePostGameInfo& info = mPostGame;
  info = FootiePostGameInfo();
  int players = 0;
  for (const TeamMember& m : mTeams.mMembers)
    if (IsHumanKind(m.mControl)) ++players;
  info.mNumPlayers = info.mNumPlayers2 = players;
  info.mWinningTeam = mWinningTeam;
  info.mStatsPerPlayer = 5;
  // Computer players are numbered after the humans. With one human on pad 0, that team lists 0 and
  // 1 and the other 2 and 3.
  int computer = players;
  for (int team = 0; team < kNumTeams; ++team) {
    int n = 0;
    // Humans come first in each team list, computer players after them. The running n keeps the
    // list without gaps and becomes the team size.
    for (const FootieCharacter* p : mPlayers[team])
      if (p->IsInitialized() && p->IsHuman()) {
        const int c = p->GetController();
        if (c >= 0 && c < 4) {
          const Stats& s = mStats[c];
          info.mScores[c] = GetPlayerScore(c, mDifficulty, team == mWinningTeam);
          info.mStats[c][0] = s.megaGoals;
          info.mStats[c][1] = s.regularGoals;
          info.mStats[c][2] = s.blockShots;
          info.mStats[c][3] = s.saves;
          info.mStats[c][4] = s.blocks;
        }
        info.mTeamMembers[team][n++] = c;
      }
    for (const FootieCharacter* p : mPlayers[team])
      if (p->IsInitialized() && !p->IsHuman()) info.mTeamMembers[team][n++] = computer++;
    info.mTeamSizes[team] = n;
  }
  // Needs the finished team lists and sizes, so it comes after the loop.
  BuildPlacementListTeamVsTeam(mWinningTeam, info.mTeamSizes, info.mTeamMembers, info.mPlacements);
  // A single player gets a win-or-lose outcome, and a replay only after a loss. Score slots 4 and
  // 5 carry the goals of the two teams: a 3 to 1 match stores 3 and 1. With more players the
  // outcome is the winning team.
  if (players < 2) {
    const bool won = mResult == 1;
    info.mOutcome = won ? 0 : 4;
    info.mAllowReplay = !won;
    info.mScores[4] = mGoals[0];
    info.mScores[5] = mGoals[1];
  } else {
    info.mOutcome = mWinningTeam;
  }
}

// The result banner: one player has the win-or-lose banner (0 won, 1 lost),
// more have the winning team's.
void MGFootie::ShowResultBanner() const {
  if (mTeams.mNumPlayers > 1)
    MinigameHud::Get().TeamWin_SetVisible(mWinningTeam, 1);
  else
    MinigameHud::Get().WinLose_SetVisible(IsPlayerOneOnWinningTeam(mWinningTeam) ? 0 : 1, 1);
}

// The post-game screen's record from the game's: the players, outcome,
// replay choice, statistics and scores; the team goals ride in the game's
// own values.
void MGFootie::FillScreenInfo(PostGameInfo& screen) const {
  const FootiePostGameInfo& info = mPostGame;
  screen = PostGameInfo();
  screen.mPlayerCount = info.mNumPlayers;
  int characters = 0;
  for (int team = 0; team < kNumTeams; ++team) characters += info.mTeamSizes[team];
  // The count is limited to what the screen's record can hold.
  screen.mCharacterCount = characters < PostGameInfo::kMaxCharacters ? characters : PostGameInfo::kMaxCharacters;
  screen.mWinningTeam = info.mWinningTeam;
  screen.mWinner = info.mOutcome;
  screen.mReplayAllowed = info.mAllowReplay ? 1 : 0;
  screen.mStatCount = static_cast<uint32_t>(info.mStatsPerPlayer);
  for (int i = 0; i < PostGameInfo::kMaxCharacters; ++i) {
    for (int k = 0; k < 5; ++k) screen.mStats[i][k] = info.mStats[i][k];
    screen.mScores[i] = info.mScores[i];
    screen.mPlacements[i] = info.mPlacements[i];
  }
  for (int i = 0; i < kTeamSize; ++i) {
    screen.mTeam1[i] = info.mTeamMembers[0][i];
    screen.mTeam2[i] = info.mTeamMembers[1][i];
  }
  // The same two slots that FillPostGameInfo uses for the team goals, past the per-player scores.
  screen.mGameValues[0] = info.mScores[4];
  screen.mGameValues[1] = info.mScores[5];
}

// Input.

void MGFootie::ServeCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  // The context pointer is the game given at registration, and the output's channel is used as the
  // controller number. The other gesture callbacks work the same way.
  if (output != nullptr && game != nullptr) static_cast<MGFootie*>(game)->ProcessServeGesture(output->channel);
}

void MGFootie::JuggleCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGFootie*>(game)->ProcessJuggleGesture(output->channel);
}

void MGFootie::ShotCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGFootie*>(game)->ProcessShotGesture(output->channel);
}

void MGFootie::DiveLeftCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGFootie*>(game)->ProcessDiveGesture(output->channel, true);
}

void MGFootie::DiveRightCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGFootie*>(game)->ProcessDiveGesture(output->channel, false);
}

// Gestures arrive outside the frame logic, so the handlers check the input and pause flags
// themselves. A serve counts only while the player is waiting to serve.
void MGFootie::ProcessServeGesture(int controller) {
  if (!mInputEnabled || mPaused) return;
  FootieCharacter* p = GetFootiePlayerCharacter(controller);
  if (p != nullptr && p->GetState() == FootieCharacter::STATE_SERVE_READY) p->AddServeInputEvent();
}

void MGFootie::ProcessJuggleGesture(int controller) {
  if (!mInputEnabled || mPaused) return;
  FootieCharacter* p = GetFootiePlayerCharacter(controller);
  if (p != nullptr && p->GetRole() != FOOTIE_ROLE_KEEPER) p->AddJumpInputEvent();
}

// Finds the peak of a swing: it goes through the stored samples and takes the first that is
// stronger than the one after it in the history. Magnitudes of 300, 500, 900 and 850 give 900 /
// 700, about 1.29. It returns 0 if the history runs out or ten comparisons find no peak.
float MGFootie::ReadSwingPower(int channel) {
  Vorn::Zemba::ZembaHistory* history = Vorn::Zemba::ZembaHistory::Peek();
  if (history == nullptr) return 0.0f;
  auto magnitude = [](const Vorn::Zemba::ZembaOutput* o) {
    const auto& g = o->remote.acc.gesture;
    return std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
  };
  for (int i = 0; i < 10; ++i) {
    const Vorn::Zemba::ZembaOutput* a = history->GetHistoryOutput(channel, i);
    const Vorn::Zemba::ZembaOutput* b = history->GetHistoryOutput(channel, i + 1);
    if (a == nullptr || b == nullptr) return 0.0f;
    if (magnitude(a) > magnitude(b)) return magnitude(a) / 700.0f;
  }
  return 0.0f;
}

void MGFootie::ProcessShotGesture(int controller) { ProcessShotGesture(controller, ReadSwingPower(controller)); }

void MGFootie::ProcessShotGesture(int controller, float power) {
  if (!mInputEnabled || mPaused) return;
  FootieCharacter* p = GetFootiePlayerCharacter(controller);
  if (p == nullptr) return;
  if (p->IsOnOffense()) {
    p->AddJumpInputEvent();
    // The power only rises: with 0.8 stored, a reading of 1.2 replaces it and 0.5 does not, so a
    // weak follow-up cannot spoil a strong swing.
    if (power > p->GetShotPower()) p->SetShotPower(power);
  } else if (p->GetRole() != FOOTIE_ROLE_KEEPER && p->GetState() != FootieCharacter::STATE_DEFENSIVE_JUMP) {
    p->AddJumpInputEvent();
  }
}

void MGFootie::ProcessDiveGesture(int controller, bool left) {
  if (!mInputEnabled || mPaused) return;
  FootieCharacter* p = GetFootiePlayerCharacter(controller);
  if (p == nullptr || p->GetRole() != FOOTIE_ROLE_KEEPER) return;
  const hmVector3 at = p->GetPos();
  if (!mField->IsCharacterInSavePosition(&at, p->GetTeam())) return;
  // The side of the current shot wins over the side of the gesture; left or right counts only
  // while no shot target is set.
  FootieShotTarget target = mShotTarget;
  if (target == FOOTIE_TARGET_NONE) target = left ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT;
  p->AddDiveInputEvent(target);
}

// Handles the pads' button events, with the same index for player and pad. What the action button
// does depends on the player's state and role, tested in order: serve, offense, blocker, keeper.
void MGFootie::HandleActions() {
  for (int index = 0; index < mTeams.mNumPlayers && index < 4; ++index) {
    FootieCharacter* p = GetFootiePlayerCharacter(index);
    const Controller* pad = Controller::Get(index);
    if (p == nullptr || pad == nullptr) continue;
    FootieCharacter* mate = Partner(p);
    if (pad->GetEventState(EVENT_FOOTIE_BUTTONA).mFired != 0 && mate != nullptr) {
      mate->AddTeammateMessageEvent();
      // The sender gets an event as well only when the partner is human.
      if (mate->IsHuman()) p->AddMessageSentEvent(mate);
    }
    // Swapping is for defense only, with a computer partner, and never in a keeper challenge,
    // where that partner is hidden.
    if (pad->GetEventState(EVENT_FOOTIE_SWAP).mFired != 0 && p->GetTeam() != mPossession && !mKeeperChallenge &&
        mate != nullptr && !mate->IsHuman())
      SwapControl(p, mate);
    if (pad->GetEventState(EVENT_FOOTIE_BUTTONB).mFired != 0) {
      if (p->GetState() == FootieCharacter::STATE_SERVE_READY) {
        p->AddServeInputEvent();
      } else if (p->IsOnOffense()) {
        // A juggle needs a falling ball, a player on the ground, and someone other than the last
        // toucher.
        if (p != mLastToucher && mBall->IsOnTheWayDown() && !p->IsJumping()) p->AddJuggleInputEvent(mBall);
      } else if (p->GetRole() == FOOTIE_ROLE_BLOCKER) {
        p->AddBlockShotInputEvent(hmRandRange(0, 1) == 0 ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT);
      } else if (p->GetRole() == FOOTIE_ROLE_KEEPER) {
        FootieShotTarget t = mShotTarget;
        if (t == FOOTIE_TARGET_NONE) t = hmRandRange(0, 1) == 0 ? FOOTIE_TARGET_LEFT : FOOTIE_TARGET_RIGHT;
        p->AddDiveInputEvent(t);
      }
    }
  }
}

// Returns the first other member of the player's team, which with two on each side is the partner.
FootieCharacter* MGFootie::Partner(const FootieCharacter* p) const {
  if (p == nullptr) return nullptr;
  const int team = p->GetTeam();
  if (team < 0 || team >= kNumTeams) return nullptr;
  for (FootieCharacter* m : mPlayers[team])
    if (m != p) return m;
  return nullptr;
}

// Exchanges the pads of two players. Everything is read before it is changed, as the calls below
// overwrite it.
void MGFootie::SwapControl(FootieCharacter* a, FootieCharacter* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  const int ca = a->GetController(), cb = b->GetController();
  const bool arrowA = a->IsPlayerIndicatorEnabled(), arrowB = b->IsPlayerIndicatorEnabled();
  a->DisablePlayerIndicatorArrow();
  b->DisablePlayerIndicatorArrow();
  // Both go to the computer first, so no pad ever belongs to two players. With pad 0 on a and none
  // (-1) on b, a stays with the computer and b takes pad 0.
  a->SetAIControl();
  b->SetAIControl();
  if (cb >= 0) a->SetPlayerControl(cb);
  if (ca >= 0) b->SetPlayerControl(ca);
  // The arrows were turned off before the change; if either was showing, both come back, now for
  // the new owners.
  if (arrowA || arrowB) {
    a->EnablePlayerIndicatorArrow();
    b->EnablePlayerIndicatorArrow();
  }
}

// Pause.

void MGFootie::OnPauseMenuLoaded() {
  mInputEnabled = false;
  Minigame::OnPauseMenuLoaded();
}

void MGFootie::OnPauseContinue() {
  if (mFootiePhysics != nullptr) mFootiePhysics->mPaused = false;
  mInputEnabled = true;
  Minigame::OnPauseContinue();
}

// ResetMiniGame leaves the game in the loading state with input off, so input returns only after
// the intro.
void MGFootie::OnPauseReset() {
  if (mFootiePhysics != nullptr) mFootiePhysics->mPaused = false;
  ResetMiniGame();
  Minigame::OnPauseReset();
}

void MGFootie::OnPauseQuit() {
  if (mFootiePhysics != nullptr) mFootiePhysics->mPaused = false;
  ClosePauseMenu();
  if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->StartMinigameFadeInEffect(-1);
  // Sets the state directly, as the fade has just been started above; going through
  // ChangeGameState would start it a second time.
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
}

void MGFootie::Draw(Ren::SceneContext&) {
  mField->Draw();
  mBall->Draw();
  for (auto& team : mPlayers)
    for (FootieCharacter* p : team) p->Draw();
}

// Undoes Initialize. The kids, ball and field must let go of the game's physics world before it is
// deleted near the end.
void MGFootie::UnInitialize() {
  if (Audio* audio = Audio::Instance()) {
    audio->StopMusic();
    audio->UnloadData(static_cast<AUDIODATA>(kAudioDataFootie));
  }
  // The HUD is still open only if the match did not reach its outro, for example after quitting
  // from the pause menu.
  if (mHudLoaded) {
    mHudLoaded = false;
    MinigameHud::Get().ClearMinigameHandlers();
    WorldHud::Get().CloseVizoScreen();
  }
  if (mScene != nullptr) mScene->SetViewPort(0, mSavedViewport);
  if (Vorn::Zemba::CallbackManager* gestures = Vorn::Zemba::CallbackManager::GetInstance()) gestures->Purge();
  // Pairs with the controller state that Initialize set on the same four pads.
  for (int p = 0; p < 4; ++p)
    if (Controller* c = Controller::Get(p)) c->PopState();
  for (auto& team : mPlayers)
    for (FootieCharacter* p : team) {
      Character* kid = p->GetCharacter();
      if (kid == nullptr) continue;
      // Read before the player is uninitialized, because it decides below whether the kid is
      // despawned or kept.
      const bool spawned = p->IsSpawned();
      // The player's own kid goes back to the walkable physics world, since it lives on after the
      // game.
      if (!spawned && kid->mPhysics != nullptr && mWalkPhysics != nullptr) {
        kid->mPhysics->RemoveFromCurrentWorld();
        kid->mPhysics->AddToWorld(mWalkPhysics);
      }
      p->UnInitialize();
      if (spawned && mCharacterManager != nullptr) mCharacterManager->DespawnCharacter(kid, true);
    }
  if (mArchiveHandle >= 0 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(mArchiveHandle);
  mArchiveHandle = -1;
  mTarManager->UnInitialize();
  mBall->UnInitialize();
  // mPhysicsManager still names the game's own world here, the one the ball was loaded into.
  // Restoring the pointer earlier would unload from the wrong world.
  FootieBall::Unload(mPhysicsManager);
  mField->UnInitialize();
  if (mCamera != nullptr) mCamera->SetMinigame(nullptr);
  mCamera = nullptr;
  Minigame::UnInitialize();
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = true;
  if (mFootiePhysics != nullptr) {
    mFootiePhysics->EnableCharacterCharacterCollisions();
    delete mFootiePhysics;
    mFootiePhysics = nullptr;
  }
  // Back to the walkable world's manager, now that the game's own one is gone and the old pointer
  // would dangle.
  if (mPhysicsManager != mWalkPhysics) mPhysicsManager = mWalkPhysics;
  RestoreArea();
}

// Plays a sound from the direction of the ball; without audio it does nothing. PlayHud uses a
// fixed azimuth of 0 instead, so its sounds do not move with the play.
void MGFootie::PlayBallSound(int sfx) const {
  if (Audio* audio = Audio::Instance())
    audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), Audio::GetAzimuth(mBall->GetPos()), 100);
}

void MGFootie::PlayHud(int sfx) const {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}
