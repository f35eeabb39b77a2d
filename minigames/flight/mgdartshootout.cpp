/*
 * Runs the dart shootout as a state machine: pre-game screen, intro, game, outro, post-game screen
 * and teardown. Initialize loads the course and creates the parts, Update hands the frame to the
 * current state's method, and a replay rebuilds the parts through ResetMiniGame without loading
 * the models again. In a game frame the players' input comes first, then the guns and managers,
 * the team's plane, the HUD and the end conditions. The services near the end forward to the parts
 * and cope with a part that does not exist. Bullet time changes a global simulation rate, which
 * must return to 1.
 */
#include "minigames/flight/mgdartshootout.h"

#include <cmath>
#include <cstring>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/trig.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/flight/dartshootoutcamera.h"
#include "minigames/flight/dscommon.h"
#include "minigames/flight/dsdart.h"
#include "minigames/flight/dsdartgun.h"
#include "minigames/flight/dsencounter.h"
#include "minigames/flight/dsfullscreenfx.h"
#include "minigames/flight/dsobject.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/dsteam.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

namespace {

constexpr const char* kClass = "mg_dartshootout";
constexpr float kBossHealthMultiplier[4] = {1.0f, 1.5f, 2.0f, 2.5f};
// The course names, areas and bosses are parallel tables indexed by level 0 to 2. A new level
// needs an entry in each, and wider range checks in CourseName, CourseArea and BossName.
constexpr const char* kCourseIds[3] = {"course00", "course01", "course02"};
constexpr int kCourseAreas[3] = {4, 3, 2};
constexpr const char* kBossIds[3] = {"mg_ds_talia", "mg_ds_brody", "mg_ds_tommy"};
constexpr const char* kDifficultyCollections[4] = {"diff_level_easy", "diff_level_normal", "diff_level_hard",
                                                   "diff_level_stickerking"};
constexpr int kAbilityHealthUpgrade = 16, kAbilityDamageUpgrade = 17, kAbilityLargerShield = 18,
              kAbilityMegaShot = 19;
// An aim ray reaches 15 units from the camera. When it hits nothing, the aim target is a point 7
// units out instead of the ray's far end.
constexpr float kAimRayLength = 15.0f;
constexpr float kAimMissLength = 7.0f;
constexpr float kAimPointDistance = 0.5f;
constexpr unsigned kFilterLevelRay = 16, kFilterBulletTimeA = 19, kFilterBulletTimeB = 1;

Minigame* Make(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGDartShootout(scene3d);
}

template <typename T>
T* NewPart(const char* label) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) T;
}

// Takes the pointer by reference and clears it, so a second call for the same part does nothing.
// The destructor relies on this, because it goes over parts that UnInitialize may already have
// deleted.
template <typename T>
void DeletePart(T*& part) {
  if (part == nullptr) return;
  part->UnInitialize();
  delete part;
  part = nullptr;
}

hmVector3 Normalized(const hmVector3& v) {
  const float m = hmMagnitude(v);
  return m > 0.0f ? hmVector3(v.x / m, v.y / m, v.z / m) : hmVector3(0.0f, 0.0f, 0.0f);
}

bool Fired(const Controller* c, int event) { return c != nullptr && c->GetEventState(event).mFired != 0; }

bool ValidDifficulty(int d) { return d >= 0 && d <= 3; }

}  // namespace

const char* const MGDartShootout::kDartShootoutScorePartFxName[NUM_SCORE_FX] = {
    "bk_ds_score_boss",     "bk_ds_score_bullettime01", "bk_ds_score_bullettime02",  "bk_ds_score_bullettime03",
    "bk_ds_score_innocent", "bk_ds_score_largedart",    "bk_ds_score_largedart_boss", "bk_ds_score_shield"};

void MGDartShootout::Register() {
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_DARTSHOOTOUT, &Make);
  DartShootoutCamera::Register();
}

MGDartShootout* MGDartShootout::Get() {
  return gWorld != nullptr ? static_cast<MGDartShootout*>(gWorld->GetDartShootoutMinigame()) : nullptr;
}

Camera* MGDartShootout::GetRailCamera() {
  CameraManager* cameras = CameraManager::Get();
  return cameras != nullptr ? cameras->GetDartShootoutCamera(0) : nullptr;
}

MGDartShootout::MGDartShootout(Ren::Scene* scene) : Minigame(scene) {
  mCode = MGID("DART");
  // These values give UnInitialize a viewport to put back if the game is refused before
  // InitializeViewport has saved the scene's own options.
  mSavedViewport.mNear = 1.0f;
  mSavedViewport.mFar = 500.0f;
  mSavedViewport.mFieldOfView = 60.0f;
  mSavedViewport.mAspect = 4.0f / 3.0f;
}

MGDartShootout::~MGDartShootout() {
  gSimPhysicsTimeMultiplier = 1.0f;
  DestroyParts();
  delete mShieldEffect;
  mShieldEffect = nullptr;
}

// ---- Rules by themselves ---------------------------------------------------

const char* MGDartShootout::CourseName(int level) { return level >= 0 && level <= 2 ? kCourseIds[level] : kCourseIds[0]; }

Enums::AreaType MGDartShootout::CourseArea(int level) {
  return static_cast<Enums::AreaType>(level >= 0 && level <= 2 ? kCourseAreas[level] : kCourseAreas[0]);
}

const char* MGDartShootout::BossName(int level, Enums::MiniGameDifficultyLevel difficulty) {
  if (difficulty == Enums::DIFFICULTY_EXPERT) return "g_stickerking";
  return level >= 0 && level <= 2 ? kBossIds[level] : kBossIds[0];
}

// The floor is taken before the multiplication by 5, so the pool is a multiple of 5: 30, 45, 60
// and 75 for difficulties 0 to 3. At 1.5, for example, 6 times 1.5 is 9, and 5 times 9 is 45. A
// difficulty out of range gives 0.
int MGDartShootout::BossHealth(Enums::MiniGameDifficultyLevel difficulty) {
  const float m = ValidDifficulty(difficulty) ? kBossHealthMultiplier[difficulty] : 0.0f;
  return 5 * static_cast<int>(std::floor(6.0f * m));
}

// The comparison is strict, so a tie goes to the lowest index: 200, 500, 500 gives player 1. When
// no score is above 0 the result is player 0.
int MGDartShootout::BestPlayer(const int* scores, int count) {
  int best = 0, bestScore = 0;
  for (int p = 0; p < count; ++p)
    if (scores[p] > bestScore) {
      best = p;
      bestScore = scores[p];
    }
  return best;
}

// Once the targets are eliminated the timer stands still at the seconds that were left. With a
// limit of 120, a game time of 30500 ms shows 120 - 30 = 90, and an elimination at second 45 shows
// 75 from then on.
int MGDartShootout::TimerSeconds(int limit, float gameTimeMs, int eliminationSecond) {
  if (eliminationSecond != -1) return limit - eliminationSecond;
  return limit - static_cast<int>(std::floor(gameTimeMs / 1000.0f));
}

// The fraction is the part of the 15-unit ray travelled before the hit and counts only when there
// is one: 0.4 gives a point 6 units along n. n must have unit length for these distances to hold.
hmVector3 MGDartShootout::AimTarget(const hmVector3& p, const hmVector3& n, bool hit, float fraction) {
  return hit ? p + n * (kAimRayLength * fraction) : p + n * kAimMissLength;
}

