/*
 * Runs a ball game on one of three courts, from setup to handing the world back. Initialize builds
 * the court's transform, places the kids and hooks up gestures, camera and HUD; UnInitialize
 * undoes this. In between, Update sends each frame to the handler for mGameState, and the handlers
 * lead from pre-game through loading and intro to play, and from post-game back to loading or on
 * to teardown. A result of 1 means carry on; other values go up to the caller. Gestures arrive by
 * controller channel and act only while the accept flags and mGesturesEnabled allow it.
 */
#include "minigames/court/mgwallball.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/game/Audio.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/tarmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/math/hmangle.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcamera.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballcourt.h"
#include "minigames/court/wallballpowerups.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/worldcameraview.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

// These tables are indexed by mLevel, so they must keep the same court order and Initialize must
// check the level before they are read.
const hmVector3 MGWallball::kWallballOriginPosition[kNumLevels] = {
    hmVector3(-4.21f, 0.0f, -63.2f), hmVector3(-34.71f, 1.27f, 24.72f), hmVector3(42.05f, 0.62f, 31.22f)};
// Given in the court's own axes: BuildCourtTransform turns it by the court's direction before
// adding it to the origin.
const hmVector3 MGWallball::kWallballPositionTweak[kNumLevels] = {
    hmVector3(0.0f, 0.0f, 0.0f), hmVector3(1.15f, 0.0f, 0.2f), hmVector3(0.7f, 0.0f, -0.06f)};
const float MGWallball::kWallballOriginDirection[kNumLevels] = {0.0f, 3.9f, 3.88f};
const int MGWallball::kWallballAreas[kNumLevels] = {Enums::AREA_SCHOOL, Enums::AREA_STADIUM, Enums::AREA_NATURE};
const hmVector3 MGWallball::kCameraCenterTarget(-0.2f, 0.7f, 0.0f);
const hmVector3 MGWallball::kCameraCenterPos(-7.65f, 2.65f, 0.0f);

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kBubbleHeight = 1.2f;
constexpr float kNarrowScreenScale = 0.7494145f;  // 640 / 854
constexpr float kShadowExtent = 5.5f;
constexpr float kShadowAlpha = 0.8f;

// Factory handed to the world manager by Register. The label names the allocation, and the second
// scene is not used.
Minigame* MakeWallball(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGWallball(scene3d);
}

BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

bool MultiplayerActive() { return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive(); }

// A range test, so it depends on the control values from CONTROL_PLAYER to CONTROL_HUMAN4 staying
// next to each other.
bool IsLocalControl(int control) { return control >= Teams::CONTROL_PLAYER && control <= Teams::CONTROL_HUMAN4; }

}  // namespace

void MGWallball::Register() {
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_WALLBALL, &MakeWallball);
  WallballCamera::Register();
}

