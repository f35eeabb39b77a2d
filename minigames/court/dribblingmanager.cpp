/*
 * Runs the dribbling game as a state machine advanced by Update. The idle ball bobs in place;
 * StartUp puts it in the kid's hand and starts a camera move, after which the timed beat game
 * runs. Losing shuts everything down, while winning leaves the kid dribbling until a further
 * gesture throws the ball as a physics body, and ShutDown follows. The gesture callback only sets
 * mDribbleSeen, which the next Update consumes. All states write the ball matrix and position that
 * Draw uses.
 */
#include "minigames/court/dribblingmanager.h"

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/enums.h"
#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/framecamera.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/court/micropausemenu.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermovement.h"
#include "world/worldhud.h"

namespace {

using Graph = AnimationStateGraph;

// Indexed by the area number, so the order must match Enums::AreaType.
constexpr const char* kAreaCollections[4] = {"school_area", "stadium_area", "nature_area", "park_area"};
constexpr float kIdleGravity = 5.5f, kIdleBounceSpeed = 3.5f;
constexpr float kBounceHeight = 0.25f, kGroundRange = 50.0f;
constexpr int kHardGround[2] = {11, 12};
constexpr int kDribbleSoundHard = 122, kDribbleSoundOther = 123;
constexpr int kThrownSoundHard = 121, kThrownSoundOther = 124;
constexpr int kWinSpeakerSound = 57;
constexpr float kEffectRaise = 0.7f;
constexpr float kHandReach = 0.275f, kHandHeight = 0.525f;
constexpr float kCameraEyeHeight = 0.9f, kCameraHeightOffset = -1.5f;
constexpr int kHudMicroGame = 1, kHudMicroGameNone = 2;
constexpr int kBannerWon = 0, kBannerLost = 1;  // the banner's first value
constexpr int kFeedbackMissed = 0, kFeedbackGood = 1;
constexpr int kBannerMs = 2000;  // as long as the bug hunt's
constexpr unsigned int kThrowFilter = 2;

PhysicsManager* Physics() {
  const BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
  return world != nullptr ? world->mPhysicsManager : nullptr;
}

bool WorldPaused() { return gWorld != nullptr && gWorld->mBriskoWorld != nullptr && gWorld->mBriskoWorld->mPaused; }

// Applies to all four controllers, though the game itself listens to controller 0.
void ReInitializeControllers(int type) {
  for (int i = 0; i < 4; ++i)
    if (Controller* c = Controller::Get(i)) c->ReInitialize(static_cast<ControlType>(type));
}

}  // namespace

// Null while there is no world or player, so callers test it on every use.
Character* DribblingManager::Kid() { return gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr; }

