/*
 * Runs the paper airplane game from load to teardown: it builds a private physics world, a course,
 * obstacles, power-ups and up to four planes with kids and cameras, then steps them through a
 * state machine. Initialize normally ends in MGSTATE_PREGAME, and Update moves play on through
 * plane select, intro, ready check, flight, outro and post-game until the closing fade is over.
 * Gesture callbacks leave flags that UpdateGame consumes on a later frame. Positions or points
 * decide placements, which feed the HUD and the final record. Courses run toward negative x, so a
 * smaller x is further ahead. UnInitialize restores the world, view and physics settings changed
 * at load.
 */
#include "minigames/flight/mgpaperairplanes.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/requirementchecks.h"
#include "core/multiplayermode.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicscharacter.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/gamescenes.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/skydome.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/flight/paobstaclemanager.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/flight/paperairplanecamera.h"
#include "minigames/flight/paperairplanecourse.h"
#include "minigames/flight/papowerupmanager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/characterrenderentity.h"
#include "world/charactermanager.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

// The kids share x = -1, so nobody starts ahead; they stand one unit apart along z. The index is
// the player number, and PlaneStart derives the plane position from the same entry.
const hmVector3 kPAPlayerStartPos[4] = {
    hmVector3(-1.0f, 0.0f, 0.5f), hmVector3(-1.0f, 0.0f, -0.5f), hmVector3(-1.0f, 0.0f, 1.5f),
    hmVector3(-1.0f, 0.0f, -1.5f)};
const hmVector3 kPACameraPositionOffset(0.0f, 0.06f, 0.0f);
const hmVector3 kPACameraTargetOffset(0.0f, 0.0f, 0.0f);
const hmVector3 kPALightOffset(24.0f, 100.0f, 0.0f);
const hmVector3 kPASkyDomePos(0.0f, -25.0f, 0.0f);

// The cast is unchecked, so GetPaperAirplanesMinigame has to return either null or an
// MGPaperAirplanes. The helpers below go through here and cope with null when no game is running.
MGPaperAirplanes* RunningPaperAirplanes() {
  return gWorld != nullptr ? static_cast<MGPaperAirplanes*>(gWorld->GetPaperAirplanesMinigame()) : nullptr;
}

PhysicsManager* PaperAirplanesPhysics() {
  MGPaperAirplanes* game = RunningPaperAirplanes();
  return game != nullptr ? game->mPhysicsManager : nullptr;
}

// The result is at least 1, even with no game running or before Initialize has set the plane
// count.
int PaperAirplanesPlaneCount() {
  MGPaperAirplanes* game = RunningPaperAirplanes();
  return game != nullptr && game->GetPlaneCount() > 0 ? game->GetPlaneCount() : 1;
}

namespace {

constexpr int kPaperAirplanesType = Enums::MINIGAME_PAPERAIRPLANES;
constexpr int kCameraType = CAMERA_PAPERAIRPLANE;
constexpr int kControlType = 7;
constexpr int kSoundSet = 12;
constexpr int kMusic = 6;
constexpr int kFinishHud = 67, kTimesUpHud = 73, kIntroHud = 35;
constexpr int kHandMarker = 15;
constexpr int kIdleAnim = 214, kThrowAnim = 213;
constexpr float kFacing = 4.712389f;  // the heading of (-1, 0, 0)
const char* const kArchive = "data/minigames/paperairplane/mgpaperairplane.viv";

// The factory only constructs the object. Loading waits for Initialize, so creating a game changes
// nothing in the world yet.
Minigame* MakePaperAirplanes(const char* label, Ren::Scene* scene3d, Ren::Scene* scene2d) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGPaperAirplanes(scene3d, scene2d);
}

BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

bool IsPointsDare(int dare) { return dare >= 18 && dare <= 21; }
bool IsRingDare(int dare) { return dare >= 22 && dare <= 29; }
// Maps a ring dare to its colour: 22 to 24 red, 25 to 27 blue, 28 and 29 green. Dare 26 gives
// blue, while a points dare such as 19 gives MGPA_COLOR_NONE.
int RingColourOfDare(int dare) {
  if (dare >= 22 && dare <= 24) return Enums::MGPA_COLOR_RED;
  if (dare >= 25 && dare <= 27) return Enums::MGPA_COLOR_BLUE;
  if (dare >= 28 && dare <= 29) return Enums::MGPA_COLOR_GREEN;
  return Enums::MGPA_COLOR_NONE;
}

// Moves the start from the kid's feet up and to one side: player 0 stands at (-1, 0, 0.5), so the
// plane starts at (-1, 0.7, 0.15). The index must be 0 to 3, as it is not checked here.
hmVector3 PlaneStart(int player) {
  const hmVector3& p = kPAPlayerStartPos[player];
  return hmVector3(p.x, p.y + 0.7f, p.z - 0.35f);
}

// Does nothing while the kid's animation is missing or not ready, so callers may ask at any time.
// UpdateGame relies on this and asks again on each frame of the throw wind-up.
void PlayAnim(Character* kid, int state) {
  if (kid == nullptr || kid->mAnimation == nullptr || !kid->mAnimationReady) return;
  kid->mAnimation->SetNextAnimState(static_cast<AnimationStateGraph::AnimStates>(state), false, -1);
}

// Searches the markers by ID, because the index of the hand marker is not fixed here. The result
// is the address of the marker's matrix and not a copy, so it must not be used once that animation
// state is gone. Null means no hand marker was found.
const hmMatrix4* HandOf(const Character* kid) {
  if (kid == nullptr || kid->mAnimation == nullptr) return nullptr;
  const AnimationState* anim = kid->mAnimation;
  for (int m = 0; m < anim->GetMarkerCount(); ++m)
    if (anim->GetMarkerID(m) == kHandMarker) return &anim->GetMarkerMatrix(m);
  return nullptr;
}

void HudSound(int sfx) {
  if (Audio* a = Audio::Instance()) a->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}

}  // namespace

MGPaperAirplanes::MGPaperAirplanes(Ren::Scene* scene3D, Ren::Scene* scene2D) : Minigame(scene3D), mScene2D(scene2D) {
  mCode = MGID("PAIR");
  mGameState = MGSTATE_NONE;
}

// Frees nothing itself. Planes, course, managers and the private physics world are raw pointers
// that UnInitialize deletes, so it has to run before the object is destroyed.
MGPaperAirplanes::~MGPaperAirplanes() = default;

void MGPaperAirplanes::Register() {
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_PAPERAIRPLANES, &MakePaperAirplanes);
  PaperAirplaneCamera::Register();
}

// Levels come in pairs that share a course, the even one flown in reverse: level 3 is course 2
// forward and level 4 is course 2 reversed. Other levels, 0 included, fall back to course 0
// forward.
int MGPaperAirplanes::CourseOfLevel(int level) {
  switch (level) {
    case 1: case 2: return 1;
    case 3: case 4: return 2;
    default: return 0;
  }
}

bool MGPaperAirplanes::ReverseOfLevel(int level) { return level == 2 || level == 4; }

// An unknown rule keeps the current factor. Initialize sets 1.0 before the rules are read, so a
// bad value on first load means normal speed.
float MGPaperAirplanes::SpeedFactorOfRule(int rule, float current) {
  switch (rule) {
    case 0: return 0.8f;
    case 1: return 1.0f;
    case 2: return 1.2f;
    default: return current;
  }
}

