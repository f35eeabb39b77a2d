/*
 * Takes the free throw from setup to teardown as a state machine that Update steps while the game
 * isn't paused: intro, game, outro, then a wait for the world's fade. Initialize places the court,
 * balls, camera and display, and UnInitialize undoes that only if setup got to its end. During the
 * game a second counter, mThrowPhase, goes from holding a ball through waiting for a toss and
 * winding up to following through. Tosses arrive by callback into a small queue that Update
 * empties at its end. Balls move before the state step, so basket tests compare their new
 * positions with the stored previous ones.
 */
#include "minigames/court/mgfreethrow.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/fixedcamera.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembahistory.h"
#include "minigames/court/freethrowball.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/charactermovement.h"
#include "world/worldhud.h"

// These four points are in court space, with the hoop above the origin, and go through FromCourt
// before use. The player's spot is therefore 5 units from the hoop horizontally on each court.
const hmVector3 kFreeThrowPlayerPos(-5.0f, 0.0f, 0.0f);
const hmVector3 kFreeThrowCameraPosition(-6.25f, 0.35f, -0.85f);
const hmVector3 kFreeThrowCameraTarget(2.15f, 2.1f, 1.15f);
const hmVector3 kFreeThrowOffScreenBallPos(-2.5f, 0.45f, 3.6f);

namespace {

using Graph = AnimationStateGraph;

constexpr int kBasketSounds[2] = {127, 128};
constexpr int kPauseSound = 12;
constexpr int kBasketEffectMs = 2500;
constexpr int kShotCountdownMs = 2200;
constexpr float kShotAnimRate = 2.0f;
constexpr float kHandReach = 0.275f;
constexpr float kPassHeight = 0.2f, kHandHeight = 0.375f;
constexpr float kHoopTestDrop = 0.1f, kHoopTestMinHeight = 1.7f;
constexpr float kTossScale = 700.0f;
constexpr int kTossHistory = 10;

Minigame* MakeFreeThrow(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGFreeThrow(scene3d);
}

BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

void GameSound(int sfx) { Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(sfx), 0, 100); }

void EachController(void (*f)(Controller*)) {
  for (int i = 0; i < 4; ++i)
    if (Controller* c = Controller::Get(i)) f(c);
}

}  // namespace

void MGFreeThrow::Register() { WorldMan::RegisterMinigameClass(Enums::MINIGAME_FREETHROW, &MakeFreeThrow); }

// The identity matrices make FromCourt return its argument unchanged until Initialize has built
// the real transform.
MGFreeThrow::MGFreeThrow(Ren::Scene* scene) : Minigame(scene) {
  mCode = MGID("FRTH");
  hmSetIdentity(mCourtTransform);
  hmSetIdentity(mCourtInverse);
  for (hmVector3& p : mPreviousBallPos) p = hmVector3(0.0f, 0.0f, 0.0f);
}

// The player's own state is handed back here and not in UnInitialize: local control, the ball and
// minigame flags, and the movement animations that GrabBall remapped.
MGFreeThrow::~MGFreeThrow() {
  if (Ren::Engine* engine = Ren::Engine::GetInstance()) engine->WaitForDrawsToComplete();
  if (mPlayer != nullptr) {
    mPlayer->SwitchToLocalControl();
    mPlayer->mHoldingBall = false;
    mPlayer->mInMinigame = false;
    if (mPlayer->mMovement != nullptr) mPlayer->mMovement->ResetMappedMovmentStates();
  }
}

namespace {
// Maps 1 unit or nearer to 0 and 10 units or farther to 1. At 5 units it gives 4 / 9 = 0.444.
float DistanceFactor(float distance) { return hmfClamp((distance - 1.0f) / 9.0f, 0.0f, 1.0f); }
}  // namespace

// Ranges from 0.4 to 0.85. At 5 units the target is 0.4 + 0.45 x 0.444 = 0.6.
float MGFreeThrow::TargetPowerAt(float distance) { return 0.4f + 0.45f * DistanceFactor(distance); }

// The band narrows with distance, from 0.3 down to 0.05. At 5 units it is 0.3 - 0.111 = 0.189.
float MGFreeThrow::ToleranceAt(float distance) { return hmfMax(0.05f, 0.3f - 0.25f * DistanceFactor(distance)); }

