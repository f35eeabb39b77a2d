/*
 * Runs a dodgeball match as a state machine, from the pre-game screen through loading, intro,
 * ready check, countdown, play and outro to the post-game screen and teardown. Initialize places
 * the court in the world, reads the rules, fills the teams and hooks up input; UnInitialize takes
 * this down again. Update advances the clock of the present state and calls UpdateState, which
 * runs UpdateGameLogic in the states of play and moves on through ChangeGameState. When
 * CheckIfGameIsOver finds a winner, EndRoundWith records it and UpdateOutro starts another round
 * or calls FinishGame.
 */
#include "minigames/teamball/mgdodgeball.h"

#include <cmath>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/tarmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcamera.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kAudioDataDodgeball = 11;
constexpr int kMusicDodgeball = 5;
// Compared with mStateMs, so these count from the start of the outro and not from one another: the
// message comes after 50 ms, the scoreboard after 1000 and the end after 3000.
constexpr int kOutroMessageMs = 50, kOutroScoreboardMs = 1000, kOutroEndMs = 3000;
constexpr int kPhysicsReleaseMs = 500, kIntroMs = 2000;
constexpr float kViewNear = 16.0f, kViewFieldOfView = 15.9f, kShadowExtent = 5.5f;
const hmVector3 kCenterTarget(-0.35f, 0.35f, 0.1f);
const hmVector3 kCenterPos(-23.1f, 12.1f, -0.7f);
const hmVector3 kDodgeballOverrideVisibilityTestLineStart(-8.0f, 2.0f, 2.0f);
const hmVector3 kDodgeballOverrideVisibilityTestLineEnd(-2.0f, 1.0f, 1.0f);
constexpr AnimationStateGraph::AnimStates kDodgeballCelebrationGenericAnims[4] = {
    AnimationStateGraph::ANIM_CELEB_GENERIC1, AnimationStateGraph::ANIM_CELEB_GENERIC2,
    AnimationStateGraph::ANIM_CELEB_GENERIC3, AnimationStateGraph::ANIM_CELEB_GENERIC4};
constexpr AnimationStateGraph::AnimStates kReadyAnims[4] = {
    AnimationStateGraph::ANIM_DB_READY1, AnimationStateGraph::ANIM_DB_READY2, AnimationStateGraph::ANIM_DB_READY3,
    AnimationStateGraph::ANIM_DB_READY4};

Minigame* MakeDodgeball(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGDodgeball(scene3d);
}

Camera* MakeDodgeballCamera() {
  return new ("Camera::DodgeballCamera", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DodgeballCamera;
}

// The downcast relies on MakeDodgeballCamera being the builder registered for CAMERA_DODGEBALL.
// The result is null without a camera manager, so callers test it.
DodgeballCamera* TheCourtCamera() {
  CameraManager* cameras = CameraManager::Get();
  return cameras != nullptr ? static_cast<DodgeballCamera*>(cameras->GetDodgeballCamera(0)) : nullptr;
}

void PlayHud(int sfx) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}

MinigameHud& Hud() { return MinigameHud::Get(); }

// The front end keeps running under the game, takes the game's HUD calls and
// opens its HUD screen.
void InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  Hud().SetupMinigameHandlers(Enums::MINIGAME_DODGEBALL);
  WorldHud::Get().OpenVizoScreen(MGDodgeball::kHudName);
}

}  // namespace

// The three tables share the level index, which is not the area number. GetLevelIndex is the
// reverse of this one and must change with it: area 2 gives level 1, and entry 1 here is area 2.
const Enums::AreaType MGDodgeball::kDodgeballArea[kNumLevels] = {
    static_cast<Enums::AreaType>(0), static_cast<Enums::AreaType>(2), static_cast<Enums::AreaType>(1)};
const hmVector3 MGDodgeball::kDodgeballOriginPosition[kNumLevels] = {
    hmVector3(46.2375f, 0.0f, -71.897f), hmVector3(85.1729f, -0.03575f, 0.3118f),
    hmVector3(-48.8432f, 1.19415f, 22.6057f)};
const float MGDodgeball::kDodgeballOriginRotation[kNumLevels] = {3.6838f, 2.4599f, 0.5337f};

// Both builders have to be registered before the world manager is asked for this game or the
// camera manager for its camera.
void MGDodgeball::Register() {
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_DODGEBALL, &MakeDodgeball);
  CameraManager::RegisterCameraBuilder(CAMERA_DODGEBALL, &MakeDodgeballCamera);
}