// Fills out with the view of player i, or returns false and leaves it untouched when there are not
// 2 to 4 players or i is not one of them. One player needs no split and is refused too.
bool MGPaperAirplanes::SplitViewport(int players, int i, bool widescreen, Ren::SceneOptions* out) {
  struct Rect {
    float x, y, w, h, aspects;
  };
  // Rows are for 2, 3 and 4 players on a 640 by 448 canvas. The last number scales the screen's
  // aspect: a strip of full width and half height is twice as wide for its height, hence 2, while
  // a quarter keeps the screen's own shape, hence 1.
  static const Rect kLayouts[3][4] = {
      {{0, 0, 640, 224, 2}, {0, 224, 640, 224, 2}, {}, {}},
      {{0, 0, 640, 224, 2}, {0, 224, 320, 224, 1}, {320, 224, 320, 224, 1}, {}},
      {{0, 0, 320, 224, 1}, {320, 0, 320, 224, 1}, {0, 224, 320, 224, 1}, {320, 224, 320, 224, 1}},
  };
  if (players < 2 || players > 4 || i < 0 || i >= players) return false;
  const Rect& r = kLayouts[players - 2][i];
  const float aspect = widescreen ? 16.0f / 9.0f : 4.0f / 3.0f;
  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  o.mX = r.x;
  o.mY = r.y;
  o.mWidth = r.w;
  o.mHeight = r.h;
  o.mNear = 0.05f;
  o.mFar = 125.0f;
  o.mFieldOfView = widescreen ? Ren::Scene::CalcWidescreenFOV(60.0f) : 60.0f;
  // On a widescreen display a 640 by 224 strip gets 2 * 16/9, about 3.56; a quarter gets 16/9,
  // about 1.78.
  o.mAspect = r.aspects * aspect;
  o.mNumLayers = 2;
  o.mBackgroundColour = VornGL::Colour(255, static_cast<int>(0.3f * 255.0f), static_cast<int>(0.54f * 255.0f),
                                       static_cast<int>(0.65f * 255.0f));
  o.mCameraSlot = i;
  *out = o;
  return true;
}

// Ranks planes by distance flown, 0 being the leader. Locked entries keep the placement they came
// in with, and the open ones are numbered after the highest locked one. The count must not exceed
// kMaxPlayers, the size of the work array.
void MGPaperAirplanes::PlacementsFromPositions(int count, const float* x, const bool* locked, int* placement) {
  int open[kMaxPlayers];
  int n = 0, highest = -1;
  for (int i = 0; i < count; ++i) {
    if (locked[i]) {
      if (placement[i] > highest) highest = placement[i];
    } else {
      open[n++] = i;
    }
  }
  // Exchange sort with the smallest x first, since flight goes toward negative x. The tolerance
  // widens the test, so a later entry also moves forward when it trails by less than
  // kPlacementTolerance.
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      if (x[open[b]] - kPlacementTolerance < x[open[a]]) {
        const int t = open[a];
        open[a] = open[b];
        open[b] = t;
      }
  // With one plane locked at placement 0, highest is 0 and the open planes get 1, 2 and so on.
  // With none locked, highest is -1 and numbering starts at 0.
  for (int k = 0; k < n; ++k) placement[open[k]] = highest + 1 + k;
}

// Ranks by score, highest first, with 0 as the best placement, then settles ties by the previous
// ranking so that equal scores do not make placements flicker. Placements stay distinct, because
// the tie pass only swaps values within a pair.
void MGPaperAirplanes::PlacementsFromScores(int count, const int* scores, const int* previous, int* placement) {
  int order[kMaxPlayers];
  for (int i = 0; i < count; ++i) order[i] = i;
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b)
      if (scores[order[b]] > scores[order[a]]) {
        const int t = order[a];
        order[a] = order[b];
        order[b] = t;
      }
  for (int k = 0; k < count; ++k) placement[order[k]] = k;
  // Scores 5, 9, 9 first rank as 2, 0, 1. If the previous placements were 0, 2, 1, the third
  // player was ahead of the second, so the tied pair swaps and the result is 2, 1, 0.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (scores[i] == scores[j]) {
        const bool iBetter = previous[i] < previous[j];
        const int best = placement[i] < placement[j] ? placement[i] : placement[j];
        const int worst = placement[i] < placement[j] ? placement[j] : placement[i];
        placement[i] = iBetter ? best : worst;
        placement[j] = iBetter ? worst : best;
      }
}

bool MGPaperAirplanes::Multiplayer() const {
  return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive();
}

// Acts on the private world only. The world saved in mSavedPhysics is not touched, and the call
// does nothing if the private one does not exist.
void MGPaperAirplanes::SetPhysicsPaused(bool paused) {
  if (mOwnPhysics != nullptr) mOwnPhysics->mPaused = paused;
}

// Ends a game that cannot be played with 2 in both results, the value a lost game also gets in
// mResult. The state is set directly and not through ChangeGameState, so the fade must be started
// here; UpdateState waits for it before reporting the end.
void MGPaperAirplanes::Refuse(const char* why) {
  PRINT_string("MGPaperAirplanes: %s; the game ends unplayed\n", why);
  mResult = mResult2 = 2;
  if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
  mStateTime = 0;
}

// Reads five entries in a fixed order: level, mode, speed, plane, tornadoes. The plane therefore
// counts as already selected and the selection screen stays closed. Without rules the current
// values are left as they are.
void MGPaperAirplanes::ProcessRules() {
  if (mRules == nullptr) return;
  mLevel = mRules[0];
  mRulesMode = mRules[1];
  mSpeedFactor = SpeedFactorOfRule(mRules[2], mSpeedFactor);
  mSelectedPlane = static_cast<MGPAPlaneType>(mRules[3]);
  mPlaneSelected = true;
  mTornadoesAllowed = mRules[4] != 0;
}

// Clears the goals of an earlier dare first, so they cannot linger when the new one is DARE_NONE
// or the course has no database entry. The goals are read for the course and direction in force at
// the time of the call.
void MGPaperAirplanes::SetDareType(Enums::MiniGameDareType dare) {
  Minigame::SetDareType(dare);
  mDareRingColour = Enums::MGPA_COLOR_NONE;
  mDareAllowedMisses = mDareRingsRequired = mDarePointsNeeded = 0;
  if (dare == Enums::DARE_NONE) return;
  char name[32];
  std::snprintf(name, sizeof name, "pa_course_new%02d", GetCourse());
  bkDBCollection* c = bkIDatabase::GetCollection("mg_paperairplanes", name);
  // Must come before GetNumAllowedMissesFromDB, which picks its database fields by this colour and
  // returns 0 without one.
  mDareRingColour = RingColourOfDare(static_cast<int>(dare));
  if (c == nullptr) return;
  mDarePointsNeeded = c->GetInt32FromArray(GetReverse() ? "dare_points_reverse" : "dare_points", 0);
  mDareAllowedMisses = GetNumAllowedMissesFromDB(c);
  bkIDatabase::DestroyCollection(c);
}

// Also stores mDareRingsRequired, which the HUD shows as the target. The misses are what is left
// over: 12 rings on the course with 10 required allow 2.
int MGPaperAirplanes::GetNumAllowedMissesFromDB(bkDBCollection* c) {
  static const char* const kRings[3] = {"rings_red", "rings_blue", "rings_green"};
  static const char* const kRequired[3] = {"dare_red_rings", "dare_blue_rings", "dare_green_rings"};
  if (c == nullptr || mDareRingColour < 0 || mDareRingColour > 2) return 0;
  const int rings = c->GetArrayCount(kRings[mDareRingColour]);
  char name[40];
  std::snprintf(name, sizeof name, "%s%s", kRequired[mDareRingColour], GetReverse() ? "_reverse" : "");
  mDareRingsRequired = c->GetInt32FromArray(name, 0);
  return rings - mDareRingsRequired;
}

// Returns 1 for a dare that is met and 2 otherwise, the same codes as mResult. With several
// planes, no first plane or a dare of neither kind the answer is 2.
int MGPaperAirplanes::CheckDare() {
  if (mPlaneCount > 1 || mPlanes[0] == nullptr) return 2;
  const int dare = static_cast<int>(mDareType);
  if (IsPointsDare(dare)) return mPlanes[0]->GetPoints() >= mDarePointsNeeded ? 1 : 2;
  if (IsRingDare(dare) && mPowerups != nullptr)
    return mPowerups->CheckForPassedRing(mPlanes[0]->GetPos(), static_cast<Enums::MGPA_PowerupColor>(mDareRingColour),
                                         mDareAllowedMisses)
               ? 1
               : 2;
  return 2;
}