hmVector3 MGDartShootout::PlayerPosWithOffset(const hmVector3& player, const hmVector3& x, const hmVector3& y,
                                              const hmVector3& z, bool wide, unsigned r1, unsigned r2) {
  // Spreads the point around the player: sideways from -0.1 to 0.099, or from -0.135 to 0.134 on a
  // wide screen, and vertically from -0.065 to 0.064. On a wide screen span is 270, so r1 = 300
  // leaves 30, and (30 - 135) / 1000 is -0.105. For dy the remainder becomes an int before 65 is
  // subtracted, as unsigned arithmetic would wrap instead of going negative. With z pointing back
  // from the view, the last term moves the point 0.2 toward the camera.
  const float s = wide ? 0.135f : 0.1f;
  const int span = static_cast<int>(2000.0f * s);
  const float dx = (static_cast<float>(static_cast<int>(r1 % static_cast<unsigned>(span))) - 1000.0f * s) / 1000.0f;
  const float dy = static_cast<float>(static_cast<int>(r2 % 130u) - 65) / 1000.0f;
  return player + x * dx + y * dy + z * 0.2f;
}

hmVector3 MGDartShootout::GetPlayerPosWithOffset() const {
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  // The two draws are separate statements because C++ does not fix the order in which arguments
  // are evaluated; drawn inside the call, r1 and r2 could swap.
  const unsigned r1 = Vorn::Math::Random();
  const unsigned r2 = Vorn::Math::Random();
  return PlayerPosWithOffset(mPlayerPos, mX, mY, mZ, engine != nullptr && engine->IsWideScreen(), r1, r2);
}

// ---- Set-up ------------------------------------------------------------------

void MGDartShootout::ProcessRules() {
  // Slot 0 gives level 0 or 2 for those values and level 1 for anything else, and a slot 2 outside
  // 0 to 2 becomes medium. This has to run before the course name, the difficulty check and the
  // abilities, which read what it sets. Without rules the settings stay as they are.
  if (mRules == nullptr) return;
  mLevel = mRules[0] == 0 ? 0 : (mRules[0] == 2 ? 2 : 1);
  mRuleMegaShotMove = mRules[1] > 0;
  mDifficulty = mRules[2] >= 0 && mRules[2] <= 2 ? static_cast<Enums::MiniGameDifficultyLevel>(mRules[2])
                                                   : Enums::DIFFICULTY_MEDIUM;
  mRuleBigDarts = mRules[3] == 1;
  mRuleBigShield = mRules[4] == 1;
}

void MGDartShootout::InitializeAbilities() {
  // In multiplayer the abilities come from the match rules, not from one player's profile, and
  // there is no health upgrade, so ProcessRules must have run. In single player a missing profile
  // means no abilities.
  const bool multiplayer = MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive();
  if (!multiplayer) {
    const CharacterProfile* p = CharacterProfile::mInstance;
    mHealthUpgrade = p != nullptr && p->HasAbility(kAbilityHealthUpgrade);
    mDamageUpgrade = p != nullptr && p->HasAbility(kAbilityDamageUpgrade);
    mLargerShield = p != nullptr && p->HasAbility(kAbilityLargerShield);
    mMegaShot = p != nullptr && p->HasAbility(kAbilityMegaShot);
  } else {
    mHealthUpgrade = false;
    mDamageUpgrade = mRuleBigDarts;
    mLargerShield = mRuleBigShield;
    mMegaShot = mRuleMegaShotMove;
  }
}

void MGDartShootout::InitializeScoringSchema() {
  mScoring = DSScoringSchema{};
  if (!ValidDifficulty(mDifficulty)) return;
  bkDBCollection* c = bkIDatabase::GetCollection(kClass, kDifficultyCollections[mDifficulty]);
  if (c == nullptr) return;
  const int records = c->GetArrayCount("target_scores");
  for (int i = 0; i < records; ++i) {
    Structs::MGDS_ScoreRecord r{};
    if (!c->GetMGDS_ScoreRecordFromArray("target_scores", i, r)) continue;
    // The type comes from data and is used as an array index, so a record beyond the known target
    // types is dropped. Being unsigned, it needs no check against negative values.
    const unsigned type = r.mTargetKind.get();
    if (type < static_cast<unsigned>(Enums::NUM_DS_TARGET_TYPES))
      mScoring.mTargetPoints[type] = static_cast<int>(r.mPoints.get());
  }
  mScoring.mMegashotPoints = static_cast<int>(c->GetUInt32FromArray("points_megashot", 0));
  mScoring.mShieldedDartPoints = static_cast<int>(c->GetUInt32FromArray("points_shielded_dart", 0));
  mScoring.mBigDartMultiplier = static_cast<int>(c->GetUInt32FromArray("big_dart_score_multiplier", 0));
  for (int i = 0; i < 3; ++i)
    mScoring.mBulletTimeHitPoints[i] = static_cast<int>(c->GetUInt32FromArray("bullet_time_hit_score", i));
  bkIDatabase::DestroyCollection(c);
}

void MGDartShootout::InitializeTimeLimit() {
  mTimeLimit = 0;
  if (bkDBCollection* c = bkIDatabase::GetCollection(kClass, mCourseName.c_str())) {
    mTimeLimit = c->GetInt32FromArray("TimeLimit", 0);
    bkIDatabase::DestroyCollection(c);
  }
}

void MGDartShootout::InitializeViewport() {
  if (mScene == nullptr) return;
  // Saves the scene's options before changing a copy, so that UnInitialize can put them back. A
  // second call during the same game would save the shootout's own view as the original.
  mSavedViewport = mScene->GetSceneOptions(0);
  Ren::SceneOptions options = mSavedViewport;
  options.mNear = 0.2f;
  options.mFar = 125.0f;
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  options.mFieldOfView = engine != nullptr && engine->IsWideScreen() ? Ren::Scene::CalcWidescreenFOV(60.0f) : 60.0f;
  mScene->SetViewPort(0, options);
}

void MGDartShootout::InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_DARTSHOOTOUT);
  WorldHud::Get().OpenVizoScreen("DartHud");
}

void MGDartShootout::SetPhysicsPaused(bool paused) {
  if (mPhysicsManager != nullptr) mPhysicsManager->mPaused = paused;
}

bool MGDartShootout::CreateParts() {
  for (int i = 0; i < mPlayerCount && i < kDSMaxPlayers; ++i) {
    mGuns[i] = NewPart<DSDartGun>("DartShootout: DSDartGun");
    if (mGuns[i] != nullptr) mGuns[i]->Initialize(i);
  }
  if ((mDartManager = NewPart<DSDartManager>("DartShootout: DSDartManager")) != nullptr) mDartManager->Initialize();
  if ((mTeam = NewPart<DSTeam>("DartShootout: DSTeam")) != nullptr) mTeam->Initialize(mHealthUpgrade, mMegaShot);
  if ((mTargetManager = NewPart<DSTargetManager>("DartShootout: DSTargetManager")) != nullptr)
    mTargetManager->Initialize();
  if ((mEncounterManager = NewPart<DSEncounterManager>("DartShootout: DSEncounterManager")) != nullptr)
    mEncounterManager->Initialize();
  if ((mObjectManager = NewPart<DSObjectManager>("DartShootout: DSObjectManager")) != nullptr)
    mObjectManager->Initialize();
  if ((mFullScreenFxManager = NewPart<DSFullScreenFxManager>("DartShootout: DSFullScreenFxManager")) != nullptr)
    mFullScreenFxManager->Initialize();
  return mEncounterManager != nullptr && mEncounterManager->GetCount() > 0;
}