// These objects live until the destructor, and rounds and replays reuse them. The arrays are
// filled to their full length; mNumBalls and mTeamSize later decide how many take part.
MGDodgeball::MGDodgeball(Ren::Scene* scene) : Minigame(scene) {
  mCode = MGID("DBLL");
  for (Dodgeball*& ball : mBalls)
    ball = new ("Minigame::Dodgeball", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Dodgeball(this);
  mCourt = new ("Minigame::DodgeballCourt", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DodgeballCourt;
  for (auto& team : mKids)
    for (DodgeballCharacter*& kid : team)
      kid = new ("Minigame::DodgeballCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DodgeballCharacter(this);
  for (auto& team : mBallAssignment)
    for (int& b : team) b = -1;
  for (int i = 0; i < 4; ++i) mReadyAnims[i] = kReadyAnims[i];
  hmSetIdentity(mCourtMatrix);
  hmSetIdentity(mCourtInverse);
  mTarManager = new ("MGDodgeball::mTarManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) TarManager;
}

MGDodgeball::~MGDodgeball() {
  for (auto& team : mKids)
    for (DodgeballCharacter*& kid : team) {
      delete kid;
      kid = nullptr;
    }
  for (Dodgeball*& ball : mBalls) {
    delete ball;
    ball = nullptr;
  }
  delete mCourt;
  mCourt = nullptr;
  delete mTarManager;
  mTarManager = nullptr;
}

int MGDodgeball::GetLevelIndex(int area) {
  if (area == 1) return 2;
  if (area == 2) return 1;
  return 0;
}

void MGDodgeball::InitTransformMatrix() {
  float r = kDodgeballOriginRotation[mLevel];
  while (r < 0.0f) r += 2.0f * kPi;
  while (r >= 2.0f * kPi) r -= 2.0f * kPi;
  // The rotation is written first and the court's origin then goes into row 3, where the
  // translation sits because points multiply from the left. The inverse used below holds for a
  // rotation plus a translation, so no scale may be added here.
  hmMatrix4RotationY(r, mCourtMatrix);
  const hmVector3& o = kDodgeballOriginPosition[mLevel];
  mCourtMatrix(3, 0) = o.x;
  mCourtMatrix(3, 1) = o.y;
  mCourtMatrix(3, 2) = o.z;
  Vorn::Math::Matrix44InverseRotTrans(mCourtMatrix, mCourtInverse);
}

bool MGDodgeball::IsPausedNow() const { return mPaused; }

// A failed set-up still runs through all the loading steps and then enters teardown instead of
// opening the pre-game screen. Two things cause it: a level without a court, which is replaced by
// 0 so the tables can still be indexed, and a team that ends up without a kid.
void MGDodgeball::Initialize(const World* world) {
  mSetUpFailed = false;
  // With several players the first rule value names the area; otherwise the level already held is
  // used.
  if (mTeams.mNumPlayers > 1 && mRules != nullptr) mLevel = GetLevelIndex(mRules[0]);
  if (mLevel < 0 || mLevel >= kNumLevels) {
    PRINT_string("MGDodgeball: level %d has no court; the game does not start\n", mLevel);
    mLevel = 0;
    mSetUpFailed = true;
  }
  InitTransformMatrix();
  SetArea(kDodgeballArea[mLevel]);
  mControlType = CONTROL_TYPE_DODGEBALL;
  mCameraType = CAMERA_DODGEBALL;
  mGameState = MGSTATE_PREGAME;
  mStateMs = 0;
  mPhysicsReleased = false;
  Minigame::Initialize(world);
  // Physics stays paused through the pre-game screen and loading; the intro state releases it once
  // kPhysicsReleaseMs has passed.
  if (mPhysicsManager != nullptr) mPhysicsManager->mPaused = true;
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = false;
  if (mAreaManager != nullptr) {
    hmVector3 a, b;
    hmMult(kDodgeballOverrideVisibilityTestLineStart, mCourtMatrix, a);
    hmMult(kDodgeballOverrideVisibilityTestLineEnd, mCourtMatrix, b);
    mAreaManager->GetAreaDrawManager().SetOverrideVisibilityLine(a, b);
  }
  mCourt->Initialize(&mCourtMatrix, mPhysicsManager);
  // Settles the number of balls and, in some dares, the court's bias for placing them. It
  // therefore runs after the court is initialized and before the loop below asks for ball
  // positions.
  InitGameLogicState();
  if (AssetManager::sAssetManagerInstance != nullptr)
    mArchiveHandle = AssetManager::sAssetManagerInstance->LoadEverythingInBigfile(kArchiveName, true, MemMgr::DEF_POOL);
  Dodgeball::Load(mPhysicsManager);
  for (int i = 0; i < mNumBalls; ++i) {
    hmMatrix4 at;
    hmMatrix4FromTranslation(mCourt->GetBallStartPosition(i, mNumBalls), at);
    mBalls[i]->Initialize(&at);
  }
  CString textures(kIndicatorTextures);
  mTarManager->Initialize(textures);
  InitializeDodgeballTeam();
  InitCharacterAbilities();
  for (int p = 0; p < 4; ++p)
    if (Controller* c = Controller::Get(p)) c->SetCurrentControllerState(STATE_DODGEBALL);
  // The callbacks are registered with this object's pointer, so they have to be gone before the
  // game is; UnInitialize purges them.
  if (Vorn::Zemba::CallbackManager* gestures = Vorn::Zemba::CallbackManager::GetInstance()) {
    gestures->RegisterCallback("DB_Throw", &ThrowCallback, this);
    gestures->RegisterCallback("DB_DodgeLeft", &DodgeLeftCallback, this);
    gestures->RegisterCallback("DB_DodgeRight", &DodgeRightCallback, this);
    gestures->RegisterCallback("DB_Boost", &BoostCallback, this);
  }
  SetupViewAndCamera();
  if (Audio* audio = Audio::Instance()) {
    audio->LoadData(static_cast<AUDIODATA>(kAudioDataDodgeball));
    audio->PlayMusic(static_cast<AUDIOMUSICTYPES>(kMusicDodgeball));
    audio->ResetMinigame();
  }
  if (mSetUpFailed) {
    ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
    return;
  }
  OpenPreGameScreen(Enums::MINIGAME_DODGEBALL);
  mCountdownPaused = false;
  mReturningFromPause = false;
  AssignReadyStateAnimations();
}

// Runs after the teams are filled, because the last loop hands the camera angle to the kids taking
// part. The old scene options are kept before they are changed, and mViewportSaved tells
// UnInitialize that there is something to put back.
void MGDodgeball::SetupViewAndCamera() {
  if (mScene != nullptr) {
    mSavedViewport = mScene->GetSceneOptions(0);
    Ren::SceneOptions options = mSavedViewport;
    const Ren::Engine* engine = Ren::Engine::GetInstance();
    options.mNear = kViewNear;
    options.mFieldOfView =
        engine != nullptr && engine->IsWideScreen() ? Ren::Scene::CalcWidescreenFOV(kViewFieldOfView) : kViewFieldOfView;
    mScene->SetViewPort(0, options);
    mViewportSaved = true;
  }
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) {
    Ren::ShadowViewOptions options;
    const hmVector3 origin(mCourtMatrix(3, 0), mCourtMatrix(3, 1), mCourtMatrix(3, 2));
    hmVector3 up;
    options.mFocusPoint = origin;
    if (mAreaManager != nullptr) mAreaManager->CalcRenderingPosUp(origin, options.mFocusPoint, up);
    // Row 0 is the court's x axis in world terms, so the shadow view is turned with the court
    // whatever its rotation.
    options.mUpDirection = hmVector3(mCourtMatrix(0, 0), mCourtMatrix(0, 1), mCourtMatrix(0, 2));
    options.mWidthExtent = kShadowExtent;
    options.mLengthExtent = kShadowExtent;
    shadows->SetViewport(Ren::ShadowManager::SHADOW_VIEW_1, options);
    shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_VIEW_1;
  }
  DodgeballCamera* cam = TheCourtCamera();
  if (cam == nullptr) return;
  cam->SetTransform(mCourtMatrix);
  cam->SetCenterTarget(kCenterTarget);
  cam->SetCenterPos(kCenterPos);
  hmVector3 v;
  hmSub(kDodgeballOriginPosition[mLevel], cam->GetPos(false), v);
  cam->SetCameraToCourtAngle(v);
  // Heading of the line from the camera to the court's origin. Team 1 gets half a turn more: 0.5
  // for team 0 becomes about 3.64 for team 1.
  const float angle = hmAngle(v).GetValue();
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < mTeamSize[team]; ++i) mKids[team][i]->SetCameraToCourtAngle(team == 1 ? angle + kPi : angle);
}

// Three blocks of three dare numbers each have a collection of their own. Another dare number
// gives nullptr, which ReadTunables turns into zeros; both teams are then empty and the set-up
// fails.
const char* MGDodgeball::GetTunablesCollectionName() const {
  if (mTeams.mNumPlayers > 1) return "tunables";
  const int dare = static_cast<int>(mDareType);
  if (dare == -1) return "tunables";
  if (dare >= 38 && dare <= 40) return "endurance_dares";
  if (dare >= 41 && dare <= 43) return "team_flurry_dares";
  if (dare >= 44 && dare <= 46) return "dodge_dares";
  return nullptr;
}

void MGDodgeball::ReadTunables() {
  const char* name = GetTunablesCollectionName();
  bkDBCollection* db = name != nullptr ? bkIDatabase::GetCollection(kClassName, name) : nullptr;
  const int i = GetArrayIndexFromDiffLevel(mDifficulty);
  // Both helpers give zero or false without a collection, so the reads below need no null test.
  // They index by difficulty, while game_play_type is read from entry 0 for all difficulties.
  auto u32 = [&](const char* key) { return db != nullptr ? db->GetUInt32FromArray(key, i) : 0u; };
  auto flag = [&](const char* key) { return db != nullptr && db->GetBoolFromArray(key, i); };
  const int type = db != nullptr ? db->GetInt32FromArray("game_play_type", 0) : 0;
  // A type outside the enumeration becomes TIME_SURVIVE, so the switches on mGamePlayType always
  // find a case.
  mGamePlayType = type >= TIME_SURVIVE && type <= DODGE_N_BALLS ? static_cast<GamePlayType>(type) : TIME_SURVIVE;
  mWinValue = db != nullptr ? db->GetInt32FromArray("game_play_win_value", i) : 0;
  mInstantOpponentRevive = flag("instant_opponent_revive");
  // The limits are applied while the value is still unsigned, since a very large number could turn
  // negative as an int. ClampSizes afterwards cuts the counts to what the arrays hold.
  mTeamSize[0] = static_cast<int>(u32("num_characters_player_team") > 8 ? 8 : u32("num_characters_player_team"));
  mTeamSize[1] = static_cast<int>(u32("num_characters_ai_team") > 8 ? 8 : u32("num_characters_ai_team"));
  mNumBalls = static_cast<int>(u32("number_balls") > 64 ? 64 : u32("number_balls"));
  mUserCanCatch = flag("user_can_catch");
  mReviveOnCatch = flag("revive_on_catch");
  mUserEliminatedOnCatch = flag("user_eliminated_on_catch");
  mBallsOnAISideAlways = flag("balls_on_ai_side_always");
  mMaxBallInactiveMs = static_cast<int>(u32("dodgeball_max_inactive_time") > 600000 ? 600000
                                                                                   : u32("dodgeball_max_inactive_time"));
  if (db != nullptr) bkIDatabase::DestroyCollection(db);
}

// Needs a non-null mRules with at least five values; the caller checks the pointer. Entry 0, the
// area, has already been used by Initialize.
void MGDodgeball::ReadRules() {
  mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(mRules[1]);
  mWinValue = mRules[2];
  mNumBalls = mRules[3];
  // The team size is coded: 0 means two kids, 2 means four, and other values mean three.
  const int size = mRules[4] == 0 ? 2 : mRules[4] == 2 ? 4 : 3;
  mTeamSize[0] = mTeamSize[1] = size;
  mGamePlayType = BEST_OF_N_ROUNDS;
  mInstantOpponentRevive = false;
  mUserCanCatch = true;
  mReviveOnCatch = true;
  mUserEliminatedOnCatch = false;
  mBallsOnAISideAlways = false;
  mMaxBallInactiveMs = 5000;
}

// Loops over mBalls and mKids trust these counts, so a negative one becomes 0 and one that is too
// large becomes the array's limit.
void MGDodgeball::ClampSizes() {
  if (mNumBalls > kMaxBalls || mNumBalls < 0) {
    PRINT_string("MGDodgeball: %d balls asked for; %d take part\n", mNumBalls, mNumBalls < 0 ? 0 : kMaxBalls);
    mNumBalls = mNumBalls < 0 ? 0 : kMaxBalls;
  }
  for (int team = 0; team < kNumTeams; ++team)
    if (mTeamSize[team] > kMaxTeamSize || mTeamSize[team] < 0) {
      PRINT_string("MGDodgeball: team %d of %d asked for; at most %d play\n", team, mTeamSize[team], kMaxTeamSize);
      mTeamSize[team] = mTeamSize[team] < 0 ? 0 : kMaxTeamSize;
    }
}

void MGDodgeball::InitGameLogicState() {
  mNumTeams = kNumTeams;
  if (mTeams.mNumPlayers > 1 && mRules != nullptr)
    ReadRules();
  else
    ReadTunables();
  ClampSizes();
  mTimeLimit = 0;
  mRoundsToPlay = 1;
  mDodgesNeeded = 0;
  // mWinValue changes its unit with the play type: seconds to survive, rounds to play or dodges to
  // make. The two targets that do not apply keep the neutral values set just above.
  switch (mGamePlayType) {
    case TIME_SURVIVE: mTimeLimit = mWinValue; break;
    case BEST_OF_N_ROUNDS: mRoundsToPlay = mWinValue; break;
    case DODGE_N_BALLS: mDodgesNeeded = mWinValue; break;
  }
  if (mBallsOnAISideAlways) mCourt->SetBallPositioningBias(true, true);
  mRoundWins[0] = mRoundWins[1] = 0;
  mWinningTeam = -1;
  mRound = 1;
  mGameOver = false;
  mEliminationOrder = 0;
  mWinMessageShown = false;
  mRoundsPlayed = 0;
  mGameMs = 0;
  ResetStats();
}

void MGDodgeball::ResetStats() {
  for (Stats& s : mStats) s = Stats();
  bkDBCollection* db = bkIDatabase::GetCollection(kClassName, "scoring");
  if (db == nullptr) return;
  const int i = GetArrayIndexFromDiffLevel(mDifficulty);
  // Without a scoring collection, or with an index past the end of hit_points, the point values
  // stay as they were. The other four arrays are read with the same index and need to be as long
  // as hit_points.
  if (i < db->GetArrayCount("hit_points")) {
    mHitPoints = static_cast<int>(db->GetUInt32FromArray("hit_points", i));
    mDodgePoints = static_cast<int>(db->GetUInt32FromArray("dodge_points", i));
    mCatchPoints = static_cast<int>(db->GetUInt32FromArray("catch_points", i));
    mBlockPoints = static_cast<int>(db->GetUInt32FromArray("block_points", i));
    mPowerHitPoints = static_cast<int>(db->GetUInt32FromArray("powerhit_points", i));
  }
  bkIDatabase::DestroyCollection(db);
}

bool MGDodgeball::TeamHoldsLocalPlayer(int team) const {
  for (int s = 0; s < kMaxTeamSize; ++s) {
    const int c = mTeams.Member(team, s).mControl;
    if (c == Teams::CONTROL_PLAYER || c == Teams::CONTROL_HUMAN1) return true;
  }
  return false;
}

bool MGDodgeball::TeamHoldsNonComputer(int team) const {
  for (int s = 0; s < kMaxTeamSize; ++s) {
    const int c = mTeams.Member(team, s).mControl;
    if (c != Teams::CONTROL_EMPTY && c != Teams::CONTROL_AI) return true;
  }
  return false;
}

// Gives -1 when neither team holds the local player. That never equals a winning team of 0 or 1,
// so the callers treat it as a loss.
int MGDodgeball::PlayerOneTeam() const {
  for (int team = 0; team < kNumTeams; ++team)
    if (TeamHoldsLocalPlayer(team)) return team;
  return -1;
}

void MGDodgeball::InitializeDodgeballTeam() {
  const bool single = mTeams.mNumPlayers <= 1;
  for (int team = 0; team < kNumTeams; ++team) {
    int made = 0;
    const bool mixed = single && TeamHoldsNonComputer(team);
    // A slot that yields no character is skipped, and made closes the gap: if slot 1 of three
    // fails, the character of slot 2 becomes kid 1. Kids below mTeamSize are thus filled without
    // holes, which the loops elsewhere depend on.
    for (int slot = 0; slot < mTeamSize[team]; ++slot) {
      const TeamMember& entry = mTeams.Member(team, slot);
      Character* character = nullptr;
      bool spawned = false;
      int player = -1;
      if (entry.mControl == Teams::CONTROL_PLAYER) {
        character = mCharacterManager != nullptr ? mCharacterManager->GetPlayerCharacter(0) : nullptr;
        player = 0;
      } else if (entry.mControl >= Teams::CONTROL_HUMAN1 && entry.mControl <= Teams::CONTROL_AI) {
        const hmVector3 at = mCourt->GetStartPosition(made, team, mTeamSize[team]);
        character = mCharacterManager != nullptr
                        ? mCharacterManager->SpawnCharacter(entry.mKey, &at, nullptr, 0, false, -1, -1)
                        : nullptr;
        spawned = character != nullptr;
        if (entry.mControl != Teams::CONTROL_AI) player = entry.mControl - Teams::CONTROL_HUMAN1;
      }
      if (character == nullptr) continue;
      // The later test wins. In a single-player game a team with a human gets medium, but on
      // expert the kids after the first are set to hard, whichever team they are in.
      Enums::MiniGameDifficultyLevel d = mDifficulty;
      if (mixed) d = Enums::DIFFICULTY_MEDIUM;
      if (mDifficulty == Enums::DIFFICULTY_EXPERT && made > 0) d = Enums::DIFFICULTY_HARD;
      DodgeballCharacter* kid = mKids[team][made];
      mSpawned[team][made] = spawned;
      kid->Initialize(character, d, &mCourtMatrix, mTarManager, spawned);
      kid->SetStartPos(mCourt->GetStartPosition(made, team, mTeamSize[team]));
      kid->SetStartRot(mCourt->GetStartDirection(made, team, mTeamSize[team]));
      kid->SetStartTeam(team);
      kid->SetStartPlayerControl(player);
      ++made;
    }
    if (made < mTeamSize[team]) {
      PRINT_string("MGDodgeball: team %d has %d of its %d kids; it plays with %d\n", team, made, mTeamSize[team], made);
      // Shrinking the team keeps unfilled kids out of the loops that run to mTeamSize.
      mTeamSize[team] = made;
      // The places were worked out for the larger team.
      for (int i = 0; i < made; ++i) {
        mKids[team][i]->SetStartPos(mCourt->GetStartPosition(i, team, made));
        mKids[team][i]->ResetRound();
      }
    }
    for (QueueEntry& e : mQueues[team]) e = QueueEntry();
    mQueueLength[team] = 0;
  }
  if (mTeamSize[0] == 0 || mTeamSize[1] == 0) {
    PRINT_string("MGDodgeball: a team has no kid; the game ends unplayed\n");
    mSetUpFailed = true;
  }
}

// Abilities belong to a team, not to a kid. With several players both teams get the power, mega
// and boost abilities. Otherwise the local player's team takes them from the profile, getting none
// without one, and the other team may use power or mega throws when their tunable percentage is
// not zero.
void MGDodgeball::InitCharacterAbilities() {
  const bool multi = mTeams.mNumPlayers > 1;
  const char* name = GetTunablesCollectionName();
  bkDBCollection* db = name != nullptr ? bkIDatabase::GetCollection(kClassName, name) : nullptr;
  const int raw = static_cast<int>(mDifficulty);
  const bool aiMega = db != nullptr && db->GetUInt8FromArray("ai_mega_throw_percentage", raw) != 0;
  const bool aiPower = db != nullptr && db->GetUInt8FromArray("ai_power_throw_percentage", raw) != 0;
  if (db != nullptr) bkIDatabase::DestroyCollection(db);
  const CharacterProfile* profile = CharacterProfile::mInstance;
  for (int team = 0; team < kNumTeams; ++team) {
    bool* a = mAbilities[team];
    a[ABILITY_POWER_UPGRADE] = false;
    a[ABILITY_BLOCK] = true;
    a[ABILITY_FAKE] = true;
    if (multi) {
      a[ABILITY_POWER] = a[ABILITY_MEGA] = a[ABILITY_BOOST] = true;
    } else if (TeamHoldsLocalPlayer(team)) {
      a[ABILITY_POWER] = profile != nullptr && profile->HasAbility(0);
      a[ABILITY_BOOST] = profile != nullptr && profile->HasAbility(1);
      a[ABILITY_MEGA] = profile != nullptr && profile->HasAbility(2);
    } else {
      a[ABILITY_BOOST] = true;
      a[ABILITY_MEGA] = aiMega;
      a[ABILITY_POWER] = aiPower;
    }
  }
}

DodgeballCharacter* MGDodgeball::GetDodgeballCharacter(const Character* character) const {
  // Without this test a null argument could match a kid that has no character.
  if (character == nullptr) return nullptr;
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < mTeamSize[team]; ++i)
      if (mKids[team][i]->GetCharacter() == character) return mKids[team][i];
  return nullptr;
}

DodgeballCharacter* MGDodgeball::GetDodgeballCharacter(int team, int index) const {
  if (team < 0 || team >= kNumTeams || index < 0 || index >= mTeamSize[team]) return nullptr;
  return mKids[team][index];
}

DodgeballCharacter* MGDodgeball::GetDodgeballPlayerCharacter(int player) const {
  if (player < 0) return nullptr;
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < mTeamSize[team]; ++i)
      if (mKids[team][i]->GetCharacter() != nullptr && mKids[team][i]->GetPlayerIndex() == player) return mKids[team][i];
  return nullptr;
}