DribblingManager::DribblingManager() {
  hmSetIdentity(mBallMatrix);
  hmSetIdentity(mRenderMatrix);
  mBallModel = LoadMicroGameModel("basketball.o", "basketball.gsh", &mModelSlot, &mTextureSlot);
  mShadowModel = LoadMicroGameModel("basketball_shadow.o", nullptr, &mShadowSlot, nullptr);
  // Created even when the shadow model failed to load; it then holds a null model.
  mShadow = new ("DribblingBallShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      DribblingBallShadowRenderEntity(mShadowModel != nullptr ? mShadowModel->mModel : nullptr);
  AddMicroGameShadow(mShadow);
}

DribblingManager::~DribblingManager() {
  // Ends a running game first, while the models and the shadow still exist. ShutDown finishes by
  // showing the idle effect, so the effect has to be removed after it, not before.
  ShutDown();
  ShowIdleEffect(false);
  // Taken off the shadow list before it is deleted, or the list would keep a dangling pointer.
  RemoveMicroGameShadow(mShadow);
  delete mShadow;
  delete mBallModel;
  delete mShadowModel;
}

void DribblingManager::ShowIdleEffect(bool on) {
  if (gPartFxManager == nullptr) return;
  // The old effect goes first in either case, so at most one exists and repeated calls don't pile
  // up.
  if (mIdleEffect != GUID_BAD) gPartFxManager->DestroyPartFx(mIdleEffect, 0);
  mIdleEffect = GUID_BAD;
  if (!on || !mBallShown) return;
  const hmVector3 at(mRestPosition.x, mRestPosition.y + kEffectRaise, mRestPosition.z);
  mIdleEffect = gPartFxManager->CreatePartFx("bk_starburst", at);
}

void DribblingManager::ChangeArea(Enums::AreaType area) {
  // The area's values are already loaded; only the effect has to come back.
  if (static_cast<int>(area) == mArea) {
    ShowIdleEffect(true);
    return;
  }
  mArea = static_cast<int>(area);
  // An area outside 0 to 3, or one without a collection, keeps the values loaded before.
  if (mArea >= 0 && mArea < 4) {
    if (bkDBCollection* c = bkIDatabase::GetCollection("microgame_dribbling", kAreaCollections[mArea])) {
      c->GetVector3FromArray("ball_position", 0, mRestPosition);
      mMarblesWon = c->GetInt32FromArray("marbles_won", 0);
      mBeatInterval = c->GetInt32FromArray("beat_speed", 0);
      mTimeLimit = c->GetInt32FromArray("time_limit", 0);
      mDribblesRequired = c->GetInt32FromArray("dribbles_required", 0);
      bkIDatabase::DestroyCollection(c);
    }
  }
  mBallPosition = mRestPosition;
  ShowIdleEffect(true);
}

void DribblingManager::StartUp() {
  Character* kid = Kid();
  if (kid == nullptr) return;
  // The state is not DRIBBLING_THROWING yet, so this takes the hand bone and the ball starts in
  // the hand.
  GetBallMatrix();
  mBallPosition = hmVector3(mBallMatrix(3, 0), mBallMatrix(3, 1), mBallMatrix(3, 2));
  if (CharacterMovement* movement = kid->mMovement) {
    // The kid's ordinary idle, walk and run now play dribbling animations. ThrowBall and ShutDown
    // undo the mapping.
    movement->SetMappedMovmentState(Graph::ANIM_IDLE, Graph::ANIM_BBALL_IDLEDRIBBLE);
    movement->SetMappedMovmentState(Graph::ANIM_WALK, Graph::ANIM_BBALL_RUNDRIBBLE);
    movement->SetMappedMovmentState(Graph::ANIM_RUN, Graph::ANIM_BBALL_RUNDRIBBLE);
  }
  mElapsed = 0;
  mTimeRemaining = mTimeLimit;
  mStreak = 0;
  mDribbleSeen = mBallOnGround = false;
  mBeatTimer = 0;
  // ShutDown unloads the same sound data, so the two must stay paired.
  Audio::Instance()->LoadData(AUDIODATA(18));
  mState = DRIBBLING_PLAYING;
  // Moves the state on to DRIBBLING_CAMERA_IN; the clock doesn't run until the camera has arrived.
  StartBeatGame();
  ShowIdleEffect(false);
}

void DribblingManager::StartBeatGame() {
  if (mBeatGameActive) return;
  ReInitializeControllers(kDribblingControlType);
  mState = DRIBBLING_CAMERA_IN;
  mElapsed = 0;
  // The registration holds a pointer to this object, so ShutDown has to purge it before the object
  // goes away.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance())
    callbacks->RegisterCallback("FreeThrowToss", &DribbleCallback, this);
  WorldHud& hud = WorldHud::Get();
  hud.WorldHud_SetMicroGame(kHudMicroGame);
  hud.Timer_SetVisible(1);
  hud.Timer_SetValue(mTimeRemaining);
  hud.Counter_SetVisible(1);
  hud.Counter_SetValue(0, mDribblesRequired);
  hud.DribblingHud_SetVisible(true);
  // StopBeatGame takes this state off again with PopState.
  if (Controller* c = Controller::Get(0)) c->SetCurrentControllerState(STATE_DRIBBLING);
  CameraManager* cameras = CameraManager::Get();
  const Camera* before = cameras != nullptr ? cameras->GetCamera(0) : nullptr;
  const Character* kid = Kid();
  if (before == nullptr || kid == nullptr) return;
  // Copied before the camera is switched, so the transition can start from the old view.
  const CameraViewInfo kept = before->GetCameraViewInfo(true);
  cameras->ReInitialize(CAMERA_FRAME, 0);
  FrameCamera* camera = cameras->GetFrameCamera(0);
  if (camera == nullptr) return;
  const hmVector3& p = kid->GetPosition();
  const hmVector3& f = kid->mState.mFacingDirection;
  // The two points lie 0.001 of the facing vector apart: practically one spot at eye height, yet
  // still carrying the kid's direction.
  camera->SetFramePoints(hmVector3(p.x + 0.001f * f.x, p.y + kCameraEyeHeight, p.z + 0.001f * f.z),
                         hmVector3(p.x, p.y + kCameraEyeHeight, p.z));
  camera->SetExtraHeight(kCameraHeightOffset);
  // This callback is what starts the beat game, so play waits for the transition.
  camera->SetTransitionDoneCallback(&CameraFinishedTransitionCallback, this);
  camera->StartCameraSysTransition(kept, kCameraMs, true);
}

void DribblingManager::CameraFinishedTransitionCallback(void* manager) {
  auto* self = static_cast<DribblingManager*>(manager);
  // A transition that finishes after the game was shut down must not start it again.
  if (self == nullptr || self->mState != DRIBBLING_CAMERA_IN) return;
  self->mState = DRIBBLING_PLAYING;
  self->mElapsed = 0;
  self->mBeatGameActive = true;
  // A full interval, so the first window opens towards the end of the first beat.
  self->mBeatTimer = self->mBeatInterval;
}

void DribblingManager::StopBeatGame() {
  // The camera move counts as running too: HUD, controls and camera have already been changed by
  // then.
  if (!mBeatGameActive && mState != DRIBBLING_CAMERA_IN) return;
  mBeatGameActive = false;
  WorldHud& hud = WorldHud::Get();
  hud.DribblingHud_SetVisible(false);
  hud.Timer_SetVisible(0);
  hud.Counter_SetVisible(0);
  hud.WorldHud_SetMicroGame(kHudMicroGameNone);
  if (Controller* c = Controller::Get(0)) c->PopState();
  if (CameraManager* cameras = CameraManager::Get()) {
    const Camera* frame = cameras->GetCamera(0);
    // The view is copied before ReInitialize; afterwards frame is only compared with null, never
    // read.
    CameraViewInfo view;
    if (frame != nullptr) view = frame->GetCameraViewInfo(true);
    cameras->ReInitialize(CAMERA_HINGE, 0);
    if (Camera* hinge = cameras->GetCamera(0); hinge != nullptr && frame != nullptr)
      hinge->StartCameraSysTransition(view, kCameraMs, true);
  }
  // The state is left as it is. After a win it stays DRIBBLING_PLAYING, and the wait before a
  // throw is counted from this zero.
  mElapsed = 0;
  ReInitializeControllers(0);
}

void DribblingManager::RestartBeatGame() {
  // Only a running beat game restarts; HUD, camera and callback are already in place and stay.
  if (!mBeatGameActive) return;
  mElapsed = 0;
  mTimeRemaining = mTimeLimit;
  mStreak = 0;
  mDribbleSeen = mBallOnGround = false;
  mBeatTimer = 0;
  WorldHud& hud = WorldHud::Get();
  hud.Timer_SetValue(mTimeRemaining);
  hud.Counter_SetValue(0, mDribblesRequired);
  hud.DribblingHud_SetValue(1.0f);
  if (Character* kid = Kid(); kid != nullptr && kid->mAnimation != nullptr) kid->mAnimation->SetStateTime(0.0f);
}

void DribblingManager::ReleaseBall() {
  PhysicsManager* physics = Physics();
  // The body leaves the world before it is destroyed, and the system it was generated from is
  // unloaded last. Each part is tested on its own, so a call with nothing held does nothing.
  if (mBody != nullptr) {
    if (physics != nullptr) {
      if (mBodyInWorld) physics->RemovePhysicsRigidBodyFromWorld(mBody);
      physics->DestroyPhysicsRigidBody(mBody);
    }
    // Forgotten even without a physics manager, so a later call can't touch it.
    mBody = nullptr;
    mBodyInWorld = false;
  }
  if (mSystemLoaded && physics != nullptr) physics->UnloadPhysics(mPhysicsSystem, false);
  mSystemLoaded = false;
  mPhysicsSystem = -1;
}

void DribblingManager::ShutDown() {
  // Makes repeated calls harmless, such as the destructor's after a finished game.
  if (mState == DRIBBLING_IDLE) return;
  Audio::Instance()->UnloadData(AUDIODATA(18));
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  ReleaseBall();
  hmMatrix4FromTranslation(mRestPosition, mBallMatrix);
  mBallPosition = mRestPosition;
  if (Character* kid = Kid()) {
    if (kid->mAnimation != nullptr) kid->mAnimation->SetNextAnimState(Graph::ANIM_IDLE, false, -1);
    if (kid->mMovement != nullptr) kid->mMovement->ResetMappedMovmentStates();
  }
  // Must run before the state becomes idle: during the camera move StopBeatGame recognises a
  // running game by the state alone, and would otherwise leave HUD and camera as they are.
  StopBeatGame();
  mState = DRIBBLING_IDLE;
  mElapsed = 0;
  ShowIdleEffect(true);
}

void DribblingManager::OnPauseQuit() {
  ClosePauseMenu();
  ShutDown();
}

void DribblingManager::OnPauseReset() {
  ClosePauseMenu();
  // During the camera move the beat game isn't active yet, so a reset then only closes the menu.
  RestartBeatGame();
}

void DribblingManager::DribbleCallback(const Vorn::Zemba::ZembaOutput* output, void* manager) {
  if (output != nullptr && manager != nullptr) static_cast<DribblingManager*>(manager)->DribbleProcess(output);
}

void DribblingManager::DribbleProcess(const Vorn::Zemba::ZembaOutput* output) {
  // Only controller 0 counts. Marking the gesture rather than acting on it keeps all state changes
  // inside Update.
  if (output->channel == 0) mDribbleSeen = true;
}

float DribblingManager::MeterValue(int beatTimer, int interval) {
  // Without an interval there is no beat, and the division below is avoided.
  if (interval <= 0) return 0.0f;
  // Measures the time left until the window opens, as a fraction of the beat; inside the window it
  // is negative and wraps to just under 1.
  float v = static_cast<float>(beatTimer) / static_cast<float>(interval) - kWindow;
  if (v < 0.0f) v += 1.0f;
  // A triangle peaking in mid-beat: v 0.25 gives 0.5, v 0.5 gives 1, and v 0.75 gives 0.57. The
  // upper half is raised by 0.07, so it ends at 0.07 instead of 0.
  return v <= 0.5f ? v / 0.5f : 0.07f + 1.0f - (v - 0.5f) / 0.5f;
}

void DribblingManager::ShowBanner(int lost) {
  WorldHud::Get().WinLose_SetVisible(lost, 1);
  // Remembered so that Update hides the same banner it showed.
  mBanner = lost;
  mBannerMs = kBannerMs;
}

void DribblingManager::Update(int ms) {
  mElapsed += ms;
  // Runs in every state, because a lost game is idle again while its banner is still up. At 16 ms
  // per update the 2000 ms last 125 updates.
  if (mBannerMs > 0) {
    mBannerMs -= ms;
    if (mBannerMs <= 0) WorldHud::Get().WinLose_SetVisible(mBanner, 0);
  }
  switch (mState) {
    case DRIBBLING_IDLE: UpdateIdle(ms); break;
    // The camera move shares the dribbling update: ball and bounce sounds follow the hand, while
    // the beat logic waits for mBeatGameActive.
    case DRIBBLING_CAMERA_IN:
    case DRIBBLING_PLAYING: UpdateDribbling(ms); break;
    case DRIBBLING_THROWING: UpdateThrow(ms); break;
    case DRIBBLING_THROWN: UpdateThrownBall(ms); break;
    default: break;
  }
  // A gesture counts for one update only; one made outside the window is forgotten rather than
  // saved for the next.
  mDribbleSeen = false;
}

void DribblingManager::UpdateIdle(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  mIdleSpeed -= kIdleGravity * dt;
  mBallPosition.y += mIdleSpeed * dt;
  // At the rest height the ball is put back and sent up at 3.5, which against a gravity of 5.5
  // carries it about 1.1 units high.
  if (mBallPosition.y < mRestPosition.y) {
    mBallPosition.y = mRestPosition.y;
    mIdleSpeed = kIdleBounceSpeed;
  }
  hmMatrix4FromTranslation(mBallPosition, mBallMatrix);
}

void DribblingManager::BounceSound(int onHard, int onOther) {
  const PhysicsManager* physics = Physics();
  const float ground = physics != nullptr ? physics->GetGroundHeight(&mBallPosition, kGroundRange) : 0.0f;
  // Rising above 0.25 arms the next sound. Heights of 0.3, 0.2, 0.1, 0.3 and 0.2 play two sounds,
  // one at each 0.2.
  if (mBallPosition.y - ground > kBounceHeight) {
    mBallOnGround = false;
    return;
  }
  if (mBallOnGround) return;
  mBallOnGround = true;
  // The ground is looked up only at the moment of contact; without physics it counts as type 0.
  const int type = physics != nullptr ? physics->GetGroundType(&mBallPosition, kGroundRange) : 0;
  const int sound = type == kHardGround[0] || type == kHardGround[1] ? onHard : onOther;
  Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(sound), Audio::GetAzimuth(mBallPosition), 100);
}