void MGDartShootout::DestroyParts() {
  // The prop set, the shield effect and the loaded models are not released here, so ResetMiniGame
  // can rebuild the parts on the course already in memory.
  for (DSDartGun*& gun : mGuns) DeletePart(gun);
  DeletePart(mDartManager);
  DeletePart(mObjectManager);
  DeletePart(mEncounterManager);
  DeletePart(mFullScreenFxManager);
  DeletePart(mTargetManager);
  DeletePart(mTeam);
}

void MGDartShootout::PlaceCameraAtStart() {
  Camera* camera = GetRailCamera();
  DSEncounter* first = mEncounterManager != nullptr ? mEncounterManager->GetEncounter(0) : nullptr;
  if (camera != nullptr && first != nullptr) {
    // The camera is updated with 0 ms between its placement and UpdateCamera, which copies the
    // basis and position that aiming starts from.
    camera->SetPos(first->mCameraPos);
    camera->SetTarget(first->mCameraTarget);
    camera->SetUp(hmVector3(0.0f, 1.0f, 0.0f));
    camera->Update(0);
    static_cast<DartShootoutCamera*>(camera)->mPaused = false;
  }
  UpdateCamera();
}

void MGDartShootout::ResetRunState() {
  mBulletTime = false;
  mBulletTimeEffect = GUID_BAD;
  mBulletTimeHitCount = 0;
  mShieldOnly = mNoShield = false;
  mBossHealthPool = mBossHealthMax = BossHealth(mDifficulty);
  mEliminationSecond = -1;
  mGameTime = 0.0f;
  mPhysicsReleased = false;
  gSimPhysicsTimeMultiplier = 1.0f;
  mBlockMessageTimer = mShootMessageTimer = 0;
  mDangerShown = mBossActive = mBossMessagePending = mLowBossHealthShown = false;
}

void MGDartShootout::Refuse(const char* why) {
  // Skips play and goes straight to teardown: both results are set to 2, as for a loss, the fade
  // starts, and UpdateWaitForApocalypse ends the game when it is complete. Initialize has to
  // return right after this call, or it would go on to open the pre-game screen.
  PRINT_string("MGDartShootout: %s; the game is not played\n", why);
  mRefused = true;
  mResult = mResult2 = 2;
  if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->StartMinigameFadeInEffect(-1);
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
  mClock = 0;
}