int MGDodgeball::CalcScore(int player) const {
  if (player < 0 || player >= 4) return 0;
  const Stats& s = mStats[player];
  // Power and mega hits share one value and are counted apart from plain hits. At 10 a hit and 25
  // a power hit, three hits, one power hit and one mega hit make 30 + 50 = 80.
  return mHitPoints * s.hits + mDodgePoints * s.dodges + mCatchPoints * s.catches + mBlockPoints * s.blocks +
         mPowerHitPoints * (s.powerHits + s.megaHits);
}

void MGDodgeball::AssignReadyStateAnimations() {
  AnimStates left[4] = {kReadyAnims[0], kReadyAnims[1], kReadyAnims[2], kReadyAnims[3]};
  int n = 4;
  for (int slot = 0; slot < 4; ++slot) {
    // Draws without repeats: the last animation left fills the gap of the one taken. If entry 1 of
    // four is picked, entry 3 moves into its place and the next draw covers entries 0 to 2.
    const int pick = hmRandRange(0, n - 1);
    mReadyAnims[slot] = left[pick];
    left[pick] = left[--n];
  }
}

void MGDodgeball::AssignCelebrationAnimations() {
  if (mWinningTeam < 0) return;
  bool used[4] = {};
  for (int i = 0; i < mTeamSize[mWinningTeam]; ++i) {
    DodgeballCharacter* kid = mKids[mWinningTeam][i];
    if (kid->GetCharacter() == nullptr || kid->IsEliminated()) continue;
    AnimStates anim = AnimationStateGraph::ANIM_DB_WINNER;
    if (!mTeams.Member(mWinningTeam, i).mBoss) {
      const AnimStates own = kid->GetCharacter()->GetCelebrationAnimation();
      if (own != CharacterState::kNoAnimState && hmRandRange(0, 99) < 50) {
        anim = own;
      } else {
        // The generic animations are handed out without repeats while unused ones remain; once all
        // four are taken, the first is used again.
        int free[4], n = 0;
        for (int g = 0; g < 4; ++g)
          if (!used[g]) free[n++] = g;
        const int g = n > 0 ? free[hmRandRange(0, n - 1)] : 0;
        used[g] = true;
        anim = kDodgeballCelebrationGenericAnims[g];
      }
    }
    kid->SetWinOrLose(true, anim);
  }
}