void DribblingManager::UpdateDribbling(int ms) {
  GetBallMatrix();
  mBallPosition = hmVector3(mBallMatrix(3, 0), mBallMatrix(3, 1), mBallMatrix(3, 2));
  BounceSound(kDribbleSoundHard, kDribbleSoundOther);
  if (mBeatGameActive) {
    WorldHud& hud = WorldHud::Get();
    mTimeRemaining -= ms;
    // Exactly 0 still plays on. After ShutDown the HUD is hidden and the state idle, so nothing
    // below may run.
    if (mTimeRemaining < 0) {
      ShowBanner(kBannerLost);
      ShutDown();
      return;
    }
    // The timer counts down, so the window is the last part of the beat. If kWindow were 0.25 and
    // the interval 800, it would open at 200.
    if (static_cast<float>(mBeatTimer) <= kWindow * static_cast<float>(mBeatInterval)) {
      hud.DribblingHud_FlashHud();
      if (mDribbleSeen) {
        // The next beat is counted from the player's dribble, not from a fixed grid.
        mBeatTimer = mBeatInterval;
        ++mStreak;
        hud.Counter_SetValue(mStreak, mDribblesRequired);
        hud.DribblingHud_ShowFeedback(kFeedbackGood);
        if (mStreak >= mDribblesRequired) {
          ShowBanner(kBannerWon);
          Audio::Instance()->PlaySFX(0, AUDIOWIIMOTESFX(kWinSpeakerSound), 0x1000);
          CharacterProfile* profile = CharacterProfile::mInstance;
          ProfileData* data = profile != nullptr ? profile->GetProfile() : nullptr;
          // The marbles are paid once per area: the profile's flag is tested here and set before
          // the event is added.
          if (data != nullptr && mArea >= 0 && mArea < Enums::NUM_AREA_TYPES && data->mDribblingBeaten[mArea] == 0) {
            profile->SetDribblingGameBeat(mArea, true);
            if (gWorld != nullptr) gWorld->AddMarblesEvent(kMarbleEvent, mMarblesWon);
          }
          // The kid goes on dribbling with no clock, and returning here keeps the winning gesture
          // from also throwing the ball.
          StopBeatGame();
          return;
        }
      } else {
        mBeatTimer -= ms;
        // The window closed unused. The streak starts over, so the required dribbles must be
        // consecutive.
        if (mBeatTimer <= 0) {
          mBeatTimer = mBeatInterval;
          hud.DribblingHud_ShowFeedback(kFeedbackMissed);
          mStreak = 0;
          hud.Counter_SetValue(0, mDribblesRequired);
        }
      }
    } else {
      // Outside the window a dribble neither scores nor costs the streak.
      mBeatTimer -= ms;
    }
    hud.Timer_SetValue(mTimeRemaining);
    hud.DribblingHud_SetValue(MeterValue(mBeatTimer, mBeatInterval));
  }
  if (mBeatGameActive || mState == DRIBBLING_CAMERA_IN) {
    const Controller* c = Controller::Get(0);
    // A delay set when the menu closes holds off reopening it.
    if (c != nullptr && c->GetEventState(EVENT_PAUSE_ON).mFired != 0 && !WorldPaused() && mPauseReopenDelay <= 0)
      OpenPauseMenu();
    // Runs down only while the world isn't paused.
    if (!WorldPaused() && mPauseReopenDelay > 0) mPauseReopenDelay -= ms;
  }
  // Reached after a won game: once the wait is over, the next gesture throws the ball.
  if (!mBeatGameActive && mState == DRIBBLING_PLAYING && mElapsed > kThrowWaitMs && mDribbleSeen) CharacterThrowBall();
}