void MGPaperAirplanes::InitStatsParameters(const char* courseName) {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_paperairplanes", courseName);
  if (c == nullptr) return;
  mStatsParameters[0] = c->GetFloatFromArray("max_duration", 0);
  mStatsParameters[1] = c->GetFloatFromArray("bonus_treshold", 0);
  mStatsParameters[2] = c->GetFloatFromArray("treshold_increment", 0);
  bkIDatabase::DestroyCollection(c);
}

// Sets mCheckpointMode and gives the power-up manager the dare to lay out for. It needs mCourse,
// the course name and the plane count, so Initialize calls it after the course is ready;
// ResetMiniGame calls it again after clearing the power-ups.
void MGPaperAirplanes::DecideModeAndInitPowerups() {
  const bool multiplayer = Multiplayer();
  Enums::MiniGameDareType dare = Enums::DARE_NONE;
  if (!multiplayer) {
    mCheckpointMode = mDareType == Enums::DARE_NONE;
    dare = mDareType;
  } else if (mRulesMode == 0) {
    mCheckpointMode = mPlaneCount == 1;
  } else if (mRulesMode == 1) {
    mCheckpointMode = false;
    // Points play in multiplayer borrows a points dare for the power-up layout. The local value is
    // used, so mDareType does not change.
    dare = static_cast<Enums::MiniGameDareType>(18);
  } else {
    // For another rules mode nothing is decided: mCheckpointMode keeps its value and the power-ups
    // are not initialized.
    return;
  }
  if (mPowerups != nullptr)
    mPowerups->Initialize(mCourseOrigin, mCourseName, mCourse, dare, mTornadoesAllowed);
}

// Saves the view options of both scenes before anything changes them, since UnInitialize puts them
// back. The near plane is then pulled in to 0.05.
void MGPaperAirplanes::SetupViewPort() {
  if (mScene != nullptr) mSavedOptions[0] = mScene->GetSceneOptions(0);
  if (sSkyDomeScene != nullptr) mSavedOptions[1] = sSkyDomeScene->GetSceneOptions(0);
  if (mScene != nullptr) {
    Ren::SceneOptions o = mSavedOptions[0];
    o.mNear = 0.05f;
    mScene->SetViewPort(0, o);
  }
}

// Gives each player a viewport in the main and sky scenes and a camera. It must follow
// SetupViewPort, or the saved options would already be those of the split screen.
void MGPaperAirplanes::SetupSplitScreen(int players) {
  if (players < 2 || players > 4) return;
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  const bool wide = engine != nullptr && engine->IsWideScreen();
  for (int i = 0; i < players; ++i) {
    Ren::SceneOptions o;
    SplitViewport(players, i, wide, &o);
    if (mScene != nullptr) mScene->SetViewPort(i, o);
    // The sky scene reuses the same rectangle but sees twice as far, 250 against 125. The change
    // comes after the main scene has taken its options.
    o.mFar = 250.0f;
    if (sSkyDomeScene != nullptr) sSkyDomeScene->SetViewPort(i, o);
  }
  if (mScene != nullptr) mScene->SetNumActiveViewPorts(players);
  if (sSkyDomeScene != nullptr) sSkyDomeScene->SetNumActiveViewPorts(players);
  mViewportCount = players;
  if (CameraManager* cameras = CameraManager::Get()) {
    cameras->mNumActiveViewports = players;
    // Starts at 1 because only the extra viewports need their camera set up here. UnInitialize
    // releases the same range.
    for (int i = 1; i < players; ++i) cameras->ReInitialize(CAMERA_PAPERAIRPLANE, static_cast<unsigned>(i));
  }
}

// Takes the next free slot, mCharacterCount, and advances the count last, so the array writes
// share one index. Callers must have checked the limit and set mSpawned for that slot beforehand.
bool MGPaperAirplanes::SetUpKid(Character* kid, const hmVector3* pos, float facing) {
  const int i = mCharacterCount;
  mCharacters[i] = kid;
  kid->mState.SetPosition(*pos);
  kid->mState.SetRot(facing);
  if (kid->mRenderEntity != nullptr) kid->mRenderEntity->SetNearPlaneFadeEnabled(false);
  kid->mForcedVisible = true;
  mHands[i] = HandOf(kid);
  PlayAnim(kid, kIdleAnim);
  ++mCharacterCount;
  return true;
}

// Uses the player's own character when its key matches and spawns one otherwise. mSpawned records
// which, because teardown despawns a spawned kid but gives the player's own one back to the world.
// False means there was no room, no manager or no spawn.
bool MGPaperAirplanes::InitializePlayer(const hmVector3* pos, float facing, unsigned long long key) {
  if (mCharacterCount >= kMaxPlayers || mCharacterManager == nullptr) return false;
  const int i = mCharacterCount;
  Character* kid = nullptr;
  Character* own = mCharacterManager->GetPlayerCharacter(0);
  if (own != nullptr && own->mState.mDatabaseKey == key) {
    kid = own;
    mSpawned[i] = false;
    // mPhysicsManager must already be the private world here, which is why Initialize swaps it
    // before adding kids.
    if (kid->mPhysics != nullptr) kid->mPhysics->AddToWorld(mPhysicsManager);
  } else {
    kid = mCharacterManager->SpawnCharacter(key, pos, nullptr, 0, true, 0, -1);
    if (kid == nullptr) return false;
    mSpawned[i] = true;
  }
  return SetUpKid(kid, pos, facing);
}

// Extra players are always spawned, with their slot number passed along, and switched to local
// control. The player's own character is not looked up as it is in InitializePlayer.
bool MGPaperAirplanes::InitializeAdditionalPlayer(const hmVector3* pos, float facing, unsigned long long key) {
  if (mCharacterCount >= kMaxPlayers || mCharacterManager == nullptr) return false;
  const int i = mCharacterCount;
  Character* kid = mCharacterManager->SpawnCharacter(key, pos, nullptr, 0, true, i, -1);
  if (kid == nullptr) return false;
  mSpawned[i] = true;
  kid->SwitchToLocalControl();
  return SetUpKid(kid, pos, facing);
}

namespace {

// The game loads in one go: no home menu, the loading frames shown, no vertical sync.
void BeginSynchronousLoad() {
  RequirementChecks::Get().DisableHomeMenu();
  if (WorldMan::GetHooks().loadingFrames) WorldMan::GetHooks().loadingFrames(true);
  Ren::Engine::SetVSync(false);
}

void EndSynchronousLoad() {
  Ren::Engine::SetVSync(true);
  if (WorldMan::GetHooks().loadingFrames) WorldMan::GetHooks().loadingFrames(false);
  RequirementChecks::Get().EnableHomeMenu();
}

}  // namespace