// Clears what belongs to one round. Round wins, the round number and mStats are left alone, so
// points add up over the whole match.
void MGDodgeball::ResetRound() {
  for (int team = 0; team < kNumTeams; ++team) {
    for (int i = 0; i < mTeamSize[team]; ++i)
      if (mKids[team][i]->GetCharacter() != nullptr) mKids[team][i]->ResetRound();
    for (int& b : mBallAssignment[team]) b = -1;
    for (QueueEntry& e : mQueues[team]) e = QueueEntry();
    mQueueLength[team] = 0;
  }
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->ResetRound();
  mTimerVisible = false;
  mHitCounterVisible = false;
  mEliminationOrder = 0;
  mGameMs = 0;
  AssignReadyStateAnimations();
  if (Audio* audio = Audio::Instance()) audio->ResetMinigame();
}

void MGDodgeball::ResetMiniGame() {
  // A reset from the pause menu usually finds the HUD open and clears it in place. After
  // FinishGame has closed it, mHudLoaded is false and the HUD is opened again, and the loading
  // state waits for it.
  if (mHudLoaded) {
    Hud().Scoreboard_Reset();
    Hud().Scoreboard_SetVisible(0, 0, 0, 0);
    Hud().ResetAllWinLoseHuds();
    mScoreboardVisible = false;
    mWinMessageShown = false;
  } else {
    InitializeVizoHud();
  }
  mRoundWins[0] = mRoundWins[1] = 0;
  mPostGameChoice = -1;
  mGameOver = false;
  mRound = 1;
  mRoundsPlayed = 0;
  mWinningTeam = -1;
  ResetStats();
  ResetRound();
  ChangeGameState(MGSTATE_LOADING);
}