// The power-up manager is made before the ball because the ball's constructor takes its pointer.
// All these objects belong to the game and live until the destructor; Initialize and UnInitialize
// only ready and release them.
MGWallball::MGWallball(Ren::Scene* scene) : Minigame(scene) {
  mCode = MGID("WBLL");
  mTarManager = new ("MGWallball::mTarManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) TarManager;
  mCourt = new ("Minigame::WallballCourt", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) WallballCourt;
  mPowerups = new ("Minigame::WallballPowerupManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      WallballPowerupManager(this);
  mBalls[0] = new ("Minigame::Wallball", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Wallball(this, mPowerups);
  for (WallballCharacter*& c : mCharacters)
    c = new ("Minigame::WallballCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) WallballCharacter(this);
  // Identity keeps both matrices readable when Initialize stops early on a bad level, since Update
  // still takes the shadow focus from mCourtTransform.
  hmSetIdentity(mCourtTransform);
  hmSetIdentity(mCourtInverse);
}

// Deletes in the reverse direction of use: the balls hold the power-up manager's pointer, so they
// go before it, and the court and the tar manager go last.
MGWallball::~MGWallball() {
  for (Wallball*& b : mBalls) {
    delete b;
    b = nullptr;
  }
  for (WallballCharacter*& c : mCharacters) {
    delete c;
    c = nullptr;
  }
  delete mPowerups;
  mPowerups = nullptr;
  delete mCourt;
  mCourt = nullptr;
  delete mTarManager;
  mTarManager = nullptr;
}

// Gives null when there is no camera manager or no camera, so callers test the result. The cast
// relies on camera slot 0 holding a WallballCamera.
WallballCamera* MGWallball::GetCamera() const {
  CameraManager* cameras = CameraManager::Get();
  return cameras != nullptr ? static_cast<WallballCamera*>(cameras->GetWallballCamera(0)) : nullptr;
}

void MGWallball::HudSound(int sfx) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}

// Dares 32 to 34 are played without the scoreboard; see ShowScoreboard.
bool MGWallball::IsSoloDare() const { return mDareType >= 32 && mDareType <= 34; }

// Builds the court-to-world matrix and its inverse from the tables. Level 0 has no turn and no
// tweak, so its translation is just the origin, (-4.21, 0, -63.2).
void MGWallball::BuildCourtTransform() {
  // fmod keeps the sign of its input, so a negative direction needs one more full turn to land
  // between 0 and two pi.
  float d = std::fmod(kWallballOriginDirection[mLevel], kTwoPi);
  if (d < 0.0f) d += kTwoPi;
  hmMatrix4 turn;
  hmMatrix4RotationY(d, turn);
  const hmVector3& tweak = kWallballPositionTweak[mLevel];
  const hmVector3& origin = kWallballOriginPosition[mLevel];
  hmVector3 turned;
  hmMult(tweak, turn, turned);  // the turn has no translation
  mCourtTransform = turn;
  // Points are row vectors here, so the translation sits in row 3.
  mCourtTransform(3, 0) = origin.x + turned.x;
  mCourtTransform(3, 1) = origin.y + turned.y;
  mCourtTransform(3, 2) = origin.z + turned.z;
  // This inverse holds only for a turn plus a translation; putting a scale into the matrix would
  // make it wrong.
  Vorn::Math::Matrix44InverseRotTrans(mCourtTransform, mCourtInverse);
}

// Sets the game up in an order that matters: rules and difficulty first, then the court transform,
// then everything placed by it. VSync is off meanwhile, so each way out has to turn it on again.
void MGWallball::Initialize(const World* world) {
  Ren::Engine::SetVSync(false);
  // The control and camera types are set ahead of the base Initialize, so they are in place while
  // it runs.
  mControlType = CONTROL_TYPE_WALLBALL;
  mCameraType = CAMERA_WALLBALL;
  Minigame::Initialize(world);
  InitScoringSchema();
  InitializeDifficulty();
  InitializeDare();
  if (MultiplayerActive()) ProcessRules();
  mSetUpFailed = false;
  if (mLevel < 0 || mLevel >= kNumLevels) {
    // The court tables hold three courts; any other level has nowhere to play.
    PRINT_string("MGWallball: level %d has no court; the game ends\n", mLevel);
    mSetUpFailed = true;
    ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
    Ren::Engine::SetVSync(true);
    return;
  }
  BuildCourtTransform();
  SetArea(static_cast<Enums::AreaType>(kWallballAreas[mLevel]));
  // Has to precede InitializeWallballPlayers, which may switch to teardown when a kid is missing;
  // setting the state later would hide that failure.
  mGameState = MGSTATE_PREGAME;
  mStateMs = 0;
  // Physics stays paused through the pre-game screen and loading; UpdateIntro lets it go again.
  if (mPhysicsManager != nullptr) mPhysicsManager->mPaused = true;
  // The world's own AI rests during the game, and UnInitialize wakes it.
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = false;
  mCourt->Initialize(&mCourtTransform);
  mPowerups->Initialize(mCourt, mTarManager);
  if (AssetManager* assets = AssetManager::sAssetManagerInstance)
    mArchive = assets->LoadEverythingInBigfile(kArchiveName, true, MemMgr::DEF_POOL);
  // The constructor creates only mBalls[0], so raising this count means creating more balls there
  // too.
  mNumBalls = 1;
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->Initialize(mCourt);
  CString textures(kIndicatorTextures);
  mTarManager->Initialize(textures);
  // Each registration carries this object as its context pointer, so the callbacks must be purged
  // before the game goes away. UnInitialize does that.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) {
    callbacks->RegisterCallback("WB_ForehandSwing", &HitForehandCallback, this);
    callbacks->RegisterCallback("WB_BackhandSwing", &HitBackhandCallback, this);
    callbacks->RegisterCallback("TB_OverhandStrike", &OverhandStrikeCallback, this);
    callbacks->RegisterCallback("TB_ServeToss", &ServeTossCallback, this);
  }
  mNumLocalPlayers = mTeams.mNumPlayers;
  InitializeWallballPlayers();
  for (int p = 0; p < 4; ++p)
    if (Controller* c = Controller::Get(p)) c->SetCurrentControllerState(STATE_WALLBALL);
  // Saved before SetupViewPort changes it, both as the base for the new options and for restoring
  // at the end.
  if (mScene != nullptr) mSavedViewport = mScene->GetSceneOptions(0);
  SetupViewPort();
  SetupCamera();
  if (Audio* audio = Audio::Instance()) {
    audio->LoadData(AUDIODATA_WALLBALL);
    audio->PlayMusic(AUDIOMUSIC_WALLBALL);
  }
  OpenPreGameScreen(Enums::MINIGAME_WALLBALL);
  for (unsigned& p : mPoints) p = 0;
  // -1 means no choice yet; UpdatePostGame acts on 0 and 1.
  mPostGameChoice = -1;
  mMatchOver = false;
  mRound = 0;
  ResetRound();
  SetupShadowOptions();
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get())
    shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_VIEW_1;
  Ren::Engine::SetVSync(true);
}

// Gives each character slot a kid. Locally controlled members use the player character that
// already exists, the others are spawned, and mSpawned remembers which ones UnInitialize has to
// despawn.
void MGWallball::InitializeWallballPlayers() {
  const CharacterProfile* profile = CharacterProfile::mInstance;
  const bool multi = MultiplayerActive();
  for (int i = 0; i < mNumCharacters && i < kMaxCharacters; ++i) {
    const TeamMember& member = mTeams.Member(i, 0);
    Character* character = nullptr;
    bool spawned = false;
    if (IsLocalControl(member.mControl)) {
      character = mCharacterManager != nullptr ? mCharacterManager->GetPlayerCharacter(i) : nullptr;
    } else if (mCharacterManager != nullptr) {
      const hmVector3 at(0.0f, 0.0f, 0.0f);
      character = mCharacterManager->SpawnCharacter(member.mKey, &at, nullptr, 0, false, -1, -1);
      spawned = character != nullptr;
    }
    mSpawned[i] = spawned;
    if (character == nullptr) {
      PRINT_string("MGWallball: no kid for character %d; the game ends\n", i);
      // Note the failure and go on with the other slots; the switch to teardown comes once, after
      // the loop.
      mSetUpFailed = true;
      continue;
    }
    character->ForceInvisible(false, false);
    WallballCharacter* kid = mCharacters[i];
    kid->Initialize(character, mDifficulty, mCourt, mTarManager, spawned);
    // Local players fill the first slots, so the slot number doubles as the player index. In
    // multiplayer mode their abilities do not depend on the profile; otherwise a missing profile
    // means none of the three.
    if (i < mNumLocalPlayers) {
      kid->SetPlayerControl(i);
      if (multi) {
        kid->SetSuperServeAbility(true);
        kid->SetMegaHitAbility(mMegaHitsAllowed);
        kid->SetPowerHitsAbility(false);
      } else {
        kid->SetSuperServeAbility(profile != nullptr && profile->HasAbility(3));
        kid->SetMegaHitAbility(profile != nullptr && profile->HasAbility(4) && mMegaHitsAllowed);
        kid->SetPowerHitsAbility(profile != nullptr && profile->HasAbility(5) && mPowerHitsAllowed);
      }
    } else {
      kid->SetSuperServeAbility(true);
      // The other kids get mega hits only above easy difficulty and when the rules allow them, and
      // never get power hits.
      kid->SetMegaHitAbility(mMegaHitsAllowed && mDifficulty != Enums::DIFFICULTY_EASY);
      kid->SetPowerHitsAbility(false);
    }
  }
  if (mSetUpFailed) ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
}

int MGWallball::GetInActiveCharacterIndex() const {
  // Steps to the next slot and wraps: with two characters 0 gives 1 and 1 gives 0. The count is
  // tested first because a modulo by zero is undefined.
  return mNumCharacters > 0 ? (mActiveIndex + 1) % mNumCharacters : 0;
}

WallballCharacter* MGWallball::GetWallballPlayerCharacter(int player) const {
  for (int i = 0; i < mNumCharacters; ++i) {
    WallballCharacter* c = mCharacters[i];
    // A negative index marks a kid no player controls, so asking for player -1 finds nobody.
    if (c->GetCharacter() != nullptr && c->GetPlayerIndex() >= 0 && c->GetPlayerIndex() == player) return c;
  }
  return nullptr;
}

WallballCharacter* MGWallball::GetWallballCharacterByControllerId(int channel) const {
  // A player's controller channel is its player index.
  return GetWallballPlayerCharacter(channel);
}

void MGWallball::SetAcceptFlags(bool on) {
  mForehandAccepted = mBackhandAccepted = mOverhandAccepted = mServeTossAccepted = on;
}

// The single place that switches state. Restarting mStateMs lets the handlers measure their
// timeouts from the moment of entry.
void MGWallball::ChangeGameState(int state) {
  mGameState = state;
  mStateMs = 0;
  switch (state) {
    case MGSTATE_INTRO:
      MinigameHud::Get().Round_SetVisible(mRound, 1, 1);
      // Gestures are refused during the intro and accepted again on entering play.
      SetAcceptFlags(false);
      break;
    case MGSTATE_GAME:
      MinigameHud::Get().Round_SetVisible(mRound, 0, 1);
      if (mScoreboardShown) {
        MinigameHud::Get().ScoreboardAnim_Update(0, 0, 0, 0);
        mScoreboardShown = false;
      }
      SetAcceptFlags(true);
      for (int i = 0; i < mNumCharacters; ++i) mCharacters[i]->SetControlIndicatorActive(true, kReadyArrowMs);
      if (WallballCharacter* server = GetWallballCharacter(mActiveIndex)) server->SetPlayerAsServer();
      HudSound(35);
      break;
    case MGSTATE_WAIT_FOR_TEARDOWN:
      // Starts the fade that UpdateWaitForApocalypse then waits for.
      if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
      break;
    default: break;
  }
}

void MGWallball::ShowScoreboard() {
  // Returns before the flag is set, so in a solo dare UpdateIntro keeps asking and the HUD is
  // never called from here.
  if (IsSoloDare()) return;
  MinigameHud::Get().ScoreboardAnim_Update(1, 0, 0, 0);
  mScoreboardShown = true;
}

int MGWallball::Update(int ms) {
  mStateMs += static_cast<unsigned>(ms);
  if (mPaused) return 1;
  int result = 1;
  switch (mGameState) {
    case MGSTATE_PREGAME: result = UpdatePreGameInstructions(ms); break;
    case MGSTATE_LOADING: result = UpdateLoading(ms); break;
    case MGSTATE_INTRO: result = UpdateIntro(ms); break;
    case MGSTATE_GAME: result = UpdateGame(ms); break;
    case MGSTATE_OUTRO: result = UpdateOutro(ms); break;
    case MGSTATE_POSTGAME: result = UpdatePostGame(ms); break;
    case MGSTATE_WAIT_FOR_TEARDOWN: result = UpdateWaitForApocalypse(ms); break;
    default: break;
  }
  // Repeated each frame because the shadow view takes its up direction from the camera, which
  // moves.
  SetupShadowOptions();
  return result;
}

int MGWallball::UpdatePreGameInstructions(int) {
  // The request is used up here, so one press starts the game once.
  if (mPlayRequested) {
    mPlayRequested = false;
    ClosePreGameScreen(true);
    InitializeVizoHud();
    ChangeGameState(MGSTATE_LOADING);
  }
  return 1;
}

int MGWallball::UpdateLoading(int) {
  // The timeout lets the game go on even if the HUD never reports that it has loaded.
  if (mHudLoaded || mStateMs > kLoadingTimeoutMs) {
    ShowScoreboard();
    ChangeGameState(MGSTATE_INTRO);
  }
  return 1;
}

// The game logic already runs during the intro. Physics is released after kPhysicsResumeMs, and
// play starts only when that has happened and kIntroMs has passed too.
int MGWallball::UpdateIntro(int ms) {
  SetCharacterCollisionsEnabled(true);
  if (!mScoreboardShown) ShowScoreboard();
  const int result = UpdateGameLogic(ms);
  // Leave before any state change when the logic asks to stop.
  if (result != 1) return result;
  if (!mPhysicsResumed && mStateMs > kPhysicsResumeMs) {
    if (mPhysicsManager != nullptr) mPhysicsManager->mPaused = false;
    mPhysicsResumed = true;
  }
  if (mPhysicsResumed && mStateMs > kIntroMs) ChangeGameState(MGSTATE_GAME);
  return 1;
}

// Waits until the post-game screen sets a choice: 0 replays, 1 leaves. On a replay ResetMiniGame
// sets the choice back to -1, so it is not acted on twice.
int MGWallball::UpdatePostGame(int) {
  if (mPostGameChoice == 0) {
    ClosePostGameScreen(true);
    ResetMiniGame();
    ChangeGameState(MGSTATE_LOADING);
  } else if (mPostGameChoice == 1) {
    ClosePostGameScreen(true);
    ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
  }
  return 1;
}

int MGWallball::UpdateWaitForApocalypse(int) {
  const BriskoWorld* world = Walkable();
  // Without a world there is no fade to wait for, so the game ends at once.
  return world == nullptr || world->IsMinigameFadeEffectComplete() ? WorldMan::kEnded : 1;
}

// The frame shared by the playing states. The base class goes first and can stop the frame; the
// camera and the serve bubble come last, so they use this frame's ball and character positions.
int MGWallball::UpdateGameLogic(int ms) {
  const int base = Minigame::Update(ms);
  if (base != 1) return base;
  HandleActions(ms);
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->Update(ms);
  mPowerups->Update(ms);
  for (int i = 0; i < mNumCharacters; ++i) mCharacters[i]->Update(ms);
  mCourt->Update(ms);
  UpdateCamera(ms);
  UpdateServeBubble();
  return 1;
}

void MGWallball::HandleActions(int) {
  for (int p = 0; p < mNumLocalPlayers; ++p) {
    if (GetWallballPlayerCharacter(p) == nullptr) continue;
    const Controller* pad = Controller::Get(p);
    if (pad == nullptr || pad->GetEventState(EVENT_PAUSE_ON).mFired == 0) continue;
    // Skips the request while the menu is open or has just closed, so one press does not open it
    // twice.
    if (mPauseMenuOpen || mPauseReopenDelay > 0) continue;
    OpenPauseMenu(Enums::MINIGAME_WALLBALL, p);
  }
}

void MGWallball::ResetMiniGame() {
  // The HUD may have been closed since the last match; ask for it again, and the loading state
  // waits for it.
  if (!mHudLoaded) InitializeVizoHud();
  for (int i = 0; i < kMaxCharacters; ++i) {
    mPoints[i] = 0;
    mCharacters[i]->Reset();
  }
  if (mHudLoaded) {
    MinigameHud::Get().Scoreboard_Reset();
    if (mScoreboardShown) MinigameHud::Get().ScoreboardAnim_Update(0, 0, 0, 0);
    if (mBannerShown) MinigameHud::Get().ResetAllWinLoseHuds();
    mScoreboardShown = false;
    mBannerShown = false;
  }
  mPostGameChoice = -1;
  mMatchOver = false;
  // The round number goes back to zero before ResetRound, so the reset works on the first round.
  mRound = 0;
  ResetRound();
}

void MGWallball::InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  // The handlers are set up before the screen opens, so they are ready when it starts to load.
  MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_WALLBALL);
  WorldHud::Get().OpenVizoScreen(kHudName);
}