// Strength 0.2 maps to 0 and 1.0 to 1, capped at 1.2, and then the gap to the target is divided by
// 1.4 to forgive errors. With target 0.6, strength 0.84 gives 0.8 and so 0.6 + 0.2 / 1.4 = 0.743.
// For a positive target the result stays above 0, which UpdateGame needs because it reads a power
// of 0 as no toss taken yet.
float MGFreeThrow::TossPower(float strength, float target) {
  const float g = hmfClamp((strength - 0.2f) / 0.8f, 0.0f, 1.2f);
  return target + (g - target) / 1.4f;
}

hmVector3 MGFreeThrow::FromCourt(const hmVector3& p) const {
  hmVector3 out;
  hmMult(p, mCourtTransform, out);
  return out;
}

// Without a player this returns the player's spot and ignores the height.
hmVector3 MGFreeThrow::InFrontOfPlayer(float up) const {
  if (mPlayer == nullptr) return mPlayerSpot;
  const hmVector3& p = mPlayer->GetPosition();
  const hmVector3& f = mPlayer->mState.mFacingDirection;
  return hmVector3(p.x + kHandReach * f.x, p.y + up, p.z + kHandReach * f.z);
}

// Goes straight to the teardown state, so the following updates wait for the fade and end the
// game. mSetUp stays false on this path, which makes UnInitialize skip what was not created.
void MGFreeThrow::Refuse(const char* why) {
  PRINT_string("MGFreeThrow: %s; the game ends\n", why);
  ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
}

// A default entry has the discarded kind, so a cleared slot can't be taken for a toss.
void MGFreeThrow::ResetGestureQueue() {
  for (QueuedGesture& g : mGestureQueue) g = QueuedGesture();
  mNumQueued = 0;
}