// Setting mStateMs to zero makes the time limits in UpdateState count from entry into the state.
// For the outro, mGameOver and mWinningTeam must be set before the call, since the celebrations
// are chosen here.
void MGDodgeball::ChangeGameState(MinigameState state) {
  mGameState = state;
  mStateMs = 0;
  switch (state) {
    case MGSTATE_INTRO:
      mRoundVisible = true;
      Hud().Round_SetVisible(mRound, mRoundsToPlay, 1);
      mThrowEnabled = mDodgeEnabled = mBoostWindowOpen = false;
      PlayHud(74);
      break;
    case MGSTATE_WAIT_FOR_READY:
      mRoundVisible = false;
      mScoreboardVisible = false;
      Hud().Round_SetVisible(mRound, mRoundsToPlay, 0);
      Hud().Scoreboard_SetVisible(0, 0, 0, 0);
      PlayHud(35);
      break;
    case MGSTATE_COUNTDOWN:
      mStartAnimComplete = false;
      Hud().GameStartAnim_Play();
      break;
    case MGSTATE_OUTRO:
      mTimerVisible = false;
      mHitCounterVisible = false;
      Hud().Timer_SetVisible(0);
      Hud().HitCounter_SetVisible(false);
      if (mGameOver) AssignCelebrationAnimations();
      break;
    case MGSTATE_WAIT_FOR_TEARDOWN:
      mThrowEnabled = mDodgeEnabled = mBoostWindowOpen = false;
      if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->StartMinigameFadeInEffect(-1);
      break;
    default: break;
  }
}

void MGDodgeball::UpdateCamera() {
  // The extents start at zero, so the court's centre is always inside them. Kids between z = -1
  // and z = 3 give an offset of 1.0 and a spread of 4; kids off the court are left out.
  float maxX = 0.0f, minX = 0.0f, maxZ = 0.0f, minZ = 0.0f;
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < mTeamSize[team]; ++i) {
      const DodgeballCharacter* kid = mKids[team][i];
      if (kid->GetCharacter() == nullptr || !kid->IsOnCourt()) continue;
      const hmVector3 c = mCourt->ToCourt(kid->GetPos());
      if (c.x > maxX) maxX = c.x;
      if (c.x < minX) minX = c.x;
      if (c.z > maxZ) maxZ = c.z;
      if (c.z < minZ) minZ = c.z;
    }
  DodgeballCamera* cam = TheCourtCamera();
  if (cam == nullptr) return;
  cam->SetDesiredOffset(hmVector3(0.0f, 0.0f, 0.5f * (maxZ + minZ)));
  cam->SetLargestDistances(maxX > -minX ? maxX : -minX, maxZ - minZ);
}