// Rises in a straight line from 0 to kCameraMaxWeight over kCameraWeightMs, then stays there.
// Halfway through, the bracket is 1 - 0.5, which gives half the maximum.
float MGWallball::CameraWeight(int ms) {
  if (ms >= kCameraWeightMs) return kCameraMaxWeight;
  return kCameraMaxWeight * (1.0f - static_cast<float>(kCameraWeightMs - ms) / kCameraWeightMs);
}

// Lets the camera follow part of the ball's distance from the court's centre, ignoring height.
// Outside play the offset is zero, which asks the camera to return to its centre position.
void MGWallball::UpdateCamera(int) {
  hmVector3 offset(0.0f, 0.0f, 0.0f);
  if (mGameState == MGSTATE_GAME && mNumBalls > 0) {
    const float w = CameraWeight(static_cast<int>(mStateMs));
    if (w > 0.001f) {
      const hmVector3& ball = mBalls[0]->GetWorldPos();
      offset = hmVector3((ball.x - mCourtTransform(3, 0)) * w, 0.0f, (ball.z - mCourtTransform(3, 2)) * w);
    }
  }
  WallballCamera* camera = GetCamera();
  if (camera == nullptr) return;
  // The offset was measured in world axes, while the camera works in the court's.
  camera->SetDesiredOffset(mCourt->DirToCourt(offset));
}