// Does nothing if the game is already set up. The order matters: rules before the course name, the
// private physics world before the kids, the course before obstacles and power-ups, and cameras
// before the planes that receive them.
void MGPaperAirplanes::Initialize(const World* world) {
  if (mInitialized) return;
  BeginSynchronousLoad();
  mTornadoesAllowed = true;
  mSpeedFactor = 1.0f;
  if (BriskoWorld* walkable = Walkable()) walkable->UnloadAreaPhysics();
  mCameraType = kCameraType;
  mControlType = kControlType;
  Minigame::Initialize(world);
  // Cleared before ProcessRules, which sets it again when the rules name a plane. The other order
  // would bring up the selection screen despite the rules.
  mPlaneSelected = false;
  if (Multiplayer()) ProcessRules();
  const int course = GetCourse();
  const bool reverse = GetReverse();
  // Solo play on course 0 has no tornadoes. In multiplayer the rules decide.
  if (course == 0 && !Multiplayer()) mTornadoesAllowed = false;
  std::snprintf(mCourseName, sizeof mCourseName, "pa_course_new%02d", course);

  // The game's own world, still until play starts; the kids move into it.
  mSavedPhysics = mPhysicsManager;
  mOwnPhysics = new ("Physics::PhysicsManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PhysicsManager;
  if (mOwnPhysics != nullptr) {
    hmMatrix4 at;
    hmMatrix4FromTranslation(mCourseOrigin, at);
    mOwnPhysics->InitializeSim("pa_world", &at);
    mOwnPhysics->mPaused = true;
  }
  // From here on mPhysicsManager means the private world. The old pointer stays in mSavedPhysics
  // until UnInitialize puts it back.
  mPhysicsManager = mOwnPhysics;
  // Set before loading is complete so that UnInitialize does the full teardown even when the
  // course fails and Initialize returns early.
  mInitialized = true;

  // Clamped to 1 to 4, the range the start positions and split layouts cover: 0 becomes 1 and 6
  // becomes 4.
  mPlaneCount = static_cast<uint8_t>(mTeams.mNumPlayers < 1 ? 1 : mTeams.mNumPlayers > 4 ? 4 : mTeams.mNumPlayers);
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get())
    shadows->mActiveViewMode = mPlaneCount == 1 ? Ren::ShadowManager::SHADOW_VIEW_1 : Ren::ShadowManager::SHADOW_NONE;
  SetupViewPort();
  if (mPlaneCount > 1) SetupSplitScreen(mPlaneCount);

  if (AssetManager* assets = AssetManager::sAssetManagerInstance)
    mArchive = assets->LoadEverythingInBigfile(kArchive, true, MemMgr::DEF_POOL);
  mCourse = new ("Minigame::PaperAirplaneCourse", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PaperAirplaneCourse;
  mObstacles = new ("PaperAirplanes:PAObstacleManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PAObstacleManager;
  mPowerups = new ("PaperAirplanes: PAPowerupManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PAPowerupManager;
  // Without its course the game cannot be flown: a plane would count as past
  // the end at once.
  const bool multiplayer = Multiplayer();
  const bool modeKnown = !multiplayer || mRulesMode == 0 || mRulesMode == 1;
  // Works out the mode by the same rules as DecideModeAndInitPowerups. The course needs it now,
  // but that method can run only afterwards because it hands the course to the power-ups.
  bool checkpointMode = !multiplayer ? mDareType == Enums::DARE_NONE : mRulesMode == 0 && mPlaneCount == 1;
  if (mCourse == nullptr ||
      (modeKnown && !mCourse->Initialize(mCourseOrigin, mCourseName, mPlaneCount, checkpointMode, reverse))) {
    Refuse("no course");
    EndSynchronousLoad();
    return;
  }
  if (modeKnown && mObstacles != nullptr) mObstacles->Initialize(mCourseOrigin, mCourseName, mCourse);
  DecideModeAndInitPowerups();
  InitStatsParameters(mCourseName);

  InitializePlayer(&kPAPlayerStartPos[0], kFacing, mTeams.Member(0, 0).mKey);
  CameraManager* cameras = CameraManager::Get();
  // Deals players to the two teams in turn: players 0 and 1 are the first members of teams 0 and
  // 1, players 2 and 3 the second members.
  static const int kTeamOf[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < mPlaneCount; ++i) {
    mPlanes[i] = new ("Minigame::PaperAirplane", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PaperAirplane;
    mCameras[i] = cameras != nullptr
                      ? static_cast<PaperAirplaneCamera*>(cameras->GetPaperAirplaneCamera(static_cast<unsigned>(i)))
                      : nullptr;
    const hmVector3 start = PlaneStart(i);
    if (PaperAirplaneCamera* cam = mCameras[i]) {
      // Current and desired values are set together so that the camera starts in place and has
      // nothing to ease toward.
      cam->mCurrentPositionOffset = cam->mDesiredPositionOffset = kPACameraPositionOffset;
      cam->mCurrentTargetOffset = cam->mDesiredTargetOffset = kPACameraTargetOffset;
      cam->mCurrentBackwardsOffset = cam->mDesiredBackwardsOffset = -1.5f;
      cam->SetPlanePos(&start);
      cam->mFollowedPoint = start;
      const hmVector3 dir(-1.0f, 0.0f, 0.0f);
      cam->SetDir(&dir);
    }
    // Planes begin as MGPA_PLANE_PAPER. InitializePaperAirplanes changes the type once the
    // selection is known.
    if (mPlanes[i] != nullptr)
      mPlanes[i]->Initialize(start, i, MGPA_PLANE_PAPER, mCameras[i], mCourse, mCheckpointMode, mSpeedFactor);
    if (i > 0)
      InitializeAdditionalPlayer(&kPAPlayerStartPos[i], kFacing, mTeams.Member(kTeamOf[i][0], kTeamOf[i][1]).mKey);
    if (Controller* c = Controller::Get(i)) c->SetCurrentControllerState(STATE_PA);
    mPlacement[i] = mPreviousPlacement[i] = i;
  }
  // A second pass, because a plane can be a target only after the loop above has created it. No
  // plane gets itself as a target.
  for (int i = 0; i < mPlaneCount; ++i)
    for (int j = 0; j < mPlaneCount; ++j)
      if (i != j && mPlanes[i] != nullptr) mPlanes[i]->AddTarget(mPlanes[j]);

  if (gWorld != nullptr) {
    if (mAreaManager != nullptr) mAreaManager->SetCurvedWorldRadius(75);
    gWorld->SetDrawCurrentAreaModel(false);
    gWorld->EnablePlaceablesDraw(false);
  }
  if (gSkyDome != nullptr) {
    const hmMatrix4& dome = gSkyDome->GetWorldMatrix();
    // Row 3 of the matrix holds the translation, so this keeps the dome's position for
    // UnInitialize to restore.
    mSavedSkyDomePos = hmVector3(dome(3, 0), dome(3, 1), dome(3, 2));
    gSkyDome->SetPos(kPASkyDomePos);
  }
  if (mPowerups != nullptr) mPowerups->GeneratePartFx();
  if (Audio* audio = Audio::Instance()) {
    audio->LoadData(static_cast<AUDIODATA>(kSoundSet));
    audio->PlayMusic(static_cast<AUDIOMUSICTYPES>(kMusic));
  }
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = false;
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) {
    callbacks->RegisterCallback("PA_Throw", &ThrowCallback, this);
    callbacks->RegisterCallback("PA_Boost", &BoostCallback, this);
  }
  OpenPreGameScreen(Enums::MINIGAME_PAPERAIRPLANES);
  ChangeGameState(MGSTATE_PREGAME);
  EndSynchronousLoad();
}

// Restarts the state clock that the ready and outro timeouts are measured on, then runs the entry
// work of the new state.
void MGPaperAirplanes::ChangeGameState(int state) {
  mGameState = state;
  mPreviousStateTime = mStateTime;
  mStateTime = 0;
  // These states precede a throw, so each plane goes back into its kid's hand and an old throw
  // request is dropped.
  if (state == MGSTATE_PREGAME || state == MGSTATE_INTRO || state == MGSTATE_PLANE_SELECT) {
    for (int i = 0; i < mPlaneCount; ++i) {
      mThrowPending[i] = false;
      if (mPlanes[i] != nullptr) mPlanes[i]->Grab(mCharacters[i], mHands[i]);
    }
  }
  if (state == MGSTATE_PLANE_SELECT) InitializePaperAirplaneSelect();
  if (state == MGSTATE_WAIT_FOR_TEARDOWN)
    if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
}

// If the rules have already chosen a plane, no screen opens, and MGSTATE_PLANE_SELECT moves on at
// its next update.
void MGPaperAirplanes::InitializePaperAirplaneSelect() {
  if (mPlaneSelected) return;
  WorldHud::Get().OpenVizoScreen("SelectPlane");
}

// Opening the screen does not make it usable yet. MGSTATE_INTRO waits for OnHudLoadComplete to set
// mHudLoaded.
void MGPaperAirplanes::InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_PAPERAIRPLANES);
  WorldHud::Get().OpenVizoScreen("PaperAirplaneHud");
}

// The flag is cleared first, so a second call, as when teardown follows the outro, does nothing.
void MGPaperAirplanes::CloseVizoHud() {
  if (!mHudLoaded) return;
  mHudLoaded = false;
  MinigameHud::Get().ClearMinigameHandlers();
  WorldHud::Get().CloseVizoScreen();
}

void MGPaperAirplanes::InitializePaperAirplanes() {
  for (int i = 0; i < mPlaneCount; ++i)
    if (mPlanes[i] != nullptr) mPlanes[i]->ChangePlaneType(mSelectedPlane);
}

void MGPaperAirplanes::OnPlaneSelected(int type) {
  mSelectedPlane = static_cast<MGPAPlaneType>(type);
  mPlaneSelected = true;
}

// Sends the values the HUD needs before its first update, then picks timer or score. Solo play
// shows the timer without a dare and the score with one; multiplayer shows the score in mode 1 and
// the timer in mode 0 with a single plane.
void MGPaperAirplanes::OnHudLoadComplete() {
  mHudLoaded = true;
  MinigameHud& hud = MinigameHud::Get();
  for (int i = 0; i < mPlaneCount; ++i)
    if (mPlanes[i] != nullptr) hud.PaperAirplanes_SetBoost(i, mPlanes[i]->GetBoostsLeft());
  const int dare = static_cast<int>(mDareType);
  bool timer = false, score = false;
  if (!Multiplayer()) {
    timer = mDareType == Enums::DARE_NONE;
    score = !timer;
    if (dare >= 22 && dare <= 24) hud.PaperAirplanes_SetScoreType(0);
    if (dare >= 25 && dare <= 27) hud.PaperAirplanes_SetScoreType(2);
    if (dare >= 28 && dare <= 29) hud.PaperAirplanes_SetScoreType(1);
  } else {
    timer = mRulesMode == 0 && mPlaneCount == 1;
    score = mRulesMode == 1;
  }
  hud.Timer_SetVisible(timer ? 1 : 0);
  if (timer && mPlanes[0] != nullptr) hud.Timer_SetValue(0, -1, TimerSeconds(mPlanes[0]->GetTimeLeft()));
  hud.PaperAirplanes_SetScoreVisibility(score);
}

// Opens the flight controls, since UpdateGame ignores throws until this flag is set. Gestures made
// during the countdown are dropped, or a plane would be thrown the moment it ends.
void MGPaperAirplanes::OnGameStartAnimComplete() {
  mStartAnimDone = true;
  for (int i = 0; i < kMaxPlayers; ++i) mThrowPending[i] = mBoostPending[i] = false;
}

// The user pointer is the game passed at registration, and the output's channel is taken as the
// player number. StartThrow checks its range.
void MGPaperAirplanes::ThrowCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  auto* game = static_cast<MGPaperAirplanes*>(user);
  if (game != nullptr && out != nullptr) game->StartThrow(out->channel);
}