void MGDartShootout::Initialize(const World* world) {
  mCameraType = CAMERA_DARTSHOOTOUT;
  mControlType = 3;
  Minigame::Initialize(world);
  // Physics stays paused until UpdateIntro releases it, once the HUD is up and a short hold has
  // passed.
  SetPhysicsPaused(true);

  mGameState = MGSTATE_PREGAME;
  mClock = 0;
  mStartAnimDelay = kStartAnimDelayMs;
  mIntroHold = 0;
  mStartAnimPlayed = mCountdownPaused = false;
  mIntroEnd = kNoIntroEnd;
  mOutroLength = kOutroMs;
  mWinLoseShown = mRuleBigDarts = mRuleMegaShotMove = mRuleBigShield = false;
  if (MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive()) ProcessRules();
  mPlayerCount = mTeams.mNumPlayers < 1 ? 1 : mTeams.mNumPlayers;

  mCourseName = CourseName(mLevel);
  mCourseArea = CourseArea(mLevel);
  if (!ValidDifficulty(mDifficulty)) {
    Refuse("a difficulty outside 0 to 3");
    return;
  }
  SetArea(mCourseArea);
  BriskoWorld* walkable = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
  if (walkable != nullptr) {
    walkable->UnloadAreaPhysics();
    walkable->LoadAreaPhysics(mCourseArea);
  }

  InitializeViewport();
  InitializeAbilities();
  InitializeScoringSchema();
  InitializeTimeLimit();
  mShieldEffect = new ("DSShieldEffect", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DSShieldEffect;
  // The order matters: the gun models depend on mLargerShield from InitializeAbilities, the prop
  // set on the course name, and the models are loaded before CreateParts makes the objects that
  // belong to them.
  DSDartGun::LoadModels(mLargerShield);
  DSDartManager::LoadModels();
  DSPropSet::LoadModels(mCourseName.c_str());
  if ((mPropSet = NewPart<DSPropSet>("DSPropSet")) != nullptr) mPropSet->Initialize();
  DSTargetManager::LoadModels();
  DSObjectManager::LoadModels();
  const bool playable = CreateParts();
  if (!playable) {
    Refuse("the course has no encounters");
    return;
  }
  PlaceCameraAtStart();
  ResetRunState();
  mHudLoaded = mTimerShown = mResumeCountdownPending = false;

  if (gWorld != nullptr)
    if (Character* player = gWorld->GetPlayerCharacter(0)) player->ForceInvisible(true, false);
  if (Audio* audio = Audio::Instance()) {
    audio->LoadData(static_cast<AUDIODATA>(kAudioData));
    audio->PlayMusic(static_cast<AUDIOMUSICTYPES>(kMusic));
  }
  // The callback gets a raw pointer to this object, so the registration has to be gone before the
  // object is. UnInitialize purges the callbacks before it deletes the guns.
  if (auto* gestures = Vorn::Zemba::CallbackManager::GetInstance())
    gestures->RegisterCallback("DS_Reload", &ReloadCallback, this);
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = 1;
  UpdateShadows();
  OpenPreGameScreen(Enums::MINIGAME_DARTSHOOTOUT);
}

void MGDartShootout::ResetMiniGame() {
  // Replays the course from the intro, skipping the pre-game screen. The run is rebuilt in the
  // order of Initialize: rules, abilities, parts, camera, then the run's counters. Physics is
  // paused again and waits for UpdateIntro, as ResetRunState sets mPhysicsReleased back to false.
  SetPhysicsPaused(true);
  DestroyParts();
  mGameState = MGSTATE_INTRO;
  mClock = 0;
  mStartAnimDelay = kStartAnimDelayMs;
  mIntroHold = 0;
  mStartAnimPlayed = mCountdownPaused = false;
  mIntroEnd = kNoIntroEnd;
  mOutroLength = kOutroMs;
  mPlayRequested = false;
  if (Camera* camera = GetRailCamera()) static_cast<DartShootoutCamera*>(camera)->mPaused = false;
  mRuleBigDarts = mRuleMegaShotMove = mRuleBigShield = false;
  if (MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive()) ProcessRules();
  InitializeAbilities();
  mWinLoseShown = false;
  CreateParts();
  if (Camera* camera = GetRailCamera()) {
    camera->AbortCameraSysTransition();
    camera->Reset();
  }
  PlaceCameraAtStart();
  ResetRunState();
  // After a reset from the pause menu the HUD is still loaded and is just cleared. After the
  // post-game screen it has been closed by UpdateOutro, so it is opened again and UpdateIntro
  // waits until it has loaded.
  if (mHudLoaded)
    ResetHUD();
  else
    InitializeVizoHud();
}

void MGDartShootout::UnInitialize() {
  SetPhysicsPaused(true);
  if (auto* gestures = Vorn::Zemba::CallbackManager::GetInstance()) gestures->Purge();
  // Parts are deleted before the models of their kind are unloaded; the reverse order would leave
  // live objects with released models.
  for (DSDartGun*& gun : mGuns) DeletePart(gun);
  DSDartGun::UnloadModels();
  DeletePart(mDartManager);
  DSDartManager::UnloadModels();
  DeletePart(mObjectManager);
  DSObjectManager::UnloadModels();
  DeletePart(mPropSet);
  DSPropSet::UnloadModels();
  DeletePart(mEncounterManager);
  DeletePart(mFullScreenFxManager);
  delete mShieldEffect;
  mShieldEffect = nullptr;
  DeletePart(mTargetManager);
  DSTargetManager::UnloadModels();
  DeletePart(mTeam);
  if (mScene != nullptr) mScene->SetViewPort(0, mSavedViewport);
  if (mHudLoaded) {
    mHudLoaded = false;
    MinigameHud::Get().ClearMinigameHandlers();
    WorldHud::Get().CloseVizoScreen();
  }
  Minigame::UnInitialize();
  if (Audio* audio = Audio::Instance()) {
    audio->UnduckMusic();
    audio->StopMusic();
    audio->StopAllSFX(static_cast<AUDIOKRENTBESFX>(87));
    audio->StopSFX(static_cast<AUDIOKRENTBESFX>(84));
    audio->StopSFX(static_cast<AUDIOKRENTBESFX>(85));
    audio->UnloadData(static_cast<AUDIODATA>(kAudioData));
  }
  if (mScene != nullptr) mScene->SetNumActiveViewPorts(1);
  if (CameraManager* cameras = CameraManager::Get()) {
    cameras->mNumActiveViewports = 1;
    cameras->UnInitialize(1);
  }
  if (BriskoWorld* walkable = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr) {
    walkable->UnloadAreaPhysics(mCourseArea);
    walkable->LoadAreaPhysics();
  }
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = 0;
  if (gWorld != nullptr)
    if (Character* player = gWorld->GetPlayerCharacter(0)) player->ForceInvisible(false, false);
  mBulletTime = false;
  gSimPhysicsTimeMultiplier = 1.0f;
  RestoreArea();
  SetPhysicsPaused(false);
}

// ---- The frame ---------------------------------------------------------------

int MGDartShootout::Update(int ms) {
  // A paused game leaves before the clock advances, so no state timer moves. The result is 1 to go
  // on, or WorldMan::kEnded from UpdateWaitForApocalypse to finish.
  if (mPaused) return 1;
  if (mResumeCountdownPending) {
    if (mHudLoaded && !mCountdownPaused) MinigameHud::Get().ResumeCountdownAnim();
    mResumeCountdownPending = false;
  }
  mClock += static_cast<unsigned>(ms);
  // The state is read before the handlers run, since they may change it. The frame in which
  // EndGame switches to the outro therefore still updates the camera, and the frame in which the
  // intro ends does not.
  const int state = mGameState;
  int result = 1;
  switch (state) {
    case MGSTATE_PREGAME: result = UpdatePreGameInstructions(); break;
    case MGSTATE_INTRO: result = UpdateIntro(ms); break;
    case MGSTATE_GAME: UpdateGame(ms); break;
    case MGSTATE_OUTRO: UpdateOutro(ms); break;
    case MGSTATE_POSTGAME: result = UpdatePostGame(); break;
    case MGSTATE_WAIT_FOR_TEARDOWN: result = UpdateWaitForApocalypse(); break;
    default: break;
  }
  Minigame::Update(ms);
  if (state == MGSTATE_GAME) UpdateCamera();
  return result;
}

int MGDartShootout::UpdatePreGameInstructions() {
  if (!mPlayRequested) return 1;
  ClosePreGameScreen(true);
  InitializeVizoHud();
  mPlayRequested = false;
  mGameState = MGSTATE_INTRO;
  return 1;
}

void MGDartShootout::OnHudLoadComplete() {
  mHudLoaded = true;
  ResetHUD();
}

int MGDartShootout::UpdateIntro(int ms) {
  // Three waits follow one another: the HUD load, a hold with physics still paused, and the start
  // animation. mIntroHold counts from the moment the HUD is loaded, while mClock has been running
  // since the pre-game screen or the last reset.
  if (!mHudLoaded) return 1;
  if (!mPhysicsReleased) {
    mIntroHold += ms;
    if (mIntroHold > kPhysicsReleaseMs) {
      SetPhysicsPaused(false);
      mPhysicsReleased = true;
    }
    return 1;
  }
  if (mClock > mStartAnimDelay && !mStartAnimPlayed) {
    MinigameHud& hud = MinigameHud::Get();
    hud.GameStartAnim_Play();
    hud.BossHealthBar_SetVisible(0);
    hud.BossHealthBar_SetValue(1.0f);
    const float full = 1.0f;
    hud.HealthBar_SetValue(&full, 1);
    mStartAnimPlayed = true;
    mIntroEnd = mClock + kIntroAfterStartAnimMs;
  }
  if (mStartAnimPlayed) {
    UpdateHUD(ms);
    LookForPauseEvents();
    if (mClock > mIntroEnd) {
      mGameState = MGSTATE_GAME;
      mClock = 0;
    }
  }
  return 1;
}

void MGDartShootout::UpdateGame(int ms) {
  // Game time is scaled by the simulation rate, so the time limit and the elimination second
  // follow bullet time. The message timers below run on unscaled milliseconds.
  mGameTime += static_cast<float>(ms) * gSimPhysicsTimeMultiplier;
  HandleActions();
  for (DSDartGun* gun : mGuns)
    if (gun != nullptr) gun->Update(ms);
  if (mDartManager != nullptr) mDartManager->Update(ms);
  if (mPropSet != nullptr) mPropSet->Update(ms);
  if (mObjectManager != nullptr) mObjectManager->Update(ms);
  if (mEncounterManager != nullptr) mEncounterManager->Update(ms);
  if (mFullScreenFxManager != nullptr) mFullScreenFxManager->Update(ms);
  if (mTargetManager != nullptr) mTargetManager->Update(ms);
  if (mTeam != nullptr) {
    Camera* camera = GetRailCamera();
    const hmVector3 p = camera != nullptr ? camera->GetPos(true) : mCameraPos;
    const hmVector3 t = camera != nullptr ? camera->GetTarget(true) : hmVector3(mCameraPos - mZ);
    // The plane stands 0.21 in front of the camera with its normal along the view, so a dart that
    // has flown past it toward the camera tests as behind the team. It is set anew in each game
    // frame because the camera can move.
    mTeam->SetPlane(p - mZ * 0.21f, t - p);
    mTeam->Update(ms);
  }
  // Recorded once, in the first frame that finds the targets eliminated. The timer then freezes at
  // that second, and CheckDare compares it with the time dare's limit.
  if ((IsPointsDare(mDareType) || IsTimeDare(mDareType)) && mEliminationSecond == -1 && mEncounterManager != nullptr &&
      mEncounterManager->AreAllTargetsEliminated())
    mEliminationSecond = static_cast<int>(std::floor(mGameTime / 1000.0f));
  UpdateHUD(ms);
  if (mShootMessageTimer > 0 && (mShootMessageTimer -= ms) <= 0) {
    MinigameHud::Get().SetShootDartMsgVisible(false);
    mShootMessageTimer = 0;
  }
  if (mBlockMessageTimer > 0 && (mBlockMessageTimer -= ms) <= 0) {
    MinigameHud::Get().SetBlockDartMsgVisible(false);
    mBlockMessageTimer = 0;
  }
  UpdateShadows();
  const bool finished = mEncounterManager != nullptr && mEncounterManager->mCourseFinished;
  // There are three ends: the course is finished, the team has no health left, or the time is up.
  // UpdateOutro treats only a finished course as a possible win.
  if (finished || GetTeamHealth() <= 0 || HasTimeLimitExpired()) EndGame();
}

void MGDartShootout::EndGame() {
  // Accuracy and the dare's result are worked out once, here, because UpdateOutro reads both. With
  // 7 hits from 9 shots the accuracy is 77.
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers && mTeam != nullptr; ++p)
    mTeam->SetAccuracy(p, DSTeam::Accuracy(mTeam->GetShotHits(p), mTeam->GetShotFired(p)));
  if (mDareType != Enums::DARE_NONE) CheckDare();
  mGameState = MGSTATE_OUTRO;
  mClock = 0;
  MinigameHud& hud = MinigameHud::Get();
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) hud.SetReloadMsgVisible(p, false);
  hud.SetBlockDartMsgVisible(false);
  hud.SetShootDartMsgVisible(false);
  hud.SetDangerMsgVisible(false);
  hud.SetLowBossHealthMsgVisible(false);
}