// Maps clip coordinates from -1 to 1 onto an 854 by 480 screen with y pointing down, then moves
// the point 45 to the left. On a wide screen (0.5, 0.5) gives 427 + 213.5 = 640, cut to a whole
// number, minus 45 = 595, and 240 - 120 = 120.
void MGWallball::ServeBubbleScreenPoint(float x, float y, bool wideScreen, int& sx, int& sy) {
  const float s = wideScreen ? 1.0f : kNarrowScreenScale;
  sx = static_cast<int>(427.0f + 427.0f * (x * s)) - 45;
  sy = static_cast<int>(240.0f - 240.0f * y);
}

// Tells the HUD what to do with the bubble: 1 shows it, 2 keeps it up and moves it, 0 hides it,
// and -1 means there is nothing to do. The sounds play only on the change from hidden to shown or
// back.
int MGWallball::UpdateServeBubble() {
  const WallballCharacter* active = GetWallballCharacter(mActiveIndex);
  int mode = -1;
  if (active != nullptr && active->IsPlayerWaitingToServe() && mGameState == MGSTATE_GAME) {
    if (!mServeBubbleShown) {
      mode = 1;
      mServeBubbleShown = true;
      HudSound(28);
    } else {
      mode = 2;
    }
  } else if (mServeBubbleShown) {
    mode = 0;
    mServeBubbleShown = false;
    HudSound(29);
  }
  if (mode < 0 || active == nullptr) return mode;
  // The bubble stands over the server's head, placed on the screen through
  // viewport 0's view and projection.
  const VornGL::ViewPort* viewport = mScene != nullptr ? mScene->GetViewPort(0) : nullptr;
  const Character* character = active->GetCharacter();
  int sx = 0, sy = 0;
  if (viewport != nullptr && character != nullptr) {
    hmVector3 p = character->GetPosition();
    p.y += kBubbleHeight;
    // Starts as the plain position, which is what remains when there is no area manager to adjust
    // it.
    hmVector3 bent = p, up;
    if (const AreaManager* areas = mAreaManager) areas->CalcRenderingPosUp(p, bent, up);
    hmMatrix4 toClip;
    // Copies raw bytes between two matrix types, so both must share the same layout of 16 floats.
    std::memcpy(&toClip, &viewport->GetViewProjectionMatrix(), sizeof toClip);
    float v[4];
    for (int j = 0; j < 4; ++j) v[j] = bent.x * toClip(0, j) + bent.y * toClip(1, j) + bent.z * toClip(2, j) + toClip(3, j);
    // The divide by v[3] needs this test; when it fails the point stays at (0, 0).
    if (v[3] != 0.0f) {
      const Ren::Engine* engine = Ren::Engine::GetInstance();
      ServeBubbleScreenPoint(v[0] / v[3], v[1] / v[3], engine != nullptr && engine->IsWideScreen(), sx, sy);
    }
  }
  MinigameHud::Get().ServeBubble_SetVisible(mode, sx, sy);
  return mode;
}