void MGPaperAirplanes::BoostCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  auto* game = static_cast<MGPaperAirplanes*>(user);
  if (game != nullptr && out != nullptr) game->StartBoost(out->channel);
}

// Only records the request; UpdateGame carries it out. The wind-up clock is reset on the first
// request alone, so repeating the gesture during the wind-up does not delay the throw.
void MGPaperAirplanes::StartThrow(int player) {
  if (mPaused || player < 0 || player >= kMaxPlayers) return;
  if (!mThrowPending[player]) mThrowWindUp[player] = 0;
  mThrowPending[player] = true;
}

// Unlike a throw, a boost is accepted only in MGSTATE_GAME, so one made on an earlier screen
// cannot be stored up.
void MGPaperAirplanes::StartBoost(int player) {
  if (mPaused || mGameState != MGSTATE_GAME || player < 0 || player >= kMaxPlayers) return;
  mBoostPending[player] = true;
}

// Used by the states outside the flight itself. UpdateGame has its own sequence, because there
// pickups and finishing are tested plane by plane.
void MGPaperAirplanes::UpdatePlanesAndCourse(int dt) {
  for (int i = 0; i < mPlaneCount; ++i)
    if (mPlanes[i] != nullptr) mPlanes[i]->Update(dt);
  if (mCourse != nullptr) mCourse->Update(dt);
  if (mObstacles != nullptr) mObstacles->Update(dt);
  if (mPowerups != nullptr) mPowerups->Update(dt);
}

// Opens the pause menu for a player who presses pause, unless it is already open or its reopen
// delay is still running. The private physics world is frozen as well, and OnPauseContinue
// releases it.
void MGPaperAirplanes::PauseCheck() {
  if (mPaused) return;
  for (int i = 0; i < mCharacterCount; ++i) {
    // The controller is chosen by the character's own player index, with the slot number as a
    // fallback when there is none.
    const int player = mCharacters[i] != nullptr ? mCharacters[i]->GetPlayerIndex() : -1;
    const Controller* c = Controller::Get(player >= 0 ? player : i);
    if (c == nullptr || c->GetEventState(EVENT_PAUSE_ON).mFired == 0 || mPauseMenuOpen || mPauseReopenDelay > 0)
      continue;
    SetPhysicsPaused(true);
    OpenPauseMenu(Enums::MINIGAME_PAPERAIRPLANES, i);
    // In MGSTATE_GAME before the start animation is done, the countdown is still on screen. It is
    // paused too, and the flag tells OnPauseReset to rewind it.
    if (mGameState == MGSTATE_GAME && !mStartAnimDone) {
      MinigameHud::Get().PauseCountdownAnim();
      mCountdownPaused = true;
    }
  }
}

// Returns 1 while the game goes on and 2 when UpdateState finds the final fade complete. While
// paused no time is added, so the state timeouts stand still.
int MGPaperAirplanes::Update(int ms) {
  if (mPaused) return 1;
  mPreviousStateTime = mStateTime;
  mStateTime += ms;
  // A resume request stays pending until the HUD is loaded, as it is the HUD that plays the
  // countdown.
  if (mResumeCountdown && mHudLoaded) {
    MinigameHud::Get().ResumeCountdownAnim();
    mResumeCountdown = false;
  }
  const int result = UpdateState(ms);
  UpdateShadows();
  return result;
}