void MGDartShootout::UpdateOutro(int) {
  const bool finished = mEncounterManager != nullptr && mEncounterManager->mCourseFinished;
  const bool dareMet = mDareType == Enums::DARE_NONE || mResult3 == 1;
  const bool won = finished && dareMet;
  if (won) {
    mResult2 = mResult = 1;
  } else {
    mResult2 = 2;
    // A win already in mResult is kept, while mResult2 describes this run. With one player,
    // mResult is overwritten with mResult2 further down.
    if (mResult != 1) mResult = 2;
  }
  int scores[kDSMaxPlayers] = {};
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) scores[p] = GetScore(p);
  if (mClock < mOutroLength) {
    // The banner is shown once and stays until mOutroLength has passed. The same condition further
    // down chooses which of the two banners to hide, so the two tests must match.
    if (!mWinLoseShown) {
      if (won && mPlayerCount > 1)
        MinigameHud::Get().MultiplayerWin_SetVisible(BestPlayer(scores, mPlayerCount), 1);
      else
        MinigameHud::Get().WinLose_SetVisible(won ? 0 : 1, 1);
    }
    mWinLoseShown = true;
    return;
  }
  if (won && mPlayerCount > 1)
    MinigameHud::Get().MultiplayerWin_SetVisible(0, 0);
  else
    MinigameHud::Get().WinLose_SetVisible(0, 0);
  mWinLoseShown = false;
  if (mHudLoaded) {
    mHudLoaded = false;
    MinigameHud::Get().ClearMinigameHandlers();
    WorldHud::Get().CloseVizoScreen();
  }
  mPostGame = PostGameInfo{};
  mPostGame.mDareType = mDareType;
  const int players = mPlayerCount < kDSMaxPlayers ? mPlayerCount : kDSMaxPlayers;
  mPostGame.mPlayerCount = mPostGame.mCharacterCount = players;
  mPostGame.mStatCount = 3;
  for (int p = 0; p < players && mTeam != nullptr; ++p) {
    mPostGame.mStats[p][0] = mTeam->GetAccuracy(p);
    mPostGame.mStats[p][1] = mTeam->GetShotHits(p);
    mPostGame.mStats[p][2] = mTeam->GetSuccessfulMegaHits(p);
    mPostGame.mScores[p] = scores[p];
  }
  if (mPlayerCount > 1) {
    mPostGame.mWinner = BestPlayer(scores, mPlayerCount);
    Minigame::BuildPlacementListFFA(mPlayerCount < kDSMaxPlayers ? mPlayerCount : kDSMaxPlayers, scores,
                                    mPostGame.mPlacements, true);
  } else {
    // 4 is no player's index and marks a loss. With one player, a replay is allowed after a loss
    // and not after a win.
    mPostGame.mWinner = won ? 0 : 4;
    mPostGame.mReplayAllowed = won ? 0 : 1;
    mResult = mResult2;
  }
  OpenPostGameScreen(Enums::MINIGAME_DARTSHOOTOUT, &mPostGame);
  if (Audio* audio = Audio::Instance()) audio->StopAllSFX(static_cast<AUDIOKRENTBESFX>(87));
  mGameState = MGSTATE_POSTGAME;
  mClock = 0;
}

int MGDartShootout::UpdatePostGame() {
  // Choice 0 replays, 1 leaves, and -1 means that nothing is chosen. The choice goes back to -1 so
  // that it is not acted on again in a later frame.
  if (mPostGameChoice == 0) {
    ClosePostGameScreen(true);
    ResetMiniGame();
    mGameState = MGSTATE_INTRO;
    mPostGameChoice = -1;
  } else if (mPostGameChoice == 1) {
    ClosePostGameScreen(true);
    mPostGameChoice = -1;
    if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->StartMinigameFadeInEffect(-1);
    mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
  }
  return 1;
}

int MGDartShootout::UpdateWaitForApocalypse() {
  const BriskoWorld* walkable = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
  return walkable == nullptr || walkable->IsMinigameFadeEffectComplete() ? WorldMan::kEnded : 1;
}

void MGDartShootout::UpdateCamera() {
  if (Camera* camera = GetRailCamera()) {
    // mZ points backward, away from the view, so subtracting it moves forward: mPlayerPos lies
    // kPlayerOffset in front of the camera.
    const CameraBasis& b = camera->GetBasis();
    mX = b.mRight;
    mY = b.mUp;
    mZ = b.mBack;
    mCameraPos = camera->GetPos(true);
  }
  mPlayerPos = mCameraPos - mZ * kPlayerOffset;
}

void MGDartShootout::UpdateShadows() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  if (shadows == nullptr) return;
  Ren::ShadowViewOptions options;
  options.mFocusPoint = mCameraPos - mZ * 8.0f;
  Camera* camera = GetRailCamera();
  options.mUpDirection = hmVector3(-(camera != nullptr ? camera->GetRenderBasis().mBack : mZ));
  options.mWidthExtent = 8.0f;
  options.mLengthExtent = 7.5f;
  options.mLengthOffset = 0.0f;
  options.mColourGBA.z = 0.6f;
  shadows->SetViewport(Ren::ShadowManager::SHADOW_VIEW_1, options);
}

void MGDartShootout::Draw(Ren::SceneContext&) {
  const int s = mGameState;
  if (s != MGSTATE_INTRO && s != MGSTATE_GAME && s != MGSTATE_OUTRO && s != MGSTATE_POSTGAME) return;
  if (mPropSet != nullptr) mPropSet->Render();
  if (mObjectManager != nullptr) mObjectManager->Render();
  if (mTargetManager != nullptr) mTargetManager->Render();
  if (mEncounterManager != nullptr) mEncounterManager->Render();
  if (s == MGSTATE_POSTGAME) {
    // The guns no longer fill the shield effect: a shield still up when the
    // course ended would stay over the post-game screen.
    if (mShieldEffect != nullptr)
      for (int p = 0; p < kDSMaxPlayers; ++p) mShieldEffect->SetVisible(p, false);
    return;
  }
  if (mFullScreenFxManager != nullptr) mFullScreenFxManager->Render();
  // The order counts: the guns' opaque parts first, then the darts, and the translucent parts last
  // so that they blend over what is already drawn.
  for (DSDartGun* gun : mGuns)
    if (gun != nullptr) gun->RenderOpaque(mPlayerCount == 1);
  if (mDartManager != nullptr) mDartManager->Render();
  for (DSDartGun* gun : mGuns)
    if (gun != nullptr) gun->RenderTranslucent();
}

// ---- Players' actions ----------------------------------------------------------

bool MGDartShootout::IsEncounterPhase() const {
  return mEncounterManager != nullptr && mEncounterManager->mPhase == DSEncounterManager::PHASE_ENCOUNTER;
}