// The base class result is passed on when it differs from 1, the value for carrying on. Actions
// are handled before the kids move and the balls follow the kids, so the camera, the elimination
// queues and the loose balls are worked out from this update's positions.
void MGDodgeball::UpdateGameLogic(int ms, int* result) {
  const int base = Minigame::Update(ms);
  if (base != 1) *result = base;
  HandleActions(ms);
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < mTeamSize[team]; ++i) mKids[team][i]->Update(ms);
  mCourt->Update(ms);
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->Update(ms);
  UpdateCamera();
  UpdateEliminatedPlayers(ms);
  AssignLooseBalls();
  // Brings back at most one kid of team 1 per update, so a longer queue empties over several
  // updates.
  if (mInstantOpponentRevive && mQueueLength[1] > 0) RemoveNextCharacterFromEliminationQueueAtRandomLocation(1);
}

void MGDodgeball::LookForPauseEvents() {
  if (mPaused) return;
  for (int p = 0; p < 4; ++p) {
    const Controller* pad = Controller::Get(p);
    if (pad == nullptr || pad->GetEventState(EVENT_PAUSE_ON).mFired == 0) continue;
    // An open menu, or one closed too recently, ends the search at the first pad that pressed
    // pause. When the menu does open during the countdown, the animation is paused too and
    // mCountdownPaused records it.
    if (mPauseMenuOpen || mPauseReopenDelay > 0) return;
    OpenPauseMenu(Enums::MINIGAME_DODGEBALL, p);
    if (mGameState == MGSTATE_COUNTDOWN) {
      Hud().PauseCountdownAnim();
      mCountdownPaused = true;
    }
    return;
  }
}

void MGDodgeball::HandleControllerDisconnect() {
  if (mGameState != MGSTATE_COUNTDOWN || mPaused) return;
  OpenPauseMenu(Enums::MINIGAME_DODGEBALL, 0);
  if (mHudLoaded) Hud().PauseCountdownAnim();
  mCountdownPaused = true;
}

void MGDodgeball::OnPauseContinue() {
  Minigame::OnPauseContinue();
  mReturningFromPause = true;
}

void MGDodgeball::OnPauseReset() {
  Minigame::OnPauseReset();
  // The flag has to be read before it is cleared: the start animation is reset if the pause
  // interrupted it.
  if (mCountdownPaused) Hud().GameStartAnim_Reset();
  mCountdownPaused = false;
  ResetMiniGame();
}

int MGDodgeball::KidsNotOut(int team) const {
  int n = 0;
  for (int i = 0; i < mTeamSize[team]; ++i)
    if (mKids[team][i]->GetCharacter() != nullptr && mKids[team][i]->GetState() != DodgeballCharacter::STATE_OUT) ++n;
  return n;
}

// The size test matters for an empty team, which would otherwise count as fully queued because 0
// >= 0.
bool MGDodgeball::WholeTeamQueued(int team) const { return mTeamSize[team] > 0 && mQueueLength[team] >= mTeamSize[team]; }

void MGDodgeball::EndRoundWith(int team) {
  mWinningTeam = team;
  ++mRoundWins[team];
  ++mRoundsPlayed;
  ChangeGameState(MGSTATE_OUTRO);
}

// In each case mGameOver is set before EndRoundWith, which enters the outro at once and needs it
// there.
void MGDodgeball::CheckIfGameIsOver() {
  switch (mGamePlayType) {
    case TIME_SURVIVE: {
      // The limit is in seconds and mGameMs in milliseconds, so a limit of 60 is reached at 60000.
      // Team 0 wins if a kid is still standing then; a kid in the middle of an eliminating hit
      // already counts as out.
      if (mGameMs >= mTimeLimit * 1000) {
        bool standing = false;
        for (int i = 0; i < mTeamSize[0]; ++i) {
          const DodgeballCharacter* kid = mKids[0][i];
          if (kid->IsEliminated()) continue;
          if (kid->GetState() == DodgeballCharacter::STATE_HIT && kid->IsHitEliminating()) continue;
          standing = true;
        }
        mGameOver = true;
        EndRoundWith(standing ? 0 : 1);
      } else if (WholeTeamQueued(0)) {
        mGameOver = true;
        EndRoundWith(1);
      }
      break;
    }
    case BEST_OF_N_ROUNDS: {
      const int left0 = KidsNotOut(0), left1 = KidsNotOut(1);
      if (left0 > 0 && left1 > 0) return;
      // If both teams lose their last kids in the same update, the round goes to one of them at
      // random.
      const int winner = left0 > 0 ? 0 : left1 > 0 ? 1 : hmRandRange(0, 1);
      // The round just won is not yet in mRoundWins, hence the + 1. In a best of three, 3 / 2 is
      // 1, so the second win ends the game; with four rounds it takes three wins.
      mGameOver = mRoundWins[winner] + 1 > mRoundsToPlay / 2;
      EndRoundWith(winner);
      break;
    }
    case DODGE_N_BALLS:
      // The target is tested before the queue, so a dodge that completes it wins even if the whole
      // team is queued in the same update.
      if (mStats[0].dodges >= mDodgesNeeded) {
        mGameOver = true;
        EndRoundWith(0);
      } else if (WholeTeamQueued(0)) {
        mGameOver = true;
        EndRoundWith(1);
      }
      break;
  }
}