int MGPaperAirplanes::UpdateState(int dt) {
  const int state = mGameState;
  if (state == MGSTATE_PREGAME || state == MGSTATE_PLANE_SELECT || state == MGSTATE_WAIT_FOR_READY ||
      state == MGSTATE_GAME || state == MGSTATE_OUTRO || state == MGSTATE_WAIT_FOR_TEARDOWN)
    Minigame::Update(dt);
  switch (state) {
    case MGSTATE_PREGAME:
      UpdatePlanesAndCourse(dt);
      if (mPlayRequested) {
        mPlayRequested = false;
        ClosePreGameScreen(false);
        ChangeGameState(MGSTATE_PLANE_SELECT);
      }
      return 1;
    case MGSTATE_PLANE_SELECT:
      UpdatePlanesAndCourse(dt);
      if (mPlaneSelected) {
        InitializePaperAirplanes();
        InitializeVizoHud();
        ChangeGameState(MGSTATE_INTRO);
      }
      return 1;
    case MGSTATE_INTRO:
      UpdatePlanesAndCourse(dt);
      // The ready prompt appears only once the HUD is up, which also keeps the countdown that
      // follows from playing on a missing screen.
      if (mHudLoaded) {
        for (int i = 0; i < mPlaneCount; ++i)
          if (mPlanes[i] != nullptr) mPlanes[i]->SetGetReadyIndicatorActive(true);
        HudSound(kIntroHud);
        ChangeGameState(MGSTATE_WAIT_FOR_READY);
      }
      return 1;
    case MGSTATE_WAIT_FOR_READY: {
      UpdatePlanesAndCourse(dt);
      UpdateHud();
      PauseCheck();
      // A missing plane counts as ready, and after kReadyTimeoutMs the game starts anyway, so one
      // idle player cannot hold up the rest.
      bool allReady = true;
      for (int i = 0; i < mPlaneCount; ++i)
        if (mPlanes[i] != nullptr && !mPlanes[i]->IsReady()) allReady = false;
      if (allReady || mStateTime > kReadyTimeoutMs) {
        for (int i = 0; i < mPlaneCount; ++i)
          if (mPlanes[i] != nullptr) mPlanes[i]->SetToReady();
        SetPhysicsPaused(false);
        MinigameHud::Get().GameStartAnim_Play();
        // Makes the next UpdateHud send the placements even though none has changed yet.
        mPlacementChanged = true;
        ChangeGameState(MGSTATE_GAME);
      }
      return 1;
    }
    case MGSTATE_GAME:
      UpdateGame(dt);
      return 1;
    case MGSTATE_OUTRO:
      UpdatePlanesAndCourse(dt);
      if (mStateTime > kOutroMs) {
        CloseVizoHud();
        BuildPostGameRecord();
        OpenPostGameScreen(Enums::MINIGAME_PAPERAIRPLANES, &mPostGame);
        ChangeGameState(MGSTATE_POSTGAME);
      }
      return 1;
    case MGSTATE_POSTGAME:
      // Choice 0 plays again and 1 leaves. It is set back to -1 at once so that the same answer is
      // not acted on twice.
      if (mPostGameChoice == 0) {
        mPostGameChoice = -1;
        ClosePostGameScreen(false);
        ResetMiniGame();
        ChangeGameState(MGSTATE_PLANE_SELECT);
      } else if (mPostGameChoice == 1) {
        mPostGameChoice = -1;
        ClosePostGameScreen(true);
        ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
      }
      return 1;
    case MGSTATE_WAIT_FOR_TEARDOWN: {
      const BriskoWorld* world = Walkable();
      return world == nullptr || world->IsMinigameFadeEffectComplete() ? 2 : 1;
    }
    default:
      return 1;
  }
}

// One frame of play: requested throws and boosts first, then course, obstacles and power-ups, then
// the planes with their pickup and finish tests, and last the placements and HUD. When the last
// plane is done it settles the result and moves to the outro.
void MGPaperAirplanes::UpdateGame(int dt) {
  if (mStartAnimDone) {
    for (int i = 0; i < mPlaneCount; ++i) {
      PaperAirplane* plane = mPlanes[i];
      if (plane == nullptr) continue;
      // The request stays pending while the throw animation winds up, and the plane leaves the
      // hand only after more than kThrowWindUpMs. A plane that is no longer held ignores the
      // request.
      if (mThrowPending[i] && plane->IsHeld()) {
        mThrowWindUp[i] += dt;
        PlayAnim(mCharacters[i], kThrowAnim);
        if (mThrowWindUp[i] > kThrowWindUpMs) {
          plane->SetLossOfVerticalControlDelay(500);
          plane->Throw();
          if (PaperAirplaneCamera* cam = mCameras[i]) {
            cam->SetDesiredBackwardsOffset(-0.6f, 500);
            cam->mCurrentPositionOffset = cam->mDesiredPositionOffset = kPACameraPositionOffset;
            cam->mCurrentTargetOffset = cam->mDesiredTargetOffset = kPACameraTargetOffset;
          }
          mThrowPending[i] = false;
        }
      }
      // Cleared after a single use, so one gesture gives one boost attempt.
      if (mBoostPending[i]) {
        plane->ProcessBoost();
        mBoostPending[i] = false;
      }
    }
  }
  if (mCourse != nullptr) mCourse->Update(dt);
  if (mObstacles != nullptr) mObstacles->Update(dt);
  if (mPowerups != nullptr) mPowerups->Update(dt);
  const bool multiplayer = Multiplayer();
  const float length = mCourse != nullptr ? mCourse->GetLength() : 0.0f;
  bool allFinished = true;
  for (int i = 0; i < mPlaneCount; ++i) {
    PaperAirplane* plane = mPlanes[i];
    if (plane == nullptr) continue;
    plane->Update(dt);
    if (plane->IsAbleToGetPowerups() && mPowerups != nullptr) mPowerups->PowerupPickupTest(plane, dt);
    // Distance flown is minus x. On a course of length 200, a plane at x = -200.5 is past the end
    // and one at -199 is not.
    const bool pastEnd = -plane->GetPos().x > length;
    mFinished[i] = pastEnd || plane->IsRetired();
    // IsFinished keeps this from running again on later frames, so the finish sound plays once per
    // plane. A retired plane counts as done but never gets here.
    if (pastEnd && !plane->IsRetired() && !plane->IsFinished()) {
      plane->SetFinished(true);
      // A lone multiplayer plane that scored nothing in points mode has lost, as UpdateWinners
      // also decides, so no finish sound is played. The same goes for a failed dare.
      const bool silentPoints = multiplayer && mRulesMode == 1 && mPlaneCount == 1 && plane->GetPoints() == 0;
      const bool failedDare = !multiplayer && mDareType != Enums::DARE_NONE && CheckDare() == 2;
      if (!silentPoints && !failedDare) {
        HudSound(kFinishHud);
        mFinishSound[i] = true;
      }
    }
    // Race time stops growing once a plane is done. UpdateWinners and the post-game record compare
    // these frozen times.
    if (!mFinished[i]) {
      plane->AddRaceTime(dt);
      allFinished = false;
    }
  }
  if (allFinished) {
    UpdateWinners();
    StopFlightSounds();
    UpdatePositions();
    UpdateHud();
    ChangeGameState(MGSTATE_OUTRO);
  } else {
    UpdatePositions();
    UpdateHud();
  }
  PauseCheck();
}

void MGPaperAirplanes::UpdatePositions() {
  if (mPlaneCount == 1) {
    mPlacement[0] = 0;
    return;
  }
  if (mRulesMode == 0)
    UpdatePlacementFromPositions();
  else
    UpdatePlacementFromScores();
}

// Call after each ranking. A plane that is done is locked only now, so it still takes part in the
// ranking of the frame in which it finishes and keeps that place afterwards.
void MGPaperAirplanes::FinishPlacements() {
  for (int i = 0; i < mPlaneCount; ++i) {
    if (mPlacement[i] != mPreviousPlacement[i]) mPlacementChanged = true;
    mPreviousPlacement[i] = mPlacement[i];
    if (mFinished[i]) mPlacementLocked[i] = true;
  }
}

void MGPaperAirplanes::UpdatePlacementFromPositions() {
  float x[kMaxPlayers] = {};
  for (int i = 0; i < mPlaneCount; ++i) x[i] = mPlanes[i] != nullptr ? mPlanes[i]->GetPos().x : 0.0f;
  PlacementsFromPositions(mPlaneCount, x, mPlacementLocked, mPlacement);
  FinishPlacements();
  // The gap passed on is x minus the leader's x: 0 for the leader, and 8 for a plane at -42 behind
  // one at -50.
  float leader = 0.0f;
  for (int i = 0; i < mPlaneCount; ++i)
    if (mPlacement[i] == 0) leader = x[i];
  for (int i = 0; i < mPlaneCount; ++i)
    if (mPlanes[i] != nullptr) mPlanes[i]->UpdateCatchUpLogic(x[i] - leader);
}

void MGPaperAirplanes::UpdatePlacementFromScores() {
  int scores[kMaxPlayers] = {};
  for (int i = 0; i < mPlaneCount; ++i) scores[i] = mPlanes[i] != nullptr ? mPlanes[i]->GetPoints() : 0;
  PlacementsFromScores(mPlaneCount, scores, mPreviousPlacement, mPlacement);
  FinishPlacements();
}