void MGDartShootout::HandleActions() {
  Camera* camera = GetRailCamera();
  VornGL::ViewPort* viewport = mScene != nullptr ? mScene->GetViewPort(0) : nullptr;
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) {
    DSDartGun* gun = mGuns[p];
    Controller* c = Controller::Get(p);
    if (gun == nullptr || c == nullptr) continue;
    hmVector3 v;
    // Without a pointing direction the reticule is hidden and the rest of this player's input is
    // skipped for the frame, the shield and the trigger included.
    if (!c->GetWorldVectorFromDPDRotationallyCorrected(viewport, camera, 0, &v)) {
      gun->HideReticule(true);
      continue;
    }
    gun->HideReticule(!IsEncounterPhase());
    const hmVector3 n = Normalized(v);
    const hmVector3 pos = mCameraPos;
    gun->mAimPoint = pos + n * kAimPointDistance;
    // The shield event also reloads. The shield itself goes up only in an encounter, with a single
    // player and where the encounter does not forbid it; a frame without the event lowers it.
    if (Fired(c, EVENT_DARTSHOOTOUT_ENABLE_SHIELD)) {
      gun->Reload();
      if (IsEncounterPhase() && mPlayerCount == 1 && !mNoShield) gun->RaiseShield();
    } else {
      gun->LowerShield();
    }
    if (Fired(c, EVENT_DARTSHOOTOUT_ENABLE_BULLETTIME)) EnableBulletTime(mPlayerPos);
    if (Fired(c, EVENT_DARTSHOOTOUT_DISABLE_BULLETTIME)) DisableBulletTime();
    const hmVector3 far = pos + n * kAimRayLength;
    float fraction = 1.0f;
    bool hit = false;
    if (mPhysicsManager != nullptr) {
      // Bullet time tests two filters and the nearer hit wins. If both hit, at 0.4 and 0.2 of the
      // ray, the target is 3 units away; if one hits, its fraction is used. With no hit, AimTarget
      // ignores the fraction.
      if (mBulletTime) {
        float a = 1.0f, b = 1.0f;
        const bool hitA = mPhysicsManager->CastRay(&pos, &far, kFilterBulletTimeA, &a);
        const bool hitB = mPhysicsManager->CastRay(&pos, &far, kFilterBulletTimeB, &b);
        hit = hitA || hitB;
        fraction = hitA && hitB ? (a < b ? a : b) : (hitA ? a : b);
      } else {
        hit = mPhysicsManager->CastRay(&pos, &far, kFilterLevelRay, &fraction);
      }
    }
    gun->mAimTarget = AimTarget(pos, n, hit, fraction);
    // Charging needs a full mega meter, the charge event, a gun that is not reloading and normal
    // time. A frame that fails one of these resets the charge, so it has to build up without a
    // break.
    if (GetMegameterHittingStreak(p) >= kMaxHittingStreak && Fired(c, EVENT_DARTSHOOTOUT_CHARGE_MEGASHOT) &&
        !gun->mReloading && !mBulletTime)
      gun->MegashotCharge();
    else
      gun->MegashotChargeReset();
    const bool fire = Fired(c, gun->mFullAuto ? EVENT_DARTSHOOTOUT_FIREPRESSED : EVENT_DARTSHOOTOUT_FIRE);
    if (fire && gun->CanShoot()) gun->Fire();
    // The clip test separates an empty gun from one that cannot shoot for another reason: the
    // rumble and the sounds are for the empty clip.
    if (Fired(c, EVENT_DARTSHOOTOUT_FIRE) && !gun->CanShoot() && gun->mClip <= 0) {
      gun->DoNoAmmoRumble();
      DSPlaySfx(74);
      DSPlaySpeaker(p, 43);
    }
  }
  LookForPauseEvents();
}

void MGDartShootout::LookForPauseEvents() {
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) {
    if (!Fired(Controller::Get(p), EVENT_PAUSE_ON) || mPaused || mPauseReopenDelay > 0) continue;
    OpenPauseMenu(Enums::MINIGAME_DARTSHOOTOUT, p);
    // Stopping Update is not enough: physics and the camera have paused flags of their own, and
    // the countdown animation is stopped separately. mCountdownPaused remembers the last of these,
    // so OnPauseContinue resumes the animation only if it was stopped here.
    SetPhysicsPaused(true);
    if (Camera* camera = GetRailCamera()) static_cast<DartShootoutCamera*>(camera)->mPaused = true;
    if (mGameState == MGSTATE_INTRO && mStartAnimPlayed) {
      MinigameHud::Get().PauseCountdownAnim();
      mCountdownPaused = true;
    }
  }
}

void MGDartShootout::ProcessReloadGesture(int channel) {
  if (channel >= 0 && channel < mPlayerCount && channel < kDSMaxPlayers && mGuns[channel] != nullptr)
    mGuns[channel]->Reload();
}

void MGDartShootout::ReloadCallback(const Vorn::Zemba::ZembaOutput* out, void* self) {
  if (out == nullptr || self == nullptr) return;
  static_cast<MGDartShootout*>(self)->ProcessReloadGesture(out->channel);
}

void MGDartShootout::HandleControllerDisconnect() {
  // Applies to the countdown alone. The pending flag keeps a repeated call from pausing it again,
  // and Update clears the flag on its next unpaused frame.
  if (mGameState != MGSTATE_INTRO || !mStartAnimPlayed || mResumeCountdownPending) return;
  if (mHudLoaded) MinigameHud::Get().PauseCountdownAnim();
  mResumeCountdownPending = true;
}

void MGDartShootout::OnPauseContinue() {
  if (mCountdownPaused) MinigameHud::Get().ResumeCountdownAnim();
  mCountdownPaused = false;
  SetPhysicsPaused(false);
  if (Camera* camera = GetRailCamera()) static_cast<DartShootoutCamera*>(camera)->mPaused = false;
  Minigame::OnPauseContinue();
}

void MGDartShootout::OnPauseReset() {
  if (mCountdownPaused) MinigameHud::Get().GameStartAnim_Reset();
  mCountdownPaused = false;
  ResetMiniGame();
  Minigame::OnPauseReset();
}

void MGDartShootout::OnPauseQuit() {
  SetPhysicsPaused(false);
  Minigame::OnPauseQuit();
}

// ---- HUD state -----------------------------------------------------------------