void MGFreeThrow::Initialize(const World* world) {
  // The old view is read before the base Initialize and the fixed camera come into play, so that
  // the transition further down can start from where the camera was.
  CameraViewInfo saved;
  bool haveView = false;
  if (CameraManager* cameras = CameraManager::Get())
    if (Camera* camera = cameras->GetCamera(0)) {
      saved = camera->GetCameraViewInfo(true);
      haveView = true;
    }
  mControlType = kControlType;
  mCameraType = kCameraType;
  Minigame::Initialize(world);
  ResetGestureQueue();
  // mLevel indexes the tables of rotations, positions and points to win, so a level out of range
  // has to stop here before the first lookup.
  if (mLevel < 0 || mLevel >= kNumFreeThrowCourts) {
    char why[64];
    std::snprintf(why, sizeof why, "no court for level %d", mLevel);
    Refuse(why);
    return;
  }
  mPlayer = gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr;
  if (mPlayer == nullptr) {
    Refuse("no player");
    return;
  }

  // Court points are turned about the vertical axis first and then moved into the world. The
  // inverse applies the opposite steps in the opposite order: move back, then turn back.
  const hmAngle rotation(kFreeThrowRotation[mLevel]);
  const hmVector3& at = kFreeThrowPosition[mLevel];
  hmMatrix4 turn, move;
  hmMatrix4RotationY(rotation.GetValue(), turn);
  hmMatrix4FromTranslation(at, move);
  hmMult(turn, move, mCourtTransform);
  hmMatrix4RotationY(-rotation.GetValue(), turn);
  hmMatrix4FromTranslation(hmVector3(-at.x, -at.y, -at.z), move);
  hmMult(move, turn, mCourtInverse);
  mPlayerSpot = FromCourt(kFreeThrowPlayerPos);
  // The hoop stands directly above the court's origin, so the rotation doesn't affect it.
  mHoop = hmVector3(at.x, at.y + kHoopHeight, at.z);

  mCourt = new ("Minigame::FreeThrowBallCourt", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FreeThrowBallCourt;
  if (mCourt != nullptr) mCourt->Initialize(&mPlayerSpot, &mHoop);

  FreeThrowBall::Load();
  const hmVector3 offScreen = FromCourt(kFreeThrowOffScreenBallPos);
  // The balls start parked beside the court, and the stored previous positions match, so the first
  // basket test has no false movement to look at.
  for (int i = 0; i < kNumBalls; ++i) {
    mBalls[i] = new ("Minigame::FreeThrowBall", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
        FreeThrowBall(&offScreen, kBallRadius);
    if (mBalls[i] != nullptr) mBalls[i]->Grab(&offScreen);
    mPreviousBallPos[i] = offScreen;
  }
  mCurrentBall = 0;

  mNumLocalPlayers = 0;
  mTimeInState = 0;
  mIntroWait = kIntroWaitMs;
  mOutroWait = kOutroWaitMs;
  mCurrentPower = mTargetPower = mPowerTolerance = 0.0f;
  mPowerTimer = 0;
  InitializePlayer(&mPlayerSpot, mPlayer);
  mScore = 0;
  EachController([](Controller* c) { c->SetCurrentControllerState(STATE_FREETHROW); });

  if (CameraManager* cameras = CameraManager::Get())
    if (FixedCamera* camera = cameras->GetFixedCamera(0)) {
      camera->SetPos(FromCourt(kFreeThrowCameraPosition));
      camera->SetTarget(FromCourt(kFreeThrowCameraTarget));
      if (haveView) camera->StartCameraSysTransition(saved, kCameraTransitionMs, true);
    }

  // Keeps the index of the first marker with the wanted ID. If none is found it stays -1,
  // HandPosition fails, and balls are held in front of the player instead.
  mHandMarker = -1;
  if (const AnimationState* anim = mPlayer->mAnimation)
    for (int m = 0; m < anim->GetMarkerCount() && mHandMarker < 0; ++m)
      if (anim->GetMarkerID(m) == kHandMarker) mHandMarker = m;

  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance())
    callbacks->RegisterCallback("FreeThrowToss", &FreeThrowTossCallback, this);

  mAimSpeed = kAimSpeedStart;
  mAimDirection = 1.0f;
  mAimCursorOn = false;
  mToleranceFixed = false;
  // Difficulty 0 has no aim cursor and a fixed tolerance, 1 adds the cursor, and 2 has the cursor
  // and a tolerance that shrinks with each basket. Other values leave the cursor off and let the
  // tolerance shrink.
  switch (mDifficulty) {
    case 0: mToleranceFixed = true; break;
    case 1: mAimCursorOn = true; mToleranceFixed = true; break;
    case 2: mAimCursorOn = true; break;
    default: break;
  }

  mMarblesWon = 0;
  if (bkDBCollection* c = bkIDatabase::GetCollection("microgame_freethrow", "base")) {
    mMarblesWon = c->GetInt32FromArray("marbles_won", static_cast<unsigned>(mLevel));
    bkIDatabase::DestroyCollection(c);
  }
  if (mPlayer->mPhysics != nullptr)
    mCharacterListener = new ("Minigame::FreeThrowCharacterCollisionListener", MemMgr::DEF_POOL,
                              MemMgr::ALLOC_BOTTOM) FreeThrowCharacterCollisionListener(mPlayer->mPhysics, mPlayer);
  mTimeLeft = -1;

  WorldHud& hud = WorldHud::Get();
  hud.WorldHud_SetMicroGame(kHudMicroGame);
  hud.Timer_SetVisible(1);
  hud.Timer_SetValue(kGameMs);
  hud.Counter_SetValue(0, kFreeThrowPointsToWin[mLevel]);

  Audio* audio = Audio::Instance();
  audio->LoadData(AUDIODATA(16));
  audio->PlayMusic(AUDIOMUSICTYPES(1));
  if (BriskoWorld* walkable = Walkable()) {
    walkable->StartMinigameFadeOutEffect(-1);
    walkable->EnableFadeOutEffectRenders(false, true);
  }
  mGameState = MGSTATE_NONE;
  // Set last, because it tells UnInitialize that there is a full setup to undo. The first unpaused
  // Update then moves the game from no state to the intro.
  mSetUp = true;
}

// Reads the court table by mLevel, so the level must have been checked first.
void MGFreeThrow::InitializePlayer(const hmVector3* spot, Character* character) {
  mPlayer = character;
  if (character == nullptr) return;
  if (character->mMovement != nullptr) character->mMovement->StopMovement();
  character->mState.SetPosition(*spot);
  character->mInMinigame = true;
  character->mState.FaceDesiredPos(kFreeThrowPosition[mLevel]);
}

void MGFreeThrow::UnInitialize() {
  if (mSetUp) EachController([](Controller* c) { c->PopState(); });
  Minigame::UnInitialize();
  // The toss callback was registered with a raw pointer to this game, so it must be gone before
  // the object is. This runs after a refused setup too.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  if (!mSetUp) return;
  FreeThrowBall::Unload();
  for (FreeThrowBall*& ball : mBalls) {
    delete ball;
    ball = nullptr;
  }
  if (mCourt != nullptr) mCourt->UnInitialize();
  delete mCourt;
  mCourt = nullptr;
  if (CameraManager* cameras = CameraManager::Get()) {
    // The view is copied before the camera is replaced by the hinge camera, so the new one can
    // blend from the old position instead of jumping.
    CameraViewInfo view;
    const Camera* before = cameras->GetCamera(0);
    if (before != nullptr) view = before->GetCameraViewInfo(true);
    cameras->ReInitialize(CAMERA_HINGE, 0);
    if (Camera* after = cameras->GetCamera(0); after != nullptr && before != nullptr)
      after->StartCameraSysTransition(view, kCameraTransitionMs, true);
  }
  delete mCharacterListener;
  mCharacterListener = nullptr;
  WorldHud& hud = WorldHud::Get();
  hud.Timer_SetVisible(0);
  hud.ShotMeter_SetVisible(0, 0, 0);
  hud.WorldHud_SetMicroGame(kHudMicroGameNone);
  Audio* audio = Audio::Instance();
  audio->StopMusic();
  audio->UnloadData(AUDIODATA(16));
  mSetUp = false;
}

// Returns 1 to keep running; only the wait for the fade returns the ended value. While paused,
// balls, timers and states stand still, but the base update still runs and tosses that arrive are
// dropped.
int MGFreeThrow::Update(int ms) {
  int result = 1;
  if (!WorldPaused()) {
    mTimeInState += ms;
    mPowerTimer += ms;
    for (FreeThrowBall* ball : mBalls)
      if (ball != nullptr) ball->Update(ms);
    switch (mGameState) {
      case MGSTATE_NONE: ChangeGameState(MGSTATE_INTRO); break;
      case MGSTATE_INTRO: result = UpdateIntro(ms); break;
      case MGSTATE_GAME: result = UpdateGame(ms); break;
      case MGSTATE_OUTRO: result = UpdateOutro(ms); break;
      case MGSTATE_WAIT_FOR_TEARDOWN: result = UpdateWaitForApocalypse(ms); break;
      default: break;
    }
  }
  Minigame::Update(ms);
  // A toss counts only in the update right after it arrives.
  mNumQueued = 0;
  return result;
}

// Reuses a ball that may have been thrown before, so its old deviation and aim are cleared first.
// The stored previous position moves with the ball; otherwise the jump from its last place could
// look like a flight through the hoop.
void MGFreeThrow::PassInCurrentBall(float up, bool) {
  FreeThrowBall* ball = mBalls[mCurrentBall];
  if (ball == nullptr || mPlayer == nullptr) return;
  ball->InitializeThrow(0.0f, 0.0f);
  hmVector3 from = FromCourt(kFreeThrowOffScreenBallPos);
  from.y = mPlayer->GetPosition().y + kPassHeight;
  ball->Grab(&from);
  mPreviousBallPos[mCurrentBall] = from;
  const hmVector3 to = InFrontOfPlayer(up);
  ball->Pass(&to, kPassMs);
}

// Zeroes mTimeInState on each change, so the waits in the intro and outro count from entry.
void MGFreeThrow::ChangeGameState(MinigameState state) {
  mGameState = state;
  mTimeInState = 0;
  switch (state) {
    case MGSTATE_INTRO:
      PassInCurrentBall(kPassHeight, false);
      break;
    case MGSTATE_GAME:
      if (Controller* c = Controller::Get(0)) {
        // Popping before setting replaces the controller's state instead of stacking a second one,
        // which keeps the single pop in UnInitialize balanced.
        c->PopState();
        c->SetCurrentControllerState(STATE_FREETHROW);
      }
      break;
    case MGSTATE_WAIT_FOR_TEARDOWN:
      if (BriskoWorld* walkable = Walkable()) walkable->StartMinigameFadeInEffect(-1);
      break;
    default:
      break;
  }
}

void MGFreeThrow::PlayAnim(int state, float rate) {
  if (mPlayer == nullptr || mPlayer->mAnimation == nullptr || !mPlayer->mAnimationReady) return;
  const auto s = static_cast<Graph::AnimStates>(state);
  // Requests the animation only when another one is current, so callers can ask on every update
  // without restarting it.
  if (mPlayer->mAnimation->GetCurrentState() != s) mPlayer->mAnimation->SetNextAnimState(s, rate, false, -1);
}

bool MGFreeThrow::HandPosition(hmVector3& out) const {
  if (mPlayer == nullptr || mPlayer->mAnimation == nullptr || mHandMarker < 0) return false;
  out = mPlayer->mAnimation->GetMarkerPosition(mHandMarker);
  return true;
}

void MGFreeThrow::HoldCurrentBall() {
  hmVector3 hand;
  GrabBall(mCurrentBall, HandPosition(hand) ? &hand : nullptr);
}

// Ends after more than 490 ms, or sooner if the ball comes within reach. The target power is
// worked out once here, from the ball's distance before it is grabbed, and holds until a reset;
// the tolerance starts here and only baskets narrow it.
int MGFreeThrow::UpdateIntro(int) {
  PlayAnim(Graph::ANIM_BBALL_IDLE);
  if (mTimeInState <= mIntroWait && !IsWithinGrabDistance(mCurrentBall)) return 1;
  const FreeThrowBall* ball = mBalls[mCurrentBall];
  const float distance = ball != nullptr ? hmDistanceXZ(ball->mPosition, mHoop) : 0.0f;
  mTargetPower = TargetPowerAt(distance);
  mPowerTolerance = ToleranceAt(distance);
  mNumQueued = 0;
  mCurrentPower = 0.0f;
  HoldCurrentBall();
  mTimeLeft = mLastTimeShown = kGameMs;
  WorldHud::Get().ShotMeter_SetVisible(1, 100, MeterValue(mTargetPower));
  ShowShotLimits();
  ChangeGameState(MGSTATE_GAME);
  mThrowPhase = 0;
  mPhaseTimer = 0;
  return 1;
}

void MGFreeThrow::UpdateHUD(int) {
  const int shown = mTimeLeft > 0 ? mTimeLeft : 0;
  // The display is touched only when the clamped time has dropped, so once 0 is shown it is left
  // alone.
  if (shown >= mLastTimeShown) return;
  mLastTimeShown = shown;
  WorldHud::Get().Timer_SetValue(shown);
}

// With target 0.6 and tolerance 0.189 the limits are 93 and 56 on the meter. Call it after each
// change of the tolerance, or the band on screen no longer matches the one ShootBasketball uses.
void MGFreeThrow::ShowShotLimits() const {
  WorldHud::Get().ShotMeter_SetLimit(MeterValue(mTargetPower + mPowerTolerance),
                                     MeterValue(mTargetPower - mPowerTolerance));
}

// Tests each ball, not just the last one thrown, because several can be in the air together.
void MGFreeThrow::CountBaskets() {
  for (int i = 0; i < kNumBalls; ++i)
    if (HasBallEnteredHoop(i)) ProcessBasket(i);
}

int MGFreeThrow::UpdateGame(int ms) {
  mPhaseTimer += ms;
  mTimeLeft -= ms;
  if (mPlayer != nullptr) mPlayer->mState.FaceDesiredPos(kFreeThrowPosition[mLevel]);
  UpdateHUD(ms);
  CountBaskets();
  // Phase 0 takes hold of a ball, 1 waits for a toss, 2 winds up and 3 follows through. Only
  // phases 0 and 1 check the clock, so if time runs out during a wind-up the ball still leaves the
  // hand before the outro begins.
  switch (mThrowPhase) {
    case 0:
      if (mAimCursorOn) UpdateAimOffset(ms);
      PlayAnim(Graph::ANIM_BBALL_IDLE);
      HoldCurrentBall();
      mPhaseTimer = 0;
      mCurrentPower = 0.0f;
      mThrowPhase = 1;
      if (mTimeLeft < 0) ChangeGameState(MGSTATE_OUTRO);
      break;
    case 1: {
      if (mAimCursorOn) UpdateAimOffset(ms);
      HoldCurrentBall();
      const QueuedGesture* toss = nullptr;
      for (int i = 0; i < mNumQueued && toss == nullptr; ++i)
        if (mGestureQueue[i].mKind == GESTURE_TOSS && mGestureQueue[i].mChannel == 0) toss = &mGestureQueue[i];
      // Power 0 means that no toss has been taken; phases 0 and 3 both reset it before entering
      // phase 1.
      if (mCurrentPower == 0.0f && toss != nullptr) {
        mCurrentPower = TossPower(toss->mStrength, mTargetPower);
        mPowerTimer = 0;
        // mThrownBall must be set before ShootBasketball, which prepares that ball. Only then does
        // mCurrentBall advance, wrapping from 24 to 0, so the next ball is already on its way in
        // while this one is still in the hand.
        mThrownBall = mCurrentBall;
        mPhaseTimer = 0;
        mThrowPhase = 2;
        ShootBasketball(mCurrentPower - mTargetPower);
        mCurrentBall = (mCurrentBall + 1) % kNumBalls;
        PassInCurrentBall(kHandHeight, true);
      }
      if (mTimeLeft < 0) ChangeGameState(MGSTATE_OUTRO);
      break;
    }
    case 2: {
      hmVector3 hand;
      // The ball follows the hand until more than 400 ms have passed and is then released. Storing
      // its position at that moment makes the first basket test start from the release point.
      if (FreeThrowBall* thrown = mBalls[mThrownBall]) {
        if (HandPosition(hand)) thrown->Grab(&hand);
        else {
          const hmVector3 front = InFrontOfPlayer(kHandHeight);
          thrown->Grab(&front);
        }
        if (mPhaseTimer > kShootDelayMs) {
          thrown->Throw(&mHoop);
          mPreviousBallPos[mThrownBall] = thrown->mPosition;
          mPhaseTimer = 0;
          mThrowPhase = 3;
        }
      }
      break;
    }
    case 3:
      if (mAimCursorOn) UpdateAimOffset(ms);
      // If the next ball is within reach it is grabbed and phase 1 starts directly. Otherwise,
      // after more than 90 ms, phase 0 takes it wherever it is.
      if (IsWithinGrabDistance(mCurrentBall)) {
        HoldCurrentBall();
        mPhaseTimer = 0;
        mCurrentPower = 0.0f;
        mThrowPhase = 1;
      } else if (mPhaseTimer > kFollowThroughMs) {
        mPhaseTimer = 0;
        mThrowPhase = 0;
      }
      break;
    default:
      break;
  }
  if (const Controller* c = Controller::Get(0); c != nullptr && c->GetEventState(EVENT_PAUSE_ON).mFired != 0)
    OpenPauseMenu();
  return 1;
}

// Swings between -0.5 and 0.5, and can pass a limit by part of a step before it turns back on the
// next update. At the starting speed of 0.001 per ms one crossing takes about 1000 ms; after five
// baskets the speed is 0.002 and it takes about 500 ms.
void MGFreeThrow::UpdateAimOffset(int ms) {
  const float step = mAimSpeed * static_cast<float>(ms);
  if (mAimDirection > 0.0f) {
    mAimOffset += step;
    if (mAimOffset > 0.5f) mAimDirection = -1.0f;
  } else {
    mAimOffset -= step;
    if (mAimOffset < -0.5f) mAimDirection = 1.0f;
  }
}

void MGFreeThrow::ShootBasketball(float deviation) {
  // A deviation inside the tolerance counts as a perfect throw: 0.743 against target 0.6 is off by
  // 0.143, less than 0.189, so it becomes 0. Aim offsets under 0.1 are forgiven in the same way.
  if (hmfAbs(deviation) < mPowerTolerance) deviation = 0.0f;
  float aim = mAimCursorOn ? mAimOffset : 0.0f;
  if (hmfAbs(aim) < 0.1f) aim = 0.0f;
  PlayAnim(Graph::ANIM_BBALL_SHOT, kShotAnimRate);
  if (mPlayer != nullptr) mPlayer->mState.mCountdown = kShotCountdownMs;
  const int shown = MeterValue(mCurrentPower);
  WorldHud::Get().ShotMeter_SetPower(shown < 0 ? 0 : shown > 100 ? 100 : shown);
  if (FreeThrowBall* ball = mBalls[mThrownBall]) ball->InitializeThrow(deviation, aim);
}

// A basket is a downward crossing of the plane 0.1 below the hoop, within 0.3 units of its centre
// horizontally. Testing the segment between two updates catches a ball that is never exactly on
// the plane. With the plane at 1.9, a ball going from 2.0 to 1.8 crosses at t = 0.5, halfway along
// its horizontal path. Balls not in flight or below 1.7 are skipped and keep their stored
// position.
bool MGFreeThrow::HasBallEnteredHoop(int i) {
  const FreeThrowBall* ball = mBalls[i];
  if (ball == nullptr || !ball->mLive || ball->mPosition.y < kHoopTestMinHeight) return false;
  const float h = mHoop.y - kHoopTestDrop;
  const hmVector3& now = ball->mPosition;
  const hmVector3& before = mPreviousBallPos[i];
  bool entered = false;
  if (now.y <= h && before.y >= h) {
    const float dy = before.y - now.y;
    // The check on dy avoids a division by zero when both heights lie exactly on the plane.
    const float t = dy > 0.0f ? (before.y - h) / dy : 0.0f;
    const hmVector3 cross(before.x + (now.x - before.x) * t, h, before.z + (now.z - before.z) * t);
    entered = hmDistanceSquaredXZ(cross, mHoop) < kHoopReachSq;
  }
  mPreviousBallPos[i] = now;
  return entered;
}

void MGFreeThrow::ProcessBasket(int) {
  // The score is an unsigned char. Each throw spends over 400 ms in the wind-up, so 30 seconds
  // allow fewer than 75 throws and it can't overflow; a much longer game would need a wider type.
  ++mScore;
  // From 0.189 the tolerance reaches its floor of 0.04 after 15 baskets.
  if (!mToleranceFixed) mPowerTolerance = hmfMax(kToleranceFloor, mPowerTolerance - kToleranceStep);
  mAimSpeed += kAimSpeedGrowth;
  WorldHud::Get().Counter_SetValue(mScore, kFreeThrowPointsToWin[mLevel]);
  ShowShotLimits();
  if (gPartFxManager != nullptr) {
    const GUID fx = gPartFxManager->CreatePartFx("bk_freethrow_basket", mHoop);
    if (fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, kBasketEffectMs);
  }
  for (int sound : kBasketSounds) GameSound(sound);
}

int MGFreeThrow::UpdateOutro(int) {
  // Baskets still count here, so a ball in the air when time ran out can decide the game.
  CountBaskets();
  if (FreeThrowBall* ball = mBalls[mCurrentBall]; ball != nullptr && !ball->mLive) HoldCurrentBall();
  if (mTimeInState <= mOutroWait) return 1;
  mResult3 = 2;
  CharacterProfile* profile = CharacterProfile::mInstance;
  ProfileData* data = profile != nullptr ? profile->GetProfile() : nullptr;
  if (mScore >= kFreeThrowPointsToWin[mLevel]) {
    mResult = 1;
    if (data != nullptr) {
      // The beaten flag must be read before it is set on the next line, or the marbles for a first
      // win would not be awarded. Without a profile the win still counts, but nothing is saved or
      // awarded.
      const bool first = data->mFreeThrowBeaten[mLevel] == 0;
      profile->SetFreeThrowGameBeat(mLevel, true);
      if (first && gWorld != nullptr) gWorld->AddMarblesEvent(kMarbleEvent, mMarblesWon);
      if (mScore > data->mFreeThrowHighScore[mLevel]) profile->SetFreeThrowHighScore(mLevel, mScore);
    }
  } else {
    mResult = 2;
  }
  ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
  return 1;
}

// Polls the fade that ChangeGameState started on entering this state. Without a walkable world
// there is nothing to wait for and the game ends at once.
int MGFreeThrow::UpdateWaitForApocalypse(int) {
  const BriskoWorld* walkable = Walkable();
  return walkable == nullptr || walkable->IsMinigameFadeEffectComplete() ? WorldMan::kEnded : 1;
}

void MGFreeThrow::GrabBall(int i, const hmVector3* hand) {
  FreeThrowBall* ball = i >= 0 && i < kNumBalls ? mBalls[i] : nullptr;
  if (ball == nullptr) return;
  const hmVector3 front = InFrontOfPlayer(kHandHeight);
  ball->Grab(hand != nullptr ? hand : &front);
  if (mPlayer == nullptr) return;
  mPlayer->mHoldingBall = true;
  if (CharacterMovement* movement = mPlayer->mMovement) {
    // Idle, walk and run are mapped to their ball versions while the player holds a ball. The
    // mapping lasts until the destructor resets it.
    movement->SetMappedMovmentState(Graph::ANIM_IDLE, Graph::ANIM_BBALL_IDLE);
    movement->SetMappedMovmentState(Graph::ANIM_WALK, Graph::ANIM_BBALL_RUN);
    movement->SetMappedMovmentState(Graph::ANIM_RUN, Graph::ANIM_BBALL_RUN);
  }
}

// Compares squared horizontal distance with 0.02, a reach of about 0.14 units; height is ignored.
// A bad index, missing ball or missing player gives false.
bool MGFreeThrow::IsWithinGrabDistance(int i) const {
  const FreeThrowBall* ball = i >= 0 && i < kNumBalls ? mBalls[i] : nullptr;
  return ball != nullptr && mPlayer != nullptr &&
         hmDistanceSquaredXZ(mPlayer->GetPosition(), ball->mPosition) < kGrabDistanceSq;
}

void MGFreeThrow::Draw(Ren::SceneContext&) {
  for (FreeThrowBall* ball : mBalls)
    if (ball != nullptr) ball->Draw();
}

void MGFreeThrow::OpenPauseMenu() {
  if (mPauseMenuOpen || mPauseReopenDelay > 0) return;
  mPauseMenuOpen = true;
  // This flag is what makes Update skip the balls, timers and states while the menu is open.
  mPaused = true;
  WorldHud::Get().KeepInterfaceRunning();
  WorldHud::Get().OpenVizoOverlay("PauseMenu");
  Audio* audio = Audio::Instance();
  audio->PlaySFX(AUDIOKRENTFEHUDSFX(kPauseSound), 0, 100);
  audio->Pause(Audio::PAUSE_KEEP_MUSIC);
}

void MGFreeThrow::OnPauseReset() {
  // The reset must come first, because entering the intro passes in the ball at mCurrentBall,
  // which the reset sets back to 0.
  ResetMiniGame();
  ChangeGameState(MGSTATE_INTRO);
  Minigame::OnPauseReset();
}

void MGFreeThrow::ResetMiniGame() {
  const hmVector3 offScreen = FromCourt(kFreeThrowOffScreenBallPos);
  for (int i = 0; i < kNumBalls; ++i) {
    if (mBalls[i] != nullptr) mBalls[i]->Grab(&offScreen);
    mPreviousBallPos[i] = offScreen;
  }
  mCurrentBall = 0;
  ResetGestureQueue();
  mNumLocalPlayers = 0;
  // The time, target power and tolerance are given their starting values when UpdateIntro
  // finishes, so the reset relies on the intro running again.
  mTimeLeft = 0;
  mScore = 0;
  if (mLevel >= 0 && mLevel < kNumFreeThrowCourts) WorldHud::Get().Counter_SetValue(0, kFreeThrowPointsToWin[mLevel]);
  mCurrentPower = mTargetPower = 0.0f;
  mAimSpeed = kAimSpeedStart;
  mAimDirection = 1.0f;
  mAimOffset = 0.0f;
  mThrowPhase = 0;
  mPhaseTimer = 0;
}

void MGFreeThrow::FreeThrowTossCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr) static_cast<MGFreeThrow*>(game)->FreeThrowTossProcess(output);
}