// Does nothing until the HUD has loaded, and leaves mPlacementChanged set in that case, so the
// placements are still sent later.
void MGPaperAirplanes::UpdateHud() {
  if (!mHudLoaded) return;
  // A missing course or zero length becomes 1 so that the progress division below stays valid.
  const float length = mCourse != nullptr && mCourse->GetLength() != 0.0f ? mCourse->GetLength() : 1.0f;
  for (int i = 0; i < mPlaneCount; ++i) {
    if (mPlanes[i] == nullptr) continue;
    mProgress[i] = hmfClamp(-mPlanes[i]->GetPos().x / length, 0.0f, 1.0f);
    mScores[i] = mPlanes[i]->GetPoints();
    std::snprintf(mScoreTexts[i], sizeof mScoreTexts[i], "%d", mScores[i]);
  }
  MinigameHud& hud = MinigameHud::Get();
  if (mPlacementChanged)
    for (int i = 0; i < mPlaneCount; ++i) hud.Position_SetValue(i, mPlacement[i]);
  // These are pointers to the text buffers, not copies, so the ring dare text written further down
  // still reaches the HUD. With 3 points and 8 rings required it reads 3/8.
  const char* texts[kMaxPlayers] = {mScoreTexts[0], mScoreTexts[1], mScoreTexts[2], mScoreTexts[3]};
  const bool multiplayer = Multiplayer();
  if (!multiplayer && mDareType == Enums::DARE_NONE && mPlanes[0] != nullptr) {
    mTimerValue = TimerSeconds(mPlanes[0]->GetTimeLeft());
    hud.Timer_SetValue(0, -1, mTimerValue);
  } else if (!multiplayer) {
    if (mDareRingsRequired > 0)
      std::snprintf(mScoreTexts[0], sizeof mScoreTexts[0], "%d/%d", mScores[0], mDareRingsRequired);
    hud.PaperAirplanes_SetScore(texts, mPlaneCount);
  } else if (mRulesMode == 1) {
    hud.PaperAirplanes_SetScore(texts, mPlaneCount);
  } else if (mPlaneCount == 1 && mPlanes[0] != nullptr) {
    mTimerValue = TimerSeconds(mPlanes[0]->GetTimeLeft());
    hud.Timer_SetValue(0, -1, mTimerValue);
  }
  hud.MiniMap_SetValue(mProgress, mPlaneCount);
  mPlacementChanged = false;
}

// Sets mResult to 1 for a win and 2 for a loss. A retired single plane always loses. With several
// planes the result is 1 whoever wins, and the winner's index goes into mMultiplayerWinner.
void MGPaperAirplanes::UpdateWinners() {
  const bool multiplayer = Multiplayer();
  int result = 2;
  if (mPlaneCount == 1 && mPlanes[0] != nullptr) {
    const bool noDare = mDareType == Enums::DARE_NONE;
    if (!mPlanes[0]->IsRetired()) {
      if (noDare) {
        result = multiplayer && mRulesMode == 1 && mPlanes[0]->GetPoints() == 0 ? 2 : 1;
        MinigameHud::Get().WinLose_SetVisible(result == 1 ? 0 : 1, 1);
      } else {
        result = CheckDare() == 1 ? 1 : 2;
      }
    } else {
      if (noDare) {
        MinigameHud::Get().PaperAirplanes_TimesUp(true);
        HudSound(kTimesUpHud);
      } else {
        MinigameHud::Get().WinLose_SetVisible(1, 1);
      }
      result = 2;
    }
  } else if (mPlaneCount > 1) {
    int winner = 0;
    if (mRulesMode == 1) {
      for (int i = 0; i < mPlaneCount; ++i)
        if (mPlacement[i] == 0) winner = i;
    } else {
      // The shortest race time wins. The comparison is strict, so on equal times the lower player
      // number keeps the win.
      for (int i = 1; i < mPlaneCount; ++i)
        if (mPlanes[i] != nullptr && mPlanes[winner] != nullptr &&
            mPlanes[i]->GetRaceTime() < mPlanes[winner]->GetRaceTime())
          winner = i;
    }
    mMultiplayerWinner = winner;
    MinigameHud::Get().MultiplayerWin_SetVisible(winner, 1);
    result = 1;
  }
  mResult = result;
  mResult2 = 2;
}

// Copies the results out of the planes, so it must run before ResetMiniGame resets them for
// another round.
void MGPaperAirplanes::BuildPostGameRecord() {
  mPostGame = PostGameInfo();
  mPostGame.mPlayerCount = mPlaneCount;
  mPostGame.mCharacterCount = mPlaneCount;
  // 4 lies outside the player indices 0 to 3 and stands for no winner; the branches below replace
  // it when there is one.
  mPostGame.mWinner = 4;
  mPostGame.mReplayAllowed = 0;
  mPostGame.mStatCount = 4;
  mPostGame.mDareType = static_cast<int>(mDareType);
  const bool multiplayer = Multiplayer();
  int times[kMaxPlayers] = {};
  for (int i = 0; i < mPlaneCount; ++i) {
    const PaperAirplane* p = mPlanes[i];
    if (p == nullptr) continue;
    mPostGame.mStats[i][0] = p->GetHits();
    mPostGame.mStats[i][1] = p->GetBoostsUsed();
    mPostGame.mStats[i][2] = p->GetPickups();
    // Race time is kept in milliseconds and the division drops the remainder, so 61500 becomes 61.
    // The full value goes into times, so planes within the same second can still be ranked.
    mPostGame.mStats[i][3] = p->GetRaceTime() / 1000;
    mPostGame.mScores[i] = p->GetPoints();
    times[i] = p->GetRaceTime();
  }
  if (mPlaneCount > 1) {
    mPostGame.mWinner = mMultiplayerWinner;
    mPostGame.mReplayAllowed = 1;
    if (mRulesMode == 1)
      for (int i = 0; i < mPlaneCount; ++i) mPostGame.mPlacements[i] = mPlacement[i];
    else
      BuildPlacementListFFA(mPlaneCount, times, mPostGame.mPlacements, false);
  } else if (mResult == 1) {
    mPostGame.mWinner = 0;
    // After a solo win in the normal game no replay is offered; in multiplayer, or after a loss,
    // it is.
    mPostGame.mReplayAllowed = multiplayer ? 1 : 0;
  } else {
    mPostGame.mWinner = 4;
    mPostGame.mReplayAllowed = 1;
  }
  if (mPlaneCount == 1) {
    // For a single plane the score counts only in points mode or a points dare. Otherwise -1
    // replaces it.
    const bool pointsShown = multiplayer ? mRulesMode == 1 : IsPointsDare(static_cast<int>(mDareType));
    if (!pointsShown) mPostGame.mScores[0] = -1;
  }
}

// Keeps the light and the small shadow view centred on the first plane. It applies to a single
// plane only, since Initialize turns this view off for split screen.
void MGPaperAirplanes::UpdateShadows() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  if (shadows == nullptr || shadows->mActiveViewMode != Ren::ShadowManager::SHADOW_VIEW_1 || mPlanes[0] == nullptr)
    return;
  const hmVector3& p = mPlanes[0]->GetPos();
  // The light follows in x and z but keeps its height: for a plane at (-50, 3, 2) it is at (-26,
  // 100, 2).
  const hmVector3 light(kPALightOffset.x + p.x, kPALightOffset.y, kPALightOffset.z + p.z);
  shadows->OverrideLightPos(true, &light);
  Ren::ShadowViewOptions options;
  options.mFocusPoint = p;
  options.mUpDirection = hmVector3(0.0f, 1.0f, 0.0f);
  options.mWidthExtent = 1.0f;
  options.mLengthExtent = 1.0f;
  options.mLengthOffset = 0.0f;
  shadows->mViewOptions[Ren::ShadowManager::SHADOW_VIEW_1] = options;
  shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_VIEW_1;
}