void MGWallball::SetupViewPort() {
  if (mScene == nullptr) return;
  // Starts from the saved options each time, so calling this again does not stack changes.
  Ren::SceneOptions options = mSavedViewport;
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  options.mFieldOfView = engine != nullptr && engine->IsWideScreen() ? Ren::Scene::CalcWidescreenFOV(45.0f) : 45.0f;
  mScene->SetViewPort(0, options);
}

void MGWallball::SetupCamera() {
  WallballCamera* camera = GetCamera();
  if (camera == nullptr) return;
  camera->SetTransform(mCourtTransform);
  camera->SetCenterTarget(kCameraCenterTarget);
  camera->SetCenterPos(kCameraCenterPos);
  hmVector3 v;
  // Read after the camera has its transform and centre position, because the angle given to the
  // kids depends on where it stands.
  hmSub(kWallballOriginPosition[mLevel], camera->GetPos(false), v);
  const float angle = hmAngle(v).GetValue();
  for (WallballCharacter* c : mCharacters) c->SetCameraToCourtAngle(angle);
}

void MGWallball::SetupShadowOptions() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  if (shadows == nullptr) return;
  Ren::ShadowViewOptions options;
  options.mFocusPoint = hmVector3(mCourtTransform(3, 0), mCourtTransform(3, 1), mCourtTransform(3, 2));
  if (const WallballCamera* camera = GetCamera()) options.mUpDirection = camera->GetBasis().mBack;
  options.mWidthExtent = kShadowExtent;
  options.mLengthExtent = kShadowExtent;
  options.mLengthOffset = 0.0f;
  options.mColourGBA.z = kShadowAlpha;
  shadows->SetViewport(Ren::ShadowManager::SHADOW_VIEW_1, options);
}