void MGDartShootout::UpdateHUD(int) {
  MinigameHud& hud = MinigameHud::Get();
  const int percent = mTeam != nullptr ? mTeam->GetHealthPercent() : 100;
  const bool healthDare = IsHealthDare(mDareType);
  int values[kDSMaxPlayers] = {};
  // In a health dare the score slots show the team's health percent in place of points, the same
  // number for each player.
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) values[p] = healthDare ? percent : GetScore(p);
  hud.DartShootout_SetScore(values, mPlayerCount < kDSMaxPlayers ? mPlayerCount : kDSMaxPlayers, healthDare);
  // mDangerShown makes the message and its sounds come once per drop, not once per frame. At a
  // maximum of 10, health 3 is 30 percent and sets it off; at 15, health 5 is 33 percent and does
  // not, while health 4 is 26 and does.
  if (percent <= 30 && !mDangerShown) {
    hud.SetDangerMsgVisible(true);
    mDangerShown = true;
    DSPlayHudSfx(77);
    for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) DSPlaySpeaker(p, 41);
  } else if (percent > 30 && mDangerShown) {
    hud.SetDangerMsgVisible(false);
    mDangerShown = false;
  }
  const float ratio = mBossHealthMax > 0 ? static_cast<float>(mBossHealthPool) / static_cast<float>(mBossHealthMax) : 0.0f;
  if (mBossActive) {
    // The warning covers a ratio above 0 and up to 0.3, so it also goes away when the pool is
    // empty. A pool of 8 out of 30, about 0.27, shows it.
    if (ratio > 0.0f && ratio <= 0.3f && !mLowBossHealthShown) {
      hud.SetLowBossHealthMsgVisible(true);
      mLowBossHealthShown = true;
      DSPlayHudSfx(79);
    } else if ((ratio <= 0.0f || ratio > 0.3f) && mLowBossHealthShown) {
      hud.SetLowBossHealthMsgVisible(false);
      mLowBossHealthShown = false;
    }
  }
  if (mBossMessagePending) {
    hud.ShowMessage_LevelBoss();
    mBossMessagePending = false;
    DSPlayHudSfx(79);
  }
  const float health = mTeam != nullptr && mTeam->GetMaxHealth() > 0
                           ? static_cast<float>(mTeam->GetHealth()) / static_cast<float>(mTeam->GetMaxHealth())
                           : 0.0f;
  hud.HealthBar_SetValue(&health, 1);
  hud.BossHealthBar_SetValue(ratio);
  // The timer belongs to points and time dares and is made visible on first use. ResetHUD hides it
  // and clears mTimerShown, so a replay shows it again.
  if (IsPointsDare(mDareType) || IsTimeDare(mDareType)) {
    const int limit = IsTimeDare(mDareType) ? mDareTime : mTimeLimit;
    if (!mTimerShown) {
      hud.Timer_SetVisible(1);
      mTimerShown = true;
    }
    hud.Timer_SetValue(0, -1, TimerSeconds(limit, mGameTime, mEliminationSecond));
  }
}

void MGDartShootout::ResetHUD() {
  MinigameHud& hud = MinigameHud::Get();
  for (int p = 0; p < mPlayerCount && p < kDSMaxPlayers; ++p) {
    hud.SetReloadMsgVisible(p, false);
    hud.ReloadDartCounter(p);
  }
  const int zeros[kDSMaxPlayers] = {};
  hud.DartShootout_SetScore(zeros, mPlayerCount < kDSMaxPlayers ? mPlayerCount : kDSMaxPlayers, false);
  hud.SetBlockDartMsgVisible(false);
  hud.SetShootDartMsgVisible(false);
  hud.SetDangerMsgVisible(false);
  hud.SetLowBossHealthMsgVisible(false);
  mDangerShown = mLowBossHealthShown = false;
  if (mTimerShown) hud.Timer_SetVisible(0);
  mTimerShown = false;
}

int MGDartShootout::GetBulletTimeDartHitProgression() const {
  // Maps the hit count to an index into the three bullet time scores: 0 or 1 hit gives 0, 2 gives
  // 1, and 3 or more stay at 2.
  return mBulletTimeHitCount <= 1 ? 0 : (mBulletTimeHitCount == 2 ? 1 : 2);
}

// ---- Dares ---------------------------------------------------------------------

void MGDartShootout::SetDareType(Enums::MiniGameDareType dare) {
  mDareType = dare;
  if (dare == Enums::DARE_NONE) return;
  // The dare counts as not met until CheckDare says otherwise. Its limits are read by difficulty,
  // so the difficulty has to be set before the dare.
  mResult3 = 2;
  if (!ValidDifficulty(mDifficulty)) return;
  bkDBCollection* c = bkIDatabase::GetCollection(bkIDatabase::GetKey(kClass), bkIDatabase::GetKey("dares"));
  if (c == nullptr) return;
  mDareHealth = c->GetUInt8FromArray("dare_health", mDifficulty);
  mDarePoints = c->GetInt32FromArray("dare_points", mDifficulty);
  mDareTime = c->GetInt32FromArray("dare_time", mDifficulty);
  bkIDatabase::DestroyCollection(c);
}

int MGDartShootout::CheckDare() {
  bool met = false;
  // Dares are judged for a single player; with more, the result is not met. Points and health must
  // reach their limit, while a time dare needs the targets eliminated no later than its limit, so
  // finishing the course without that fails it.
  if (mPlayerCount == 1) {
    if (IsPointsDare(mDareType)) {
      met = GetScore(0) >= mDarePoints;
    } else if (IsHealthDare(mDareType)) {
      const auto percent = static_cast<uint8_t>(mTeam != nullptr ? mTeam->GetHealthPercent() : 0);
      met = percent >= mDareHealth;
    } else if (IsTimeDare(mDareType)) {
      met = mEliminationSecond != -1 && mEliminationSecond <= mDareTime;
    }
  }
  mResult3 = met ? 1 : 2;
  return mResult3;
}

bool MGDartShootout::HasTimeLimitExpired() const {
  int limit;
  if (IsPointsDare(mDareType))
    limit = mTimeLimit;
  else if (IsTimeDare(mDareType))
    limit = mDareTime;
  else
    return false;
  // Eliminating the targets stops the limit from ending the game, so the course can still run to
  // its end. The comparison is strict: with a limit of 90, exactly 90000 ms is still in time.
  if (mEncounterManager != nullptr && mEncounterManager->AreAllTargetsEliminated()) return false;
  return mGameTime > static_cast<float>(limit) * 1000.0f;
}

// ---- Services ------------------------------------------------------------------

int MGDartShootout::GetTeamHealth() const { return mTeam != nullptr ? mTeam->GetHealth() : 0; }
void MGDartShootout::SetTeamHealth(int health) {
  if (mTeam != nullptr) mTeam->SetHealth(health);
}
// The gain is cut to a whole number: 0.25 of a maximum of 15 is 3.75 and adds 3. SetHealth holds
// the sum to the maximum.
void MGDartShootout::ReplenishTeamHealth(float fraction) {
  if (mTeam != nullptr)
    mTeam->SetHealth(mTeam->GetHealth() + static_cast<int>(fraction * static_cast<float>(mTeam->GetMaxHealth())));
}
hmVector4 MGDartShootout::GetTeamPlane() const {
  return mTeam != nullptr ? mTeam->GetPlane() : hmVector4(0.0f, 0.0f, 1.0f, 0.0f);
}
bool MGDartShootout::IsPosBehindTeam(const hmVector3& q) const { return mTeam != nullptr && mTeam->IsPosBehindTeam(q); }
void MGDartShootout::AddScore(int player, int points) {
  if (mTeam != nullptr) mTeam->AddScore(player, points);
  if (!IsHealthDare(mDareType)) MinigameHud::Get().DartShootout_DisplayPoints(player, points);
}
int MGDartShootout::GetScore(int player) const { return mTeam != nullptr ? mTeam->GetScore(player) : 0; }
void MGDartShootout::AddShotFired(int player) {
  if (mTeam != nullptr) mTeam->AddShotFired(player);
}
void MGDartShootout::AddShotHit(int player, const hmVector3&) {
  if (mTeam != nullptr) mTeam->AddShotHit(player, mBulletTime);
}
void MGDartShootout::AddShotMiss(int player) {
  if (mTeam != nullptr) mTeam->AddShotMiss(player, mBulletTime);
}
void MGDartShootout::AddKnockout(int player) {
  if (mTeam != nullptr) mTeam->AddKnockout(player);
}
void MGDartShootout::AddGoodPopup(int player) {
  if (mTeam != nullptr) mTeam->AddGoodPopup(player);
}
void MGDartShootout::AddBadPopup(int player) {
  if (mTeam != nullptr) mTeam->AddBadPopup(player);
}
void MGDartShootout::AddSuccessfulMegaHit(int player) {
  if (mTeam != nullptr) mTeam->AddSuccessfulMegaHit(player);
}
void MGDartShootout::ResetHittingStreak(int player) {
  if (mTeam != nullptr) mTeam->ResetHittingStreak(player);
}
void MGDartShootout::ResetMegameterHittingStreak(int player) {
  if (mTeam != nullptr) mTeam->ResetMegameterHittingStreak(player);
}
int MGDartShootout::GetMegameterHittingStreak(int player) const {
  return mTeam != nullptr ? mTeam->GetMegameterHittingStreak(player) : 0;
}