void MGFreeThrow::FreeThrowTossProcess(const Vorn::Zemba::ZembaOutput* output) {
  float strength = 0.0f;
  if (Vorn::Zemba::ZembaHistory* history = Vorn::Zemba::ZembaHistory::Peek()) {
    // Walks back from the newest sample to the first one that is larger than the sample before it,
    // which is the latest peak of the swing. Magnitudes of 300, 500, 630 and 420, newest first,
    // stop at 630 and give a strength of 630 / 700 = 0.9.
    for (int k = 0; k < kTossHistory; ++k) {
      const Vorn::Zemba::ZembaOutput* newer = history->GetHistoryOutput(output->channel, k);
      const Vorn::Zemba::ZembaOutput* older = history->GetHistoryOutput(output->channel, k + 1);
      if (newer == nullptr || older == nullptr) break;
      const float now = newer->remote.acc.gesture.Magnitude();
      if (older->remote.acc.gesture.Magnitude() < now) {
        strength = now / kTossScale;
        break;
      }
    }
  }
  // Without history or a rising pair the toss is still queued with strength 0, which gives a weak
  // throw. Once seven are waiting, more tosses are dropped until Update empties the queue.
  if (mNumQueued < kMaxQueuedGestures) mGestureQueue[mNumQueued++] = {GESTURE_TOSS, strength, output->channel};
}