void DribblingManager::CharacterThrowBall() {
  if (Character* kid = Kid()) {
    kid->mActionLockMs = kActionLockMs;
    if (kid->mAnimation != nullptr) kid->mAnimation->SetNextAnimState(Graph::ANIM_DB_THROW, false, -1);
  }
  // From here GetBallMatrix follows the hand marker instead of the hand bone.
  mState = DRIBBLING_THROWING;
  mElapsed = 0;
}

void DribblingManager::UpdateThrow(int) {
  GetBallMatrix();
  mBallPosition = hmVector3(mBallMatrix(3, 0), mBallMatrix(3, 1), mBallMatrix(3, 2));
  // The ball stays in the hand until the throwing animation has reached its release time.
  if (mElapsed > kThrowReleaseMs) ThrowBall();
}

void DribblingManager::ThrowBall() {
  // Frees a body or system left from before, as the members below are overwritten.
  ReleaseBall();
  Character* kid = Kid();
  if (PhysicsManager* physics = Physics()) {
    mPhysicsSystem = physics->LoadPhysics("basketball", nullptr, kThrowFilter, false);
    // A negative number means the system didn't load. The state still moves on, and the ball stays
    // where it is until the time runs out.
    mSystemLoaded = mPhysicsSystem >= 0;
    if (mSystemLoaded) mBody = physics->GenerateRigidBodyFromPhysicsSystem(mPhysicsSystem, 0, 0);
    if (mBody != nullptr) {
      physics->AddPhysicsRigidBodyToWorld(mBody);
      mBodyInWorld = true;
      mBody->SetPos(mBallPosition);
      // Used as it stands when there is no kid to take a direction from.
      hmVector3 dir(0.0f, 0.0f, 1.0f);
      // Flattened to the ground plane and normalised, so the forward speed doesn't depend on a
      // tilted facing; the lift is added separately.
      if (kid != nullptr) hmNormalizeXZ(kid->mState.mFacingDirection, dir);
      mBody->SetLinearVelocity(hmVector3(dir.x * kThrowSpeed, kThrowUp, dir.z * kThrowSpeed));
    }
  }
  // The ball has left the hand, so the kid moves normally again.
  if (kid != nullptr && kid->mMovement != nullptr) kid->mMovement->ResetMappedMovmentStates();
  mBallOnGround = false;
  mState = DRIBBLING_THROWN;
  mElapsed = 0;
}