void MGPaperAirplanes::StopFlightSounds() {
  Audio* a = Audio::Instance();
  if (a == nullptr) return;
  a->StopSFX(static_cast<AUDIOKRENTBESFX>(54));
  a->StopSFX(static_cast<AUDIOKRENTBESFX>(62));
  for (int s = 34; s <= 36; ++s) a->StopSFX(static_cast<AUDIOWIIMOTESFX>(s));
}

// Prepares another round without loading again. Course and obstacles stay, while power-ups,
// planes, cameras and placements go back to their starting state. The physics world is paused
// until the ready check passes.
void MGPaperAirplanes::ResetMiniGame() {
  mPlaneSelected = false;
  if (Multiplayer()) ProcessRules();
  // The power-ups must be cleared before DecideModeAndInitPowerups sets them up again below.
  if (mPowerups != nullptr) mPowerups->Uninitialize();
  if (mCourse != nullptr) mCourse->DestroyPartFx();
  SetPhysicsPaused(true);
  DecideModeAndInitPowerups();
  const hmVector3 dir(-1.0f, 0.0f, 0.0f);
  for (int i = 0; i < mPlaneCount; ++i) {
    mThrowPending[i] = mBoostPending[i] = false;
    const hmVector3 start = PlaneStart(i);
    if (mPlanes[i] != nullptr) mPlanes[i]->Reset(start);
    if (PaperAirplaneCamera* cam = mCameras[i]) {
      cam->SetDir(&dir);
      cam->SetPlanePos(&start);
      cam->mFollowedPoint = start;
      cam->mCurrentBackwardsOffset = cam->mDesiredBackwardsOffset = -1.5f;
    }
    // Without unlocking, the finishers of the last round would keep their old placements in the
    // next one.
    mPlacementLocked[i] = mFinished[i] = mFinishSound[i] = false;
    mPlacement[i] = mPreviousPlacement[i] = i;
  }
  InitStatsParameters(mCourseName);
  mStartAnimDone = false;
  if (mPowerups != nullptr) mPowerups->GeneratePartFx();
  StopFlightSounds();
  mMultiplayerWinner = -1;
  // Makes MGSTATE_INTRO wait for the HUD to load afresh.
  mHudLoaded = false;
  ChangeGameState(MGSTATE_PLANE_SELECT);
}

void MGPaperAirplanes::OnPauseContinue() {
  SetPhysicsPaused(false);
  mCountdownPaused = false;
  Minigame::OnPauseContinue();
}

// Whichever state is entered first, ResetMiniGame then moves on to MGSTATE_PLANE_SELECT.
// mCountdownPaused is tested before it is cleared, so a countdown stopped by the pause menu is
// rewound.
void MGPaperAirplanes::OnPauseReset() {
  ChangeGameState(mHudLoaded ? MGSTATE_INTRO : MGSTATE_LOADING);
  if (mCountdownPaused) MinigameHud::Get().GameStartAnim_Reset();
  mCountdownPaused = false;
  ResetMiniGame();
  Minigame::OnPauseReset();
}

// Matters only during the countdown. It asks Update to resume the animation on its next unpaused
// frame, and stays out of the way if the pause menu has already stopped the countdown.
void MGPaperAirplanes::HandleControllerDisconnect() {
  if (mGameState != MGSTATE_GAME || mStartAnimDone || mResumeCountdown || mCountdownPaused) return;
  mResumeCountdown = true;
}

void MGPaperAirplanes::Draw(Ren::SceneContext& context) {
  for (int i = 0; i < mPlaneCount; ++i)
    if (mPlanes[i] != nullptr) mPlanes[i]->Draw(context);
  if (mCourse != nullptr) mCourse->Draw(context);
  if (mObstacles != nullptr) mObstacles->Draw(context);
  if (mPowerups != nullptr) mPowerups->Draw(context);
}

// Undoes Initialize and copes with one that stopped early, as absent objects are skipped. Kids
// leave before the private physics world is deleted, and mInitialized is cleared last so that the
// game can be set up again.
void MGPaperAirplanes::UnInitialize() {
  if (!mInitialized) {
    Minigame::UnInitialize();
    return;
  }
  for (int i = 0; i < mCharacterCount; ++i) {
    Character* kid = mCharacters[i];
    if (kid == nullptr) continue;
    if (mSpawned[i]) {
      if (mCharacterManager != nullptr) mCharacterManager->DespawnCharacter(kid, true);
    } else {
      // The player's own character outlives the game, so it goes back to the saved world before
      // the private one is shut down below. Its fade, visibility and animation are changed back as
      // well.
      if (kid->mPhysics != nullptr) kid->mPhysics->AddToWorld(mSavedPhysics);
      if (kid->mRenderEntity != nullptr) kid->mRenderEntity->SetNearPlaneFadeEnabled(true);
      kid->mForcedVisible = false;
      PlayAnim(kid, 0);
    }
    mCharacters[i] = nullptr;
  }
  mCharacterCount = 0;
  CloseVizoHud();
  for (PaperAirplane*& p : mPlanes) {
    if (p != nullptr) p->Uninitialize();
    delete p;
    p = nullptr;
  }
  // Only a split screen needs this. The view count is brought back to one and the extra cameras
  // released, before the main scene gets its saved options further down.
  if (mViewportCount > 1) {
    if (mScene != nullptr) mScene->SetNumActiveViewPorts(1);
    if (sSkyDomeScene != nullptr) {
      sSkyDomeScene->SetNumActiveViewPorts(1);
      sSkyDomeScene->SetViewPort(0, mSavedOptions[1]);
    }
    if (CameraManager* cameras = CameraManager::Get()) {
      cameras->mNumActiveViewports = 1;
      for (int i = 1; i < mViewportCount; ++i) cameras->UnInitialize(static_cast<unsigned>(i));
    }
    mViewportCount = 1;
  }
  if (mArchive >= 0 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(mArchive);
  mArchive = -1;
  if (mCourse != nullptr) mCourse->Uninitialize();
  delete mCourse;
  mCourse = nullptr;
  if (mObstacles != nullptr) mObstacles->Uninitialize();
  delete mObstacles;
  mObstacles = nullptr;
  if (mPowerups != nullptr) mPowerups->Uninitialize();
  delete mPowerups;
  mPowerups = nullptr;
  if (mOwnPhysics != nullptr) mOwnPhysics->ShutdownSim();
  delete mOwnPhysics;
  mOwnPhysics = nullptr;
  // Restored before Minigame::UnInitialize, so the base class does not see a pointer to the
  // deleted world.
  mPhysicsManager = mSavedPhysics;
  if (Controller* c = Controller::Get(0)) c->PopState();
  Minigame::UnInitialize();
  if (mScene != nullptr) mScene->SetViewPort(0, mSavedOptions[0]);
  if (mAreaManager != nullptr) mAreaManager->SetCurvedWorldRadius(250);
  if (gWorld != nullptr) {
    gWorld->SetDrawCurrentAreaModel(true);
    gWorld->EnablePlaceablesDraw(true);
  }
  if (gSkyDome != nullptr) gSkyDome->SetPos(mSavedSkyDomePos);
  // The registered callbacks hold this object as their user pointer, so they must not outlive it.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) {
    shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_WORLD;
    shadows->OverrideLightPos(false, nullptr);
  }
  if (Audio* audio = Audio::Instance()) {
    audio->StopMusic();
    StopFlightSounds();
    audio->UnloadData(static_cast<AUDIODATA>(kSoundSet));
  }
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = true;
  // Counterpart of UnloadAreaPhysics in Initialize; the area's physics is needed again once the
  // player is back in the world.
  if (BriskoWorld* walkable = Walkable()) walkable->LoadAreaPhysics();
  mPlaneCount = 0;
  mInitialized = false;
}