void MGDodgeball::FillPostGameInfo() {
  DodgeballPostGameInfo& info = mPostGame;
  info = DodgeballPostGameInfo();
  int players = 0;
  for (const TeamMember& m : mTeams.mMembers)
    if (m.mControl >= Teams::CONTROL_PLAYER && m.mControl <= Teams::CONTROL_HUMAN4) ++players;
  info.mNumPlayers = info.mNumPlayers2 = players;
  // Computer kids are numbered after the human players, across both teams. With two humans, one in
  // each team of three, team 0 lists 0, 2, 3 and team 1 lists 1, 4, 5.
  int computer = players;
  for (int team = 0; team < kNumTeams; ++team) {
    int n = 0;
    for (int i = 0; i < mTeamSize[team]; ++i)
      if (mKids[team][i]->GetCharacter() != nullptr && mKids[team][i]->GetPlayerIndex() >= 0) {
        info.mMembers[team][n++] = mKids[team][i]->GetPlayerIndex();
        ++info.mHumanMembers[team];
      }
    for (int i = 0; i < mTeamSize[team]; ++i)
      if (mKids[team][i]->GetCharacter() != nullptr && mKids[team][i]->GetPlayerIndex() < 0) {
        if (n < kMaxTeamSize) info.mMembers[team][n++] = computer;
        ++computer;
        ++info.mComputerMembers[team];
      }
  }
  info.mWinningTeam = mWinningTeam;
  const bool multi = mTeams.mNumPlayers > 1;
  const bool lost = PlayerOneTeam() != mWinningTeam;
  info.mOutcome = multi ? mWinningTeam : (lost ? 4 : 0);
  int sizes[kNumTeams] = {info.mHumanMembers[0] + info.mComputerMembers[0],
                          info.mHumanMembers[1] + info.mComputerMembers[1]};
  BuildPlacementListTeamVsTeam(mWinningTeam, sizes, info.mMembers, info.mPlacements);
  info.mAllowReplay = !multi && lost;
  info.mNumStats = 5;
  for (int p = 0; p < 4; ++p) {
    info.mStats[p][0] = mStats[p].hits;
    info.mStats[p][1] = mStats[p].dodges;
    info.mStats[p][2] = mStats[p].catches;
    info.mStats[p][3] = mStats[p].blocks;
    info.mStats[p][4] = mStats[p].powerHits + mStats[p].megaHits;
    info.mScores[p] = CalcScore(p);
  }
  // With fewer than two players, score slots 4 and 5 carry the round wins of the teams; the loop
  // above fills slots 0 to 3 alone.
  if (mTeams.mNumPlayers < 2) {
    info.mScores[4] = mRoundWins[0];
    info.mScores[5] = mRoundWins[1];
  }
}

void MGDodgeball::ToScreenRecord(const DodgeballPostGameInfo& r, PostGameInfo& info) {
  info = PostGameInfo();
  info.mPlayerCount = r.mNumPlayers;
  int characters = 0;
  for (int team = 0; team < kNumTeams; ++team) {
    // Human counts go into slots 0 and 1 and computer counts into slots 2 and 3, indexed by team
    // within each pair.
    info.mTeamSlotPlayers[team] = r.mHumanMembers[team];
    info.mTeamSlotPlayers[2 + team] = r.mComputerMembers[team];
    characters += r.mHumanMembers[team] + r.mComputerMembers[team];
  }
  info.mCharacterCount = characters < PostGameInfo::kMaxCharacters ? characters : PostGameInfo::kMaxCharacters;
  for (int i = 0; i < kMaxTeamSize; ++i) {
    info.mTeam1[i] = r.mMembers[0][i];
    info.mTeam2[i] = r.mMembers[1][i];
  }
  info.mWinningTeam = r.mWinningTeam;
  info.mWinner = r.mOutcome;
  for (int i = 0; i < PostGameInfo::kMaxCharacters; ++i) info.mPlacements[i] = r.mPlacements[i];
  info.mReplayAllowed = r.mAllowReplay ? 1 : 0;
  info.mStatCount = static_cast<uint32_t>(r.mNumStats);
  for (int p = 0; p < PostGameInfo::kMaxCharacters; ++p) {
    for (int k = 0; k < r.mNumStats && k < PostGameInfo::kMaxStats; ++k) info.mStats[p][k] = r.mStats[p][k];
    info.mScores[p] = r.mScores[p];
  }
  // The round wins (score slots 4 and 5) travel in the game's own values.
  info.mGameValues[0] = r.mScores[4];
  info.mGameValues[1] = r.mScores[5];
}

// HUD elements are hidden while the handlers are still in place; only then are these cleared and
// the screen closed. Clearing mHudLoaded makes a replay open the HUD again.
void MGDodgeball::FinishGame() {
  if (mWinMessageShown) ShowWinMessage(0);
  Hud().Scoreboard_SetVisible(0, 0, 0, 0);
  mWinMessageShown = false;
  mScoreboardVisible = false;
  const bool won = PlayerOneTeam() == mWinningTeam;
  if (won) {
    mResult = 1;
    mResult2 = 1;
    mResult3 = 2;
  } else {
    // A win already recorded in mResult is kept, so a later loss does not replace it; mResult2
    // follows the latest game.
    if (mResult != 1) mResult = 2;
    mResult2 = 2;
    mResult3 = 2;
  }
  mStateMs = 0;
  mHudLoaded = false;
  Hud().ClearMinigameHandlers();
  WorldHud::Get().CloseVizoScreen();
  FillPostGameInfo();
  PostGameInfo screen;
  ToScreenRecord(mPostGame, screen);
  OpenPostGameScreen(Enums::MINIGAME_DODGEBALL, &screen);
  ChangeGameState(MGSTATE_POSTGAME);
}

void MGDodgeball::ShowWinMessage(int visible) {
  if (mTeams.mNumPlayers > 1)
    Hud().TeamWin_SetVisible(mWinningTeam, visible);
  else
    Hud().WinLose_SetVisible(PlayerOneTeam() != mWinningTeam ? 1 : 0, visible);
}

// Runs on every update of the outro, so the two flags make the message and the scoreboard appear
// once per round. Both are cleared before the next round begins.
void MGDodgeball::UpdateOutro() {
  if (mStateMs > kOutroMessageMs && !mWinMessageShown) {
    ShowWinMessage(1);
    mWinMessageShown = true;
  }
  if (mStateMs > kOutroScoreboardMs && !mScoreboardShown) {
    mScoreboardShown = true;
    mScoreboardVisible = true;
    Hud().Scoreboard_SetVisible(1, 1, mWinningTeam, mRoundWins[mWinningTeam]);
    PlayHud(75);
  }
  if (mStateMs <= kOutroEndMs) return;
  if (!mGameOver) {
    if (mWinMessageShown) ShowWinMessage(0);
    mWinMessageShown = false;
    mScoreboardShown = false;
    ++mRound;
    ResetRound();
    ChangeGameState(MGSTATE_INTRO);
    return;
  }
  // A finished game waits for the winners to stop celebrating, but no longer than 13000 ms into
  // the outro, so an animation that does not end cannot hold up the result.
  for (int i = 0; i < mTeamSize[mWinningTeam]; ++i)
    if (mKids[mWinningTeam][i]->IsCelebrating() && mStateMs <= kOutroEndMs + 10000) return;
  mScoreboardShown = false;
  FinishGame();
}