void DribblingManager::UpdateThrownBall(int) {
  if (mBody != nullptr) {
    // The physics body leads now, and the drawn ball copies it.
    mBallPosition = mBody->GetPos();
    mBallMatrix = mBody->GetMat();
  }
  BounceSound(kThrownSoundHard, kThrownSoundOther);
  // Puts the ball back at its rest position and frees the body.
  if (mElapsed > kThrownMs) ShutDown();
}

void DribblingManager::GetBallMatrix() {
  const Character* kid = Kid();
  // The matrix keeps its last value, so callers read the previous position.
  if (kid == nullptr) return;
  const AnimationState* anim = kid->mAnimation;
  if (mState == DRIBBLING_THROWING) {
    int marker = -1;
    // Stops at the first marker with the hand's number.
    for (int m = 0; anim != nullptr && m < anim->GetMarkerCount() && marker < 0; ++m)
      if (anim->GetMarkerID(m) == kHandMarker) marker = m;
    if (marker >= 0) {
      // Local matrix first, then the kid's world matrix; the translation ends up in row 3, where
      // the callers read it.
      hmMult(anim->GetMarkerMatrix(marker), kid->mWorldMatrix, mBallMatrix);
    } else {
      const hmVector3& p = kid->GetPosition();
      const hmVector3& f = kid->mState.mFacingDirection;
      // Without a marker the hand is estimated: a kid at the origin facing (0, 0, 1) holds the
      // ball at (0, 0.525, 0.275).
      hmMatrix4FromTranslation(hmVector3(p.x + kHandReach * f.x, p.y + kHandHeight, p.z + kHandReach * f.z),
                               mBallMatrix);
    }
    return;
  }
  if (anim != nullptr && anim->GetBoneMatrices() != nullptr) {
    hmMatrix4 bone;
    // The cast is needed because the pointer is const and this call isn't.
    const_cast<AnimationState*>(anim)->GetCurrentBonePos(kHandBone, bone);
    hmMult(bone, kid->mWorldMatrix, mBallMatrix);
  }
}

void DribblingManager::Draw(Ren::SceneContext&) {
  if (!mBallShown) return;
  // Computed once per draw and shared, so ball and shadow get the same matrix.
  MicroGameRenderingMatrix(mBallMatrix, mBallPosition, mRenderMatrix);
  if (mBallModel != nullptr) mBallModel->Draw(mRenderMatrix, false);
  if (mShadow != nullptr) {
    mShadow->SetModelMatrix(mRenderMatrix);
    // No shadow without a ball model to cast it.
    mShadow->mHidden = mBallModel == nullptr;
  }
}

void DribblingManager::OpenPauseMenu() { OpenMicroGamePauseMenu(); }

void DribblingManager::ClosePauseMenu() {
  CloseMicroGamePauseMenu();
  // Starts the delay that UpdateDribbling counts down before the menu may open again.
  mPauseReopenDelay = kPauseReopenMs;
}