void MGDartShootout::AddDart(const hmVector3& position, const hmVector3& velocity, int player, bool megashot,
                             DSDartType type, GUID target, bool hitsTeam) {
  if (mDartManager != nullptr) mDartManager->AddDart(position, velocity, player, megashot, type, target, hitsTeam);
}
void MGDartShootout::DestroyAiDarts() {
  if (mDartManager != nullptr) mDartManager->DestroyAiDarts();
}
GUID MGDartShootout::CreateTarget(const hmVector3& position, MGID id, const hmMatrix4& orientation, int delayMs) {
  return mTargetManager != nullptr ? mTargetManager->AddTarget(id, position, orientation, delayMs) : GUID_BAD;
}
bool MGDartShootout::IsTargetInnocent(MGID id) const {
  return mTargetManager != nullptr && mTargetManager->IsTargetInnocent(id);
}
DSTarget* MGDartShootout::GetTarget(GUID id) const {
  return mTargetManager != nullptr ? mTargetManager->GetTarget(id) : nullptr;
}
void MGDartShootout::GetMegashotTarget(GUID* out, int count) const {
  if (mTargetManager != nullptr) mTargetManager->GetMegashotTarget(out, count);
}
void MGDartShootout::DestroyAllTargets() {
  if (mTargetManager != nullptr) mTargetManager->DestroyAllTargets();
}
int MGDartShootout::GetTargetScoreValue(Enums::DSTargetType type) const {
  return type >= 0 && type < Enums::NUM_DS_TARGET_TYPES ? mScoring.mTargetPoints[type] : 0;
}

unsigned long long MGDartShootout::GetBossBestiaryKey() const {
  return bkIDatabase::GetKey(BossName(mLevel, mDifficulty));
}

bool MGDartShootout::IsMaleCharacter() const {
  // Asks the player's character first. Without one it falls back to the database record of the
  // first team member, where gender 0 is male, and to male if there is no record.
  if (gWorld != nullptr)
    if (const Character* c = gWorld->GetPlayerCharacter(0)) return c->mState.mGender == 0;
  bool male = true;
  if (bkDBCollection* kid = bkIDatabase::GetCollection(bkIDatabase::GetKey("bestiary"), mTeams.mMembers[0].mKey)) {
    male = kid->GetInt32FromArray("gender", 0) == 0;
    bkIDatabase::DestroyCollection(kid);
  }
  return male;
}

void MGDartShootout::ShowScorePartFx(ScorePartFx kind, const hmVector3& point) {
  if (kind < 0 || kind >= NUM_SCORE_FX) return;
  Camera* camera = GetRailCamera();
  const hmVector3 c = camera != nullptr ? camera->GetPos(false) : mCameraPos;
  // The effect is placed 3 units from the camera in the direction of the point, so it appears at
  // the same distance for near and far targets.
  const GUID fx = DSCreateFx(kDartShootoutScorePartFxName[kind], c + Normalized(point - c) * 3.0f);
  if (fx == GUID_BAD || gPartFxManager == nullptr) return;
  if (PartFx* p = gPartFxManager->GetPartFx(fx)) p->SetScale(0.0f);
  gPartFxManager->DestroyPartFx(fx, 600);
}

void MGDartShootout::GenerateCameraShake(int ms, float magnitude) {
  if (Camera* camera = GetRailCamera()) camera->Shake(ms, magnitude);
}

void MGDartShootout::GenerateWalkEffect(int ms) {
  if (Camera* camera = GetRailCamera()) static_cast<DartShootoutCamera*>(camera)->GenerateWalkEffect(ms);
}

void MGDartShootout::AddFullAutoEffect() {
  for (DSDartGun* gun : mGuns)
    if (gun != nullptr) gun->EnableFullAuto();
}

void MGDartShootout::EnableBulletTime(const hmVector3& focus) {
  mBulletTimeHitCount = 0;
  gSimPhysicsTimeMultiplier = kBulletTimeMultiplier;
  mBulletTime = true;
  // A second call while bullet time is on keeps the existing effect and does not duck the music
  // again, but it restarts the hit count and the message.
  if (mBulletTimeEffect == GUID_BAD && mFullScreenFxManager != nullptr) {
    mBulletTimeEffect = mFullScreenFxManager->AddEffect(focus);
    if (Audio* audio = Audio::Instance()) audio->DuckMusic(0.0f);
  }
  mShootMessageTimer = kMessageMs;
  MinigameHud::Get().SetShootDartMsgVisible(true);
  DSPlayHudSfx(79);
}

void MGDartShootout::SetBulletTimeFocus(const hmVector3& p) {
  if (mFullScreenFxManager == nullptr) return;
  if (DSFullScreenFx* fx = mFullScreenFxManager->GetEffect(mBulletTimeEffect)) fx->SetFocalPoint(p);
}

void MGDartShootout::DisableBulletTime() {
  // Undoes EnableBulletTime. The effect's id goes back to GUID_BAD after EndEffect, or the next
  // bullet time would add no effect and leave the music at full volume.
  mBulletTimeHitCount = 0;
  gSimPhysicsTimeMultiplier = 1.0f;
  mBulletTime = false;
  if (mFullScreenFxManager != nullptr) mFullScreenFxManager->EndEffect(mBulletTimeEffect);
  mBulletTimeEffect = GUID_BAD;
  if (Audio* audio = Audio::Instance()) audio->UnduckMusic();
}

void MGDartShootout::ShowBossHealth(bool show) { MinigameHud::Get().BossHealthBar_SetVisible(show ? 1 : 0); }

void MGDartShootout::StartTransition() {
  // Lowers the guns and hides the messages for the move to the next encounter. Clearing the timers
  // with them spares UpdateGame from hiding the messages again, and clearing mBossActive stops the
  // low health check in UpdateHUD.
  for (DSDartGun* gun : mGuns)
    if (gun != nullptr) gun->Lower();
  MinigameHud& hud = MinigameHud::Get();
  hud.SetBlockDartMsgVisible(false);
  hud.SetShootDartMsgVisible(false);
  hud.SetLowBossHealthMsgVisible(false);
  mBlockMessageTimer = mShootMessageTimer = 0;
  mBossActive = mBossMessagePending = mLowBossHealthShown = false;
}

void MGDartShootout::StartEncounter() {
  const Enums::DSEncounterWeaponsType weapons =
      mEncounterManager != nullptr ? mEncounterManager->GetEncounterWeapons() : Enums::DS_WEAPONS_DARTS_AND_SHIELD;
  mShieldOnly = weapons == Enums::DS_WEAPONS_SHIELD_ONLY;
  mNoShield = weapons == Enums::DS_WEAPONS_NO_SHIELD;
  for (DSDartGun* gun : mGuns)
    if (gun != nullptr) gun->Raise();
  // The block message is for one player, since HandleActions raises no shield in multiplayer.
  if (mShieldOnly && mPlayerCount == 1) {
    MinigameHud::Get().SetBlockDartMsgVisible(true);
    mBlockMessageTimer = kMessageMs;
    DSPlayHudSfx(79);
  }
}