void MGWallball::SetCharacterCollisionsEnabled(bool on) {
  // Acts only on a change, so UpdateIntro can call it every frame without troubling the physics
  // manager.
  if (on == mCollisionsEnabled) return;
  if (mPhysicsManager != nullptr) {
    if (on)
      mPhysicsManager->EnableCharacterCharacterCollisions();
    else
      mPhysicsManager->DisableCharacterCharacterCollisions();
  }
  mCollisionsEnabled = on;
}

bool MGWallball::Boss(int i) const { return mTeams.Member(i, 0).mBoss; }

void MGWallball::Draw(Ren::SceneContext&) {
  mCourt->Draw();
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->Draw();
  for (int i = 0; i < mNumCharacters; ++i) mCharacters[i]->DrawIndicator();
  mPowerups->Draw();
}

// Gives back what Initialize took: viewport, callbacks, controller states, kids, assets, audio,
// HUD, world AI, shadow mode and area.
void MGWallball::UnInitialize() {
  if (mScene != nullptr) mScene->SetViewPort(0, mSavedViewport);
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  for (int p = 0; p < 4; ++p)
    if (Controller* c = Controller::Get(p)) c->PopState();
  for (int i = 0; i < kMaxCharacters; ++i) {
    // Fetched before the kid's UnInitialize, which may let go of it, since the despawn below still
    // needs the pointer.
    Character* character = mCharacters[i]->GetCharacter();
    mCharacters[i]->UnInitialize();
    if (mSpawned[i] && character != nullptr && mCharacterManager != nullptr)
      mCharacterManager->DespawnCharacter(character, true);
    // Cleared so that a second call does not despawn the same character again.
    mSpawned[i] = false;
  }
  SetCharacterCollisionsEnabled(true);
  if (mArchive >= 0 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(mArchive);
  mArchive = -1;
  mTarManager->UnInitialize();
  for (Wallball* b : mBalls) b->UnInitialize();
  mCourt->UnInitialize();
  if (Audio* audio = Audio::Instance()) {
    audio->UnduckMusic();
    audio->StopMusic();
    audio->UnloadData(AUDIODATA_WALLBALL);
  }
  if (mHudLoaded) {
    mHudLoaded = false;
    MinigameHud::Get().ClearMinigameHandlers();
    WorldHud::Get().CloseVizoScreen();
  }
  Minigame::UnInitialize();
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = true;
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_WORLD;
  // Initialize sets the area only for a valid level, so only then is there one to restore.
  if (mLevel >= 0 && mLevel < kNumLevels) RestoreArea();
}

void MGWallball::OnPauseMenuLoaded() {
  // Gestures are shut off while the menu is open, so a swing made there does not reach the game.
  // Continue and reset turn them on again.
  mGesturesEnabled = false;
  Minigame::OnPauseMenuLoaded();
}

void MGWallball::OnPauseContinue() {
  mGesturesEnabled = true;
  Minigame::OnPauseContinue();
}

void MGWallball::OnPauseReset() {
  mGesturesEnabled = true;
  ResetMiniGame();
  Minigame::OnPauseReset();
  // ResetMiniGame may just have asked for the HUD again; in that case go through loading to wait
  // for it.
  ChangeGameState(mHudLoaded ? MGSTATE_INTRO : MGSTATE_LOADING);
}

// Gestures.

void MGWallball::HitForehandCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  // The callbacks are static, so the game comes back through the context pointer given at
  // registration. The three below work the same way.
  if (output != nullptr && game != nullptr) static_cast<MGWallball*>(game)->ProcessHitForehandGesture(output->channel);
}