int MGDodgeball::UpdateState(int ms) {
  int result = 1;
  switch (mGameState) {
    case MGSTATE_PREGAME:
      UpdateGameLogic(ms, &result);
      if (mPlayRequested) {
        mPlayRequested = false;
        ClosePreGameScreen(true);
        InitializeVizoHud();
        ChangeGameState(MGSTATE_LOADING);
      }
      break;
    case MGSTATE_LOADING:
      UpdateGameLogic(ms, &result);
      // The timeout lets the game go on even if the HUD never reports that it has loaded.
      if (mHudLoaded || mStateMs > kLoadingTimeoutMs) {
        mScoreboardVisible = true;
        Hud().Scoreboard_SetVisible(1, 0, 0, 0);
        ChangeGameState(MGSTATE_INTRO);
      }
      break;
    case MGSTATE_INTRO:
      UpdateGameLogic(ms, &result);
      // This happens in the first intro; mPhysicsReleased stays set for later rounds and replays,
      // where pausing is then possible from the start of the intro.
      if (!mPhysicsReleased && mStateMs > kPhysicsReleaseMs) {
        if (mPhysicsManager != nullptr) mPhysicsManager->mPaused = false;
        mPhysicsReleased = true;
      }
      if (mPhysicsReleased) LookForPauseEvents();
      if (mPhysicsReleased && mStateMs > kIntroMs) ChangeGameState(MGSTATE_WAIT_FOR_READY);
      break;
    case MGSTATE_WAIT_FOR_READY: {
      UpdateGameLogic(ms, &result);
      LookForPauseEvents();
      bool all = true;
      for (int team = 0; team < kNumTeams; ++team)
        for (int i = 0; i < mTeamSize[team]; ++i)
          if (!mKids[team][i]->IsReady()) all = false;
      // Kids who have not reached their places in time are set to ready, so one blocked kid cannot
      // stop the countdown from starting.
      if (!all && mStateMs > kReadyTimeoutMs)
        for (int team = 0; team < kNumTeams; ++team)
          for (int i = 0; i < mTeamSize[team]; ++i)
            if (!mKids[team][i]->IsReady()) mKids[team][i]->SetToReady();
      if (all || mStateMs > kReadyTimeoutMs) ChangeGameState(MGSTATE_COUNTDOWN);
      break;
    }
    case MGSTATE_COUNTDOWN:
      UpdateGameLogic(ms, &result);
      LookForPauseEvents();
      UpdateBoostWindow();
      if (mStateMs > kCountdownMs) ChangeGameState(MGSTATE_GAME);
      break;
    case MGSTATE_GAME:
      // Game time grows before the logic runs and in this state alone, so the intro, the countdown
      // and pauses do not use up a survival limit.
      mGameMs += ms;
      UpdateGameLogic(ms, &result);
      LookForPauseEvents();
      if (mGamePlayType == TIME_SURVIVE) {
        mTimerVisible = true;
        Hud().Timer_SetVisible(1);
        Hud().Timer_SetValue(0, -1, TimeLeft());
      }
      if (mGamePlayType == DODGE_N_BALLS) {
        mHitCounterVisible = true;
        Hud().HitCounter_SetVisible(true);
        Hud().HitCounter_Update(mStats[0].dodges);
      }
      UpdateBoostWindow();
      CheckIfGameIsOver();
      break;
    case MGSTATE_OUTRO:
      UpdateGameLogic(ms, &result);
      LookForPauseEvents();
      UpdateOutro();
      break;
    case MGSTATE_POSTGAME:
      UpdateGameLogic(ms, &result);
      // The choice is -1 until the player decides: 1 leaves the game and 0 plays it again with
      // wins and stats cleared.
      if (mPostGameChoice == 1) {
        ClosePostGameScreen(true);
        ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
      } else if (mPostGameChoice == 0) {
        ClosePostGameScreen(true);
        ResetMiniGame();
      }
      break;
    case MGSTATE_WAIT_FOR_TEARDOWN: {
      const BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
      // The game ends once the fade started on entering this state is complete; without a world
      // there is no fade to wait for.
      if (world == nullptr || world->IsMinigameFadeEffectComplete()) return WorldMan::kEnded;
      break;
    }
    default: break;
  }
  return result;
}

int MGDodgeball::Update(int ms) {
  if (mReturningFromPause) {
    if (mHudLoaded && !mCountdownPaused) Hud().ResumeCountdownAnim();
    mReturningFromPause = false;
  }
  // Returning before the clock moves freezes both the state's time and the game logic while the
  // game is paused.
  if (mPaused) return 1;
  mStateMs += ms;
  return UpdateState(ms);
}

// Seconds already begun do not count as used: with a limit of 60, 999 ms still shows 60 and 1500
// ms shows 59.
int MGDodgeball::TimeLeft() const { return mTimeLimit - mGameMs / 1000; }

void MGDodgeball::UnInitialize() {
  if (mViewportSaved && mScene != nullptr) mScene->SetViewPort(0, mSavedViewport);
  mViewportSaved = false;
  if (Vorn::Zemba::CallbackManager* gestures = Vorn::Zemba::CallbackManager::GetInstance()) gestures->Purge();
  for (int p = 0; p < 4; ++p)
    if (Controller* c = Controller::Get(p)) c->PopState();
  // Runs over the full array rather than mTeamSize, which covers every slot that could have been
  // filled. The character pointer is fetched before the kid lets go of it, and characters this
  // game did not spawn, such as the player's own, are not despawned.
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < kMaxTeamSize; ++i) {
      DodgeballCharacter* kid = mKids[team][i];
      Character* character = kid->GetCharacter();
      kid->UnInitialize();
      if (mSpawned[team][i] && character != nullptr && mCharacterManager != nullptr)
        mCharacterManager->DespawnCharacter(character, true);
      mSpawned[team][i] = false;
    }
  if (mArchiveHandle >= 0 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(mArchiveHandle);
  mArchiveHandle = -1;
  mTarManager->UnInitialize();
  // The balls are released before the physics data they share is unloaded, the reverse of the
  // order in Initialize.
  for (Dodgeball* ball : mBalls) ball->UnInitialize();
  Dodgeball::Unload(mPhysicsManager);
  mCourt->UnInitialize();
  if (Audio* audio = Audio::Instance()) {
    audio->UnduckMusic();
    audio->StopMusic();
    audio->UnloadData(static_cast<AUDIODATA>(kAudioDataDodgeball));
  }
  mHudLoaded = false;
  Hud().ClearMinigameHandlers();
  WorldHud::Get().CloseVizoScreen();
  if (mAreaManager != nullptr) mAreaManager->GetAreaDrawManager().ClearOverrideVisibilityLine();
  Minigame::UnInitialize();
  // World AI is switched on and the shadow view set to SHADOW_WORLD without looking at what they
  // were before the game.
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = true;
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_WORLD;
  RestoreArea();
}

void MGDodgeball::Draw(Ren::SceneContext&) {
  for (int team = 0; team < kNumTeams; ++team)
    for (int i = 0; i < mTeamSize[team]; ++i) mKids[team][i]->DrawIndicator();
  mCourt->Draw();
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->Draw();
}