void MGWallball::HitBackhandCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGWallball*>(game)->ProcessHitBackhandGesture(output->channel);
}

void MGWallball::OverhandStrikeCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGWallball*>(game)->ProcessOverhandStrikeGesture(output->channel);
}

void MGWallball::ServeTossCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGWallball*>(game)->ProcessServeTossGesture(output->channel);
}

void MGWallball::ProcessHitForehandGesture(int channel) {
  ProcessSwingGesture(channel, WallballCharacter::SWING_FOREHAND, mForehandAccepted);
}

void MGWallball::ProcessHitBackhandGesture(int channel) {
  ProcessSwingGesture(channel, WallballCharacter::SWING_BACKHAND, mBackhandAccepted);
}

void MGWallball::ProcessOverhandStrikeGesture(int channel) { ProcessServeGesture(channel, mOverhandAccepted); }

void MGWallball::ProcessServeTossGesture(int channel) { ProcessServeGesture(channel, mServeTossAccepted); }

// Shared path of the forehand and backhand gestures. What a swing means depends on the kid:
// waiting to serve, it starts the serve; already serving, it is ignored; otherwise it is a lob, a
// power swing or a plain one.
void MGWallball::ProcessSwingGesture(int channel, int type, bool accepted) {
  if (!accepted || !mGesturesEnabled) return;
  WallballCharacter* kid = GetWallballCharacterByControllerId(channel);
  if (kid == nullptr) return;
  const Controller* pad = Controller::Get(channel);
  const bool modA = pad != nullptr && pad->GetEventState(EVENT_WALLBALL_MODIFIERA).mFired != 0;
  const bool modB = pad != nullptr && pad->GetEventState(EVENT_WALLBALL_MODIFIERB).mFired != 0;
  if (kid->IsPlayerWaitingToServe()) {
    kid->DoServe(modA);
    return;
  }
  if (kid->IsPlayerServing()) return;
  const auto swing = static_cast<WallballCharacter::SwingType>(type);
  // The lob is tested first, so with both modifiers held it wins over power. When lobs are not
  // allowed, the modifier is ignored and the swing goes on as usual.
  if (modB && mLobAllowed) {
    if (!kid->IsActivePlayer()) return;
    // The cut and the report follow only a swing that was really started.
    if (kid->DoSwing(swing, WallballCharacter::MODIFIER_LOB, false, 0.0f)) {
      ApplyLobCut();
      kid->ReportSuccessfulLob();
    }
    return;
  }
  kid->DoSwing(swing, modA ? WallballCharacter::MODIFIER_POWER : WallballCharacter::MODIFIER_NONE, false, 0.0f);
}

// Shared path of the strike and toss gestures, which count only while the kid waits to serve.
// Without a controller the serve goes ahead unmodified.
void MGWallball::ProcessServeGesture(int channel, bool accepted) {
  if (!accepted || !mGesturesEnabled) return;
  WallballCharacter* kid = GetWallballCharacterByControllerId(channel);
  if (kid == nullptr || !kid->IsPlayerWaitingToServe()) return;
  const Controller* pad = Controller::Get(channel);
  kid->DoServe(pad != nullptr && pad->GetEventState(EVENT_WALLBALL_MODIFIERA).mFired != 0);
}
