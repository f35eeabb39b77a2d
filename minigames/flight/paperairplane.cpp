/*
 * Flies one player's paper plane: controller tilt becomes velocity, a physics body carries it out,
 * and the body's position is read back. Update steps a state machine (held, flying, recovering,
 * tumbling, crashed, respawning) through timers, dash, steering and lock-on, in that order.
 * Collisions arrive from the physics listener and pickups through ApplyPowerup, and both change
 * state, timers and velocity between steps. The body keeps the velocity between frames, so a
 * change to mVelocity must be pushed with ApplyVelocity. Initialize comes first, then Grab and
 * Throw; Reset returns the plane to the held state without reloading it.
 */
#include "minigames/flight/paperairplane.h"

#include <cmath>
#include <cstdio>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "input/controller.h"
#include "minigames/flight/paperairplanecamera.h"
#include "minigames/flight/paperairplanecourse.h"
#include "world/character.h"
#include "world/minigamehud.h"
#include "world/worldcameraview.h"

// One row per plane type, in the same order as kPlaneModelNames, because the type indexes both.
// These are base values: LoadProperties copies a row and scales some of its fields.
const MGPAPlaneProperties kPlaneProperties[MGPA_NUM_PLANE_TYPES] = {
    {6.5f, 9.5f, 4.0f, 1.25f, 1.65f, 1.65f, 3}, {6.5f, 10.0f, 4.0f, 2.2f, 2.4f, 2.4f, 3},
    {6.5f, 11.0f, 4.0f, 2.2f, 2.4f, 2.4f, 3},   {7.25f, 12.0f, 5.0f, 2.2f, 2.4f, 2.4f, 3},
    {8.5f, 13.0f, 5.0f, 2.5f, 2.6f, 2.6f, 3},
};
const char* const kPlaneModelNames[MGPA_NUM_PLANE_TYPES] = {"pa_plane", "pa_plane_glider", "pa_plane_stealth",
                                                            "pa_plane_red", "pa_plane_fighter"};
// Three boxes ahead of the plane, read together by index in IsInTargettingRange. The longer the
// box, the narrower it is: 0.9 to the side up to 5.5 ahead, but 0.6 up to 20.
const float kPATargetFarX[3] = {5.5f, 11.5f, 20.0f};
const float kPATargetFarY[3] = {0.9f, 0.75f, 0.6f};
const float kPATargetFarZ[3] = {0.9f, 0.75f, 0.6f};

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
const hmVector3 kPAPlaneStartCameraPositionOffset(0.5f, 0.6f, -0.35f);
const hmVector3 kPAPlaneStartCameraTargetOffset(0.0f, 0.2f, -0.35f);
constexpr float kUpsideDownRoll = 54.0f;
constexpr float kTiltScale = 64.0f;
constexpr float kTiltFrameMs = 33.0f;
// Half-width of the zone around cruise speed in which the plane's speed is left alone.
constexpr float kSpeedBand = 0.05f;
constexpr float kSpeedGain = 0.0055f;  // per ms
constexpr float kSpeedLoss = 0.002f;   // per ms
constexpr float kDashPull = 0.08f;     // per ms
constexpr float kDashSideSpeed = 2.5f;
constexpr float kCeiling = 3.0f;
constexpr int kFlightSound = 54, kDashSound = 55, kTornadoSound = 56, kBoostSound = 61, kWorldHitSound = 60;
constexpr int kPlaneHitSound = 58;
constexpr int kBoostSpeaker = 28, kPickupSpeaker = 32, kClockSpeaker = 33, kLockSpeaker = 36;

// Despite the name, this is a range test on one player index: true for 0 to 3.
bool Multiple(int player) { return player >= 0 && player < 4; }

// Looks the effect up at each use instead of keeping a pointer. The result may be null, so callers
// test it before use.
PartFx* Fx(GUID g) { return g != GUID_BAD && gPartFxManager != nullptr ? gPartFxManager->GetPartFx(g) : nullptr; }

GUID NewFx(const char* name, const hmVector3& at) {
  return gPartFxManager != nullptr ? gPartFxManager->CreatePartFx(name, at) : GUID_BAD;
}

// The handle is cleared even when there is no manager, so a second call on it does nothing.
void DestroyFx(GUID& g, int delayMs) {
  if (g != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(g, delayMs);
  g = GUID_BAD;
}

// Callers here rely on the result lying between 0 and two pi, and treat a value above pi as the
// long way round.
float Wrapped(float a) {
  hmAngle w(a);
  return w.GetValue();
}

// The wrapped difference, as a distance between two angles.
float AngleGap(float a, float b) {
  // Taking the short way makes the order of a and b irrelevant. For 6.2 and 0.1 the difference is
  // 6.1, which becomes 0.183; swapped, it wraps to 0.183 at once.
  const float d = Wrapped(a - b);
  return d > kPi ? kTwoPi - d : d;
}

hmMatrix4 HalfTurn() {
  hmMatrix4 m;
  hmMatrix4RotationY(kPi, m);
  return m;
}

// Read products from left to right: in Times(rotation, Translation(p)) the rotation acts first, so
// row 3 ends up as p. Swapped, the rotation would swing p around the origin.
hmMatrix4 Times(const hmMatrix4& a, const hmMatrix4& b) {
  hmMatrix4 out;
  hmMult(a, b, out);
  return out;
}

hmMatrix4 Translation(const hmVector3& p) {
  hmMatrix4 m;
  hmMatrix4FromTranslation(p, m);
  return m;
}

hmVector3 Plus(const hmVector3& a, float x, float y, float z) { return hmVector3(a.x + x, a.y + y, a.z + z); }

// The course runs toward negative x, so a velocity of -6.5 is a forward speed of 6.5.
float ForwardSpeed(const hmVector3& v) { return -v.x; }

}  // namespace

// Turns off the added, removed and process notifications; hits reach the plane through
// ContactConfirmedCallback.
PaperAirplaneCollisionListener::PaperAirplaneCollisionListener(PhysicsRigidBody* body, PaperAirplane* owner)
    : PhysicsRigidBodyListener(body), mOwner(owner) {
  mAddedEnabled = mRemovedEnabled = mProcessEnabled = false;
}

// Sorts a contact into plane or world. The cast holds because LoadPlane tags a plane's body with
// TYPE_PAPER_AIRPLANE and the plane itself. A contact without user data goes to ProcessHitWorld,
// which therefore has to accept null, and layer 1 counts as level geometry.
void PaperAirplaneCollisionListener::ContactConfirmedCallback(const PhysicsUserData* other, unsigned int layer,
                                                              const PhysicsContactPoint*, float impact) {
  if (mOwner == nullptr) return;
  if (other != nullptr && other->mType == PhysicsUserData::TYPE_PAPER_AIRPLANE && other->mOwner != nullptr)
    mOwner->ProcessHitPlane(impact, mOwner, static_cast<PaperAirplane*>(other->mOwner));
  else
    mOwner->ProcessHitWorld(impact, layer == 1, other);
}

// Draws with the matrix that PaperAirplane::Draw copied in last. The model belongs to the plane,
// which deletes it in ReleasePlane.
void PaperAirplaneShadowRenderEntity::Draw(Ren::SceneContext&) {
  if (mModel != nullptr) mModel->Draw(mMatrix, true);
}

PaperAirplane::PaperAirplane() {
  hmSetIdentity(mBaseRotation);
  hmSetIdentity(mBodyMatrix);
  hmSetIdentity(mRenderMatrix);
}

PaperAirplane::~PaperAirplane() {
  if (mInitialized) Uninitialize();
}

// Starts from the untouched table row each time, so repeated calls do not compound the factors: a
// speed factor of 1.0 with a catch-up of 1.2 gives 1.2 times the base however often this runs.
// Turn, climb and dive rates stay as in the table, so a faster plane steers sideways no harder.
void PaperAirplane::LoadProperties() {
  // Types past the table fly as the paper plane, whose model they load.
  const int row = mType >= 0 && mType < MGPA_NUM_PLANE_TYPES ? mType : 0;
  mProperties = kPlaneProperties[row];
  const float f = mSpeedFactor * mCatchUp;
  mProperties.mCruiseSpeed *= f;
  mProperties.mTopSpeed *= f;
  mProperties.mBoostImpulse *= f;
}

// Builds the model, the shadow and the physics body at mPos, which must be set beforehand. It does
// not free an earlier plane; ChangePlaneType calls ReleasePlane first. If physics is absent or a
// physics step fails it returns early with mBody null, which is why the other methods test mBody.
void PaperAirplane::LoadPlane(MGPAPlaneType type, const hmVector3& velocity) {
  mType = type;
  const char* name = type >= 0 && type < MGPA_NUM_PLANE_TYPES ? kPlaneModelNames[type] : kPlaneModelNames[0];
  char file[48];
  if (AssetManager* assets = AssetManager::sAssetManagerInstance) {
    std::snprintf(file, sizeof file, "%s.gsh", name);
    void* textures = assets->GetLoadedTexture(file, &mTextureSlot);
    std::snprintf(file, sizeof file, "%s.o", name);
    VornGL::Model* model = assets->GetLoadedModel(file, &mModelSlot, 0);
    if (model != nullptr && textures != nullptr) model->SetTextures(static_cast<const char*>(textures));
    std::snprintf(file, sizeof file, "%s_shadow.o", name);
    VornGL::Model* shadow = assets->GetLoadedModel(file, &mShadowSlot, 0);
    const auto pool = static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool);
    if (model != nullptr) {
      mCachedModel = new ("Ren::CachedModel", pool, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
      if (mCachedModel != nullptr) {
        mCachedModel->mModel = model;
        mCachedModel->SetScaleMatrix();
      }
    }
    if (shadow != nullptr) {
      mCachedShadow = new ("Ren::CachedModel", pool, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
      if (mCachedShadow != nullptr) {
        mCachedShadow->mModel = shadow;
        mCachedShadow->SetScaleMatrix();
      }
      // The entity is made even if the cached shadow could not be allocated; its Draw then does
      // nothing.
      mShadowEntity = new ("PaperAirplaneShadowRenderEntity", pool, MemMgr::ALLOC_BOTTOM)
          PaperAirplaneShadowRenderEntity;
      if (mShadowEntity != nullptr) {
        mShadowEntity->mModel = mCachedShadow;
        hmSetIdentity(mShadowEntity->mMatrix);
        if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get(); shadows != nullptr && shadows->GetShadowScene())
          shadows->GetShadowScene()->AddEntity(0, mShadowEntity);
      }
    }
  }
  mBaseRotation = HalfTurn();
  // LoadPhysics and SetMat below both take this matrix, so it has to be current before the body is
  // made.
  mBodyMatrix = Times(mBaseRotation, Translation(mPos));
  PhysicsManager* physics = PaperAirplanesPhysics();
  if (physics == nullptr) return;
  mPhysicsSlot = physics->LoadPhysics(name, &mBodyMatrix, kPlaneLayer, false);
  if (mPhysicsSlot < 0) return;
  mBody = physics->GenerateRigidBodyFromPhysicsSystem(mPhysicsSlot, kPlaneLayer, 0);
  if (mBody == nullptr) return;
  mBody->SetQualityType(PHYSICS_QUALITY_CRITICAL);
  // The tag is how a contact finds its way back to this object in ContactConfirmedCallback.
  const PhysicsUserData tag(PhysicsUserData::TYPE_PAPER_AIRPLANE, this);
  mBody->SetUserData(&tag);
  // The pose is set before the body joins the world, so it enters at the plane's place.
  mBody->SetMat(mBodyMatrix);
  physics->AddPhysicsRigidBodyToWorld(mBody);
  mBody->SetLinearVelocity(velocity);
  // Kept because forces here are written as a factor times the mass, which makes heavy and light
  // planes accelerate alike.
  mMass = mBody->GetMass();
  mListener = new ("Minigame::PaperAirplaneCollisionListener", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool),
                   MemMgr::ALLOC_BOTTOM) PaperAirplaneCollisionListener(mBody, this);
}

// Undoes LoadPlane and leaves pointers null and slots at -1, so calling it twice, or after a
// partial load, finds nothing left to free. Effects are not touched; Uninitialize handles those.
void PaperAirplane::ReleasePlane() {
  delete mCachedModel;
  mCachedModel = nullptr;
  delete mCachedShadow;
  mCachedShadow = nullptr;
  if (mShadowEntity != nullptr) {
    // The scene holds a raw pointer to the entity, so it has to be taken out before the delete.
    if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get(); shadows != nullptr && shadows->GetShadowScene())
      shadows->GetShadowScene()->RemoveEntity(0, mShadowEntity);
    delete mShadowEntity;
    mShadowEntity = nullptr;
  }
  // The listener was built on the body, so it goes while the body still exists.
  delete mListener;
  mListener = nullptr;
  PhysicsManager* physics = PaperAirplanesPhysics();
  if (mBody != nullptr && physics != nullptr) {
    physics->RemovePhysicsRigidBodyFromWorld(mBody);
    physics->DestroyPhysicsRigidBody(mBody);
  }
  mBody = nullptr;
  if (mPhysicsSlot >= 0 && physics != nullptr) physics->UnloadPhysics(mPhysicsSlot, false);
  mPhysicsSlot = -1;
  mTextureSlot = mModelSlot = mShadowSlot = -1;
}

// Sets up a held plane and does nothing if already initialized. The order matters: LoadPlane reads
// mPos and stores the type, and LoadProperties needs that type, mSpeedFactor and mCatchUp before
// mBoostsLeft can be filled from its result.
void PaperAirplane::Initialize(const hmVector3& pos, int player, MGPAPlaneType type, PaperAirplaneCamera* camera,
                               PaperAirplaneCourse* course, bool checkpointMode, float speedFactor) {
  if (mInitialized) return;
  mPos = pos;
  mPlayer = player;
  mCamera = camera;
  mCourse = course;
  mSpeedFactor = speedFactor;
  mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
  LoadPlane(type, mVelocity);
  mHeld = true;
  mHealth = kHealth;
  mWindTrail = NewFx("bk_wind", Plus(pos, -0.2f, -0.05f, 0.0f));
  if (PartFx* fx = Fx(mWindTrail)) fx->EnableEmitters(false);
  mLockOnMarker = NewFx("bk_pa_lockon", pos);
  if (PartFx* fx = Fx(mLockOnMarker)) {
    fx->SetViewport(player);
    // Scale 0 hides the marker; UpdateTargets enlarges it as a lock builds up.
    fx->SetScale(0.0f);
  }
  char name[32];
  // Effect names count from 1, so player 0 gets bk_pa_indicator_1.
  std::snprintf(name, sizeof name, "bk_pa_indicator_%d", player + 1);
  mIndicator = NewFx(name, Plus(pos, 0.0f, 0.4f, -0.05f));
  if (PartFx* fx = Fx(mIndicator)) {
    fx->SetViewport(player);
    fx->SetScale(0.0f);
    fx->EnableEmitters(true);
  }
  WorldCameraView::CalcRenderingModelMatrix(mPos, mRenderMatrix);
  mFlightState = STATE_HELD;
  mPointsMultiplier = 1;
  mCheckpointMode = checkpointMode;
  // Kept in milliseconds: a start time of 30 becomes 30000. Without a course it is 0, and in
  // checkpoint mode the first step after the throw then takes it below zero and crashes the plane.
  mTimeLeft = course != nullptr ? course->GetStartTime() * 1000 : 0;
  mCatchUp = 1.0f;
  LoadProperties();
  mBoostsLeft = mProperties.mBoosts;
  const int planes = PaperAirplanesPlaneCount();
  mAzimuth = Audio::GetMPAzimuth(player, planes);
  mVolume = Audio::GetMPVolumeScale(player, planes);
  mInitialized = true;
}

// Swaps the plane in place, passing the current velocity to the new body and refilling the boosts.
// Asking for the type already flown changes nothing, boosts included.
void PaperAirplane::ChangePlaneType(MGPAPlaneType type) {
  if (type == mType) return;
  ReleasePlane();
  LoadPlane(type, mVelocity);
  LoadProperties();
  mBoostsLeft = mProperties.mBoosts;
}

// Puts the plane back to the held state at pos while keeping its type, body, camera and target
// list. The holder is cleared too, so Throw has no effect until Grab is called again.
void PaperAirplane::Reset(const hmVector3& pos) {
  mCheckpointMessage = false;
  mPos = pos;
  mHolder = nullptr;
  mHand = nullptr;
  mHeld = true;
  mVelocity = mSmoothedTilt = hmVector3(0.0f, 0.0f, 0.0f);
  mRoll = mPitch = mRecoveryStartRoll = mRecoveryStartPitch = 0.0f;
  mRetired = mRespawnRequest = mHitWindow = mInSprinkler = mFinished = mReady = mDashing = false;
  mRecoveryStarted = false;
  mHitCount = mHitWindowTimer = mRecoveryTimer = mRecoveryDuration = mVerticalControlDelay = 0;
  // Starting these at zero also gives a short grace period: hits are ignored until the gap
  // constants have been exceeded in flight.
  mSinceWorldHit = mSincePlaneHit = mCrashTime = 0;
  mPoints = mHits = mBoostsUsed = mPickups = mRaceTime = 0;
  mMultiplierTimer = mCheckpointMessageTimer = mBoostDisplayTimer = mRumblePulseTimer = mRespawnElapsed = 0;
  mFurthestCheckpoint = 0.0f;
  for (int& t : mLockTimers) t = 0;
  mLockIndex = 0;
  mRecoveryDone = mVerticalControl = true;
  mHealth = kHealth;
  mTargetFade = mFade = 1.0f;
  // PlaceBody builds the pose from mBaseRotation and mPos, so both are set before it.
  mBaseRotation = HalfTurn();
  PlaceBody(mVelocity);
  if (PartFx* fx = Fx(mWindTrail)) fx->EnableEmitters(false);
  // ResetLock destroys the marker after a crash or finish, so it may have to be made anew here.
  if (Fx(mLockOnMarker) == nullptr) mLockOnMarker = NewFx("bk_pa_lockon", pos);
  if (PartFx* fx = Fx(mLockOnMarker)) {
    fx->SetViewport(mPlayer);
    fx->SetScale(0.0f);
  }
  if (PartFx* fx = Fx(mIndicator)) {
    fx->SetPos(Plus(pos, 0.0f, 0.4f, -0.05f));
    fx->SetScale(0.0f);
    fx->EnableEmitters(true);
  }
  mFlightState = STATE_HELD;
  mPointsMultiplier = 1;
  mTimeLeft = mCourse != nullptr ? mCourse->GetStartTime() * 1000 : 0;
  mCatchUp = 1.0f;
  LoadProperties();
  mBoostsLeft = mProperties.mBoosts;
  mIndicatorState = INDICATOR_HIDDEN;
  DestroyFx(mReadyEffect, 0);
}

void PaperAirplane::Uninitialize() {
  DestroyFx(mLockOnMarker, 0);
  DestroyFx(mWindTrail, 0);
  DestroyFx(mIndicator, 0);
  DestroyFx(mReadyEffect, 0);
  DestroyFx(mBoostTrail, 0);
  ReleasePlane();
  mInitialized = false;
}

// Teleports the body: the pose comes from mBaseRotation and mPos alone, which drops any roll and
// pitch, and the spin is cleared so that the plane does not go on turning from before.
void PaperAirplane::PlaceBody(const hmVector3& velocity) {
  mBodyMatrix = Times(mBaseRotation, Translation(mPos));
  if (mBody == nullptr) return;
  mBody->SetMat(mBodyMatrix);
  mBody->SetLinearVelocity(velocity);
  mBody->SetAngularVelocity(hmVector3(0.0f, 0.0f, 0.0f));
}

// Without this push a change to mVelocity is lost, because UpdateInput overwrites it with the
// body's velocity on the next step.
void PaperAirplane::ApplyVelocity() {
  if (mBody != nullptr) mBody->SetLinearVelocity(mVelocity);
}

void PaperAirplane::Rumble(int ms, float strength) const {
  if (Controller* c = Controller::Get(mPlayer)) c->StartRumble(ms, strength);
}

void PaperAirplane::ShakeCamera() const {
  if (mCamera != nullptr) mCamera->Shake(400, 0.04f);
}

void PaperAirplane::HudSound(int sfx, int volume) const {
  if (Audio* a = Audio::Instance()) a->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), mAzimuth, volume);
}

void PaperAirplane::GameSound(int sfx) const {
  if (Audio* a = Audio::Instance()) a->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), mAzimuth, mVolume);
}

void PaperAirplane::SpeakerSound(int sfx) const {
  if (Audio* a = Audio::Instance(); a != nullptr && Multiple(mPlayer))
    a->PlaySFX(mPlayer, static_cast<AUDIOWIIMOTESFX>(sfx), 4096);
}

// Schedules the destruction right after creation, so ms is the effect's lifetime and no handle has
// to be kept. A valid GUID from NewFx implies that the manager exists.
void PaperAirplane::OneShotEffect(const char* name, const hmVector3& at, int ms) const {
  GUID g = NewFx(name, at);
  if (g != GUID_BAD) gPartFxManager->DestroyPartFx(g, ms);
}

// Replaces a trail that is still running. The timed destroy goes straight to the manager because
// DestroyFx would clear mBoostTrail, and Update needs that handle to move the trail with the
// plane.
void PaperAirplane::RenewBoostTrail() {
  DestroyFx(mBoostTrail, 0);
  mBoostTrail = NewFx("bk_airplane", mPos);
  if (mBoostTrail != GUID_BAD) gPartFxManager->DestroyPartFx(mBoostTrail, 1500);
}

// Both pointers are kept and read on each held Update, so the character and the hand matrix must
// outlive the hold.
void PaperAirplane::Grab(Character* kid, const hmMatrix4* hand) {
  mHolder = kid;
  mHand = hand;
  mHeld = true;
  mFlightState = STATE_HELD;
  mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
}

// Needs a plane that is held by someone; otherwise it does nothing. The plane leaves at cruise
// speed with no climb or side speed.
void PaperAirplane::Throw() {
  if (!mHeld || mHolder == nullptr) return;
  mFlightState = STATE_FLYING;
  mVelocity = hmVector3(-mProperties.mCruiseSpeed, 0.0f, 0.0f);
  mHeld = false;
  if (PartFx* fx = Fx(mWindTrail)) fx->EnableEmitters(true);
  if (PartFx* fx = Fx(mIndicator)) {
    // Shown in all four viewports and then hidden in the player's own, so it marks the plane for
    // the others.
    for (int v = 0; v < 4; ++v) fx->EnableInViewport(v);
    fx->DisableInViewport(mPlayer);
    fx->EnableEmitters(true);
  }
  if (mCamera != nullptr) mCamera->SetChaseMode(true, 400);
  // While held, Update leaves the carrying pose in mBaseRotation; flight needs the plain half turn
  // again.
  mBaseRotation = HalfTurn();
  PlaceBody(mVelocity);
  if (Audio* a = Audio::Instance()) {
    // Planes share this sound, so a second throw does not start it again.
    if (!a->IsSFXActive(static_cast<AUDIOKRENTBESFX>(kFlightSound)))
      a->StartSFX(static_cast<AUDIOKRENTBESFX>(kFlightSound), mAzimuth, 100);
  }
  GameSound(kBoostSound);
  SpeakerSound(kBoostSpeaker);
  GameSound(7);
}

// UpdateCounters gives control back when a delay above zero runs out. ms must therefore be
// positive, or control would stay off until a respawn or Reset.
void PaperAirplane::SetLossOfVerticalControlDelay(int ms) {
  mVerticalControlDelay = ms;
  mVerticalControl = false;
}

// Accepted once, and just while the prompt is pulsing. Popping or hidden prompts ignore it.
void PaperAirplane::SetToReady() {
  if (mReady || (mIndicatorState != INDICATOR_SHRINK && mIndicatorState != INDICATOR_GROW)) return;
  mReady = true;
  SetGetReadyIndicatorActive(false);
  HudSound(36, 100);
  SpeakerSound(2);
}

// Safe to call on each frame with the same value: a request that matches the present state changes
// nothing, so a running pulse keeps its timer. Switching off goes through the pop, and switching
// on during a pop starts a new pulse.
void PaperAirplane::SetGetReadyIndicatorActive(bool active) {
  if (!active && (mIndicatorState == INDICATOR_SHRINK || mIndicatorState == INDICATOR_GROW)) {
    mIndicatorState = INDICATOR_POP;
    mIndicatorTimer = 0;
  } else if (active && (mIndicatorState == INDICATOR_POP || mIndicatorState == INDICATOR_HIDDEN)) {
    mIndicatorState = INDICATOR_GROW;
    mIndicatorTimer = 0;
  }
}

// Animates the prompt. It swings between scale 0 and 0.2 in 500 ms halves, so 250 ms into growing
// it stands at 0.1; the pop then runs from 0 to 1 in 150 ms, passing 0.5 at 75 ms, and removes the
// effect.
void PaperAirplane::UpdateGetReadyIndicator(int dt) {
  if (mIndicatorState == INDICATOR_HIDDEN) {
    DestroyFx(mReadyEffect, 0);
    return;
  }
  mIndicatorTimer += dt;
  float scale = 0.0f;
  switch (mIndicatorState) {
    case INDICATOR_SHRINK:
      scale = 0.2f * static_cast<float>(500 - mIndicatorTimer) / 500.0f;
      if (mIndicatorTimer >= 500) {
        mIndicatorState = INDICATOR_GROW;
        mIndicatorTimer = 0;
      }
      break;
    case INDICATOR_GROW:
      scale = 0.2f * static_cast<float>(mIndicatorTimer) / 500.0f;
      if (mIndicatorTimer >= 500) {
        mIndicatorState = INDICATOR_SHRINK;
        mIndicatorTimer = 0;
        scale = 0.2f;
      }
      break;
    // This is the pop, since the hidden state has already returned above.
    default:
      scale = static_cast<float>(mIndicatorTimer) / 150.0f;
      if (mIndicatorTimer >= 150) {
        mIndicatorState = INDICATOR_HIDDEN;
        DestroyFx(mReadyEffect, 0);
        return;
      }
      break;
  }
  const hmVector3 at = mHeld ? (mHolder != nullptr ? Plus(mHolder->GetPosition(), 0.0f, 0.3f, 0.0f) : mPos)
                             : Plus(mPos, -0.2f, 0.04f, 0.0f);
  // Made on first need and kept until hidden, so the sounds play once per prompt. A held plane
  // asks for ready; a flying one announces that a dash is possible.
  if (mReadyEffect == GUID_BAD) {
    mReadyEffect = NewFx(mHeld ? "bk_pa_ready" : "bk_pa_locka", at);
    if (!mHeld) HudSound(35, 100);
    SpeakerSound(1);
  }
  if (PartFx* fx = Fx(mReadyEffect)) {
    fx->SetViewport(mPlayer);
    fx->SetPos(at);
    fx->SetScale(scale);
  }
}

// Spends one boost, in the flying state only. Forward is negative x, so the impulse is subtracted,
// and the clamp stops it at top speed.
void PaperAirplane::ProcessBoost() {
  if (mFlightState != STATE_FLYING || mBoostsLeft <= 0) return;
  mVelocity.x = hmfClamp(mVelocity.x - mProperties.mBoostImpulse, -mProperties.mTopSpeed, mProperties.mTopSpeed);
  ApplyVelocity();
  if (mCamera != nullptr) mCamera->SetChaseMode(true, 600);
  RenewBoostTrail();
  --mBoostsLeft;
  GameSound(kBoostSound);
  SpeakerSound(kBoostSpeaker);
  MinigameHud::Get().PaperAirplanes_SetBoost(mPlayer, mBoostsLeft);
  // Shakes off pursuers: the planes in this plane's own target list drop their lock on it.
  for (int i = 0; i < mTargetCount; ++i)
    if (mTargets[i] != nullptr) mTargets[i]->BreakLock(this);
  ++mBoostsUsed;
}

// Beyond kMaxTargets a target is dropped silently. Nulls and duplicates are stored as they come.
void PaperAirplane::AddTarget(PaperAirplane* target) {
  if (mTargetCount < kMaxTargets) mTargets[mTargetCount++] = target;
}

// Up to a distance of 10 there is no help; beyond it 2 percent is added per unit, so 20 gives 1.2,
// and from 35 on it stays at 1.5. The new factor takes effect at the next LoadProperties.
void PaperAirplane::UpdateCatchUpLogic(float d) { mCatchUp = d > 10.0f ? std::fmin(1.0f + 0.02f * (d - 10.0f), 1.5f) : 1.0f; }

void PaperAirplane::ResetLock() {
  if (mTargetCount == 0) return;
  mLockTimers[mLockIndex] = 0;
  DestroyFx(mLockOnMarker, 0);
}

// The early return keeps a repeated call from setting mCrashTime back to zero, which would put off
// retirement.
void PaperAirplane::CrashPlane() {
  if (mFlightState == STATE_CRASHED) return;
  mHealth = 0;
  mFlightState = STATE_CRASHED;
  mCrashTime = 0;
  ResetLock();
}

// Sends the plane into a lasting tumble. UpdateInput leaves that state when mRecoveryDone is true,
// and UpdateCounters returns before the recovery timer once mFinished is set, so the timer cannot
// raise the flag. Passing false just clears the flag.
void PaperAirplane::SetFinished(bool finished) {
  mFinished = finished;
  if (!finished) return;
  if (mBody != nullptr) mBody->SetAngularVelocity(hmVector3(-5.0f, 0.0f, 0.0f));
  mRecoveryDone = false;
  mFlightState = STATE_TUMBLING;
  ResetLock();
}

bool PaperAirplane::IsAbleToGetPowerups() const {
  return mFlightState == STATE_FLYING || mFlightState == STATE_RECOVERING || mFlightState == STATE_CRASHED ||
         mFlightState == STATE_TUMBLING;
}

// Null unless a dash is under way. ProcessHitPlane relies on this to tell a deliberate ram from an
// accident.
PaperAirplane* PaperAirplane::GetTarget() const {
  return mDashing && mLockIndex < mTargetCount ? mTargets[mLockIndex] : nullptr;
}

// Called by another plane, which passes itself. It wipes the lock progress on that plane and ends
// the dash if it was the one being chased.
void PaperAirplane::BreakLock(PaperAirplane* plane) {
  for (int i = 0; i < mTargetCount; ++i)
    if (mTargets[i] == plane) mLockTimers[i] = 0;
  if (mLockIndex < mTargetCount && mTargets[mLockIndex] == plane && mDashing) EndDash();
}

// rel is the target's position minus this plane's, so a target must be at least 1 ahead. At (-10,
// 0.7, 0) the first box is too short, but the second allows 0.75 and matches. At (-10, 0.8, 0)
// none of the boxes does.
bool PaperAirplane::IsInTargettingRange(const hmVector3& rel) {
  if (rel.x > -1.0f) return false;
  for (int k = 0; k < 3; ++k)
    if (rel.x >= -kPATargetFarX[k] && hmfAbs(rel.y) <= kPATargetFarY[k] && hmfAbs(rel.z) <= kPATargetFarZ[k])
      return true;
  return false;
}

// Turns the shorter way round, by the share t of the gap but at most maxStep. From 6.0 to 0.2 the
// wrapped gap is 0.483, so t = 0.5 moves forward to 6.242 and not back through pi.
float PaperAirplane::InterpolateAngle(float from, float to, float t, float maxStep) {
  const float diff = Wrapped(to - from);
  if (diff < kPi) {
    const float step = std::fmin(t * diff, maxStep);
    return Wrapped(from + step);
  }
  const float step = std::fmin(t * (kTwoPi - diff), maxStep);
  return Wrapped(from - step);
}

// Grows evenly from nothing at 3.0 to full strength at 3.5: at 3.25 the share is 0.5 and the force
// -0.01 times the mass. The ramp avoids a sudden knock at the ceiling.
hmVector3 PaperAirplane::CeilingForce(float y, float mass) {
  if (y <= kCeiling) return hmVector3(0.0f, 0.0f, 0.0f);
  const float share = y >= 3.5f ? 1.0f : 1.0f - (3.5f - y) / 0.5f;
  return hmVector3(0.0f, -0.02f * share * mass, 0.0f);
}

// The duration stays fixed while UpdateCounters runs the timer down, so the two together give the
// progress. Clearing mRecoveryStarted makes the next recovering step record its start angles
// afresh.
void PaperAirplane::StartRecovery(int ms) {
  mRecoveryTimer = mRecoveryDuration = ms;
  mRecoveryStarted = false;
}

// Writes roll and pitch into the body's pose. The position comes from the body and not from mPos,
// which may be older than the last physics step; using it could pull the plane back.
void PaperAirplane::Rebuild() {
  hmMatrix4 roll, pitch;
  hmMatrix4RotationX(mRoll.GetValue(), roll);
  hmMatrix4RotationZ(mPitch.GetValue(), pitch);
  const hmVector3 at = mBody != nullptr ? mBody->GetPos() : mPos;
  mBodyMatrix = Times(Times(Times(mBaseRotation, roll), pitch), Translation(at));
  if (mBody != nullptr) mBody->SetMat(mBodyMatrix);
}

// Runs the timers down once per step, before UpdateInput reads the flags they set.
void PaperAirplane::UpdateCounters(int dt) {
  if (mCheckpointMessage) {
    mCheckpointMessageTimer -= dt;
    if (mCheckpointMessageTimer <= 0) {
      mCheckpointMessage = false;
      MinigameHud::Get().PaperAirplanes_Checkpoint(false);
    }
  }
  if (mBoostDisplayTimer > 0) {
    mBoostDisplayTimer -= dt;
    if (mBoostDisplayTimer <= 0) MinigameHud::Get().PaperAirplanes_SetBoost(mPlayer, mBoostsLeft);
  }
  // The two display timers above still run after the finish, so their HUD changes are completed;
  // race timers stop.
  if (mFinished) return;
  mSinceWorldHit += dt;
  mSincePlaneHit += dt;
  if (mFlightState == STATE_CRASHED) {
    mCrashTime += dt;
    if (mCrashTime > kRetireCrashedMs) mRetired = true;
  }
  if (mCheckpointMode) {
    // Rounds up to whole seconds so that a number lasts until its second is used up. Going from
    // 4010 to 3994 ms turns 5 into 4, and that change triggers the sounds once.
    const int before = (mTimeLeft + 999) / 1000;
    mTimeLeft -= dt;
    const int now = mTimeLeft > 0 ? (mTimeLeft + 999) / 1000 : 0;
    if (now != before && mTimeLeft > 0) {
      // Clearing the timer here makes the first rumble come as soon as less than 3000 ms are left.
      if (now == 5 || now == 4) mRumblePulseTimer = 0;
      if (now >= 3 && now <= 5) HudSound(69, 100);
      if (now == 2) HudSound(70, 100);
      if (now == 1) HudSound(71, 100);
      if (now >= 1 && now <= 5) SpeakerSound(kClockSpeaker);
    }
    if (mTimeLeft > 0 && mTimeLeft < 3000) {
      mRumblePulseTimer -= dt;
      if (mRumblePulseTimer <= 0) {
        // Adding 500 keeps the rhythm even: a timer that has run to -4 restarts at 496.
        mRumblePulseTimer += 500;
        Rumble(200, now == 2 ? 0.75f : 1.0f);
      }
    }
  }
  if (mMultiplierTimer > 0) {
    mMultiplierTimer -= dt;
    if (mMultiplierTimer <= 0) mPointsMultiplier = 1;
  }
  if (mRecoveryTimer > 0) {
    mRecoveryTimer -= dt;
    if (mRecoveryTimer <= 0) {
      mRecoveryTimer = 0;
      if (!mRetired) {
        // A plane that has nearly stopped is sent off again at cruise speed with some climb. This
        // must go to the body, since UpdateInput reads the velocity back from there later in the
        // same step.
        if (ForwardSpeed(mVelocity) < 2.5f) {
          mVelocity = hmVector3(-mProperties.mCruiseSpeed, mProperties.mClimbRate, 0.0f);
          ApplyVelocity();
        }
        // This flag lets UpdateInput move a tumbling plane on to recovery.
        mRecoveryDone = true;
      }
    }
  }
  if (mVerticalControlDelay > 0) {
    mVerticalControlDelay -= dt;
    if (mVerticalControlDelay <= 0) {
      mVerticalControlDelay = 0;
      mVerticalControl = true;
    }
  }
  if (mHitWindow) {
    mHitWindowTimer -= dt;
    if (mHitWindowTimer <= 0) {
      // No new hit has renewed the window, so the count toward a respawn starts over and the plane
      // fades back in.
      mHitWindow = false;
      mTargetFade = 1.0f;
      mHitCount = 0;
    }
  }
  // The fade moves by 1.0 per second, so going from 0.3 to full takes 700 ms. The min and max
  // below stop it exactly at the target.
  const float step = 0.001f * static_cast<float>(dt);
  if (mFade < mTargetFade)
    mFade = std::fmin(mFade + step, mTargetFade);
  else if (mFade > mTargetFade)
    mFade = hmfMax(mFade - step, mTargetFade);
}

// Starts a dash once the lock is full and the player asks for it, then pulls the plane toward the
// target on each step. It runs before UpdateInput, which skips its cruise-speed correction during
// a dash.
void PaperAirplane::UpdateDashing(int dt) {
  if (mTargetCount == 0 || mFinished) return;
  PaperAirplane* target = mLockIndex < mTargetCount ? mTargets[mLockIndex] : nullptr;
  if (target == nullptr) return;
  // Comparing for equality works because UpdateTargets caps the timer at exactly kLockMs.
  if (!mDashing && mLockTimers[mLockIndex] == kLockMs) {
    const Controller* c = Controller::Get(mPlayer);
    if (c != nullptr && c->GetEventState(EVENT_PA_DASH).mFired != 0) {
      mDashing = true;
      if (mCamera != nullptr) mCamera->SetChaseMode(true, 1000);
      OneShotEffect("bk_airplane", mPos, 2500);
      SetGetReadyIndicatorActive(false);
      GameSound(kDashSound);
    }
  }
  if (!mDashing) return;
  // A smaller x is further along, so the target has been overtaken.
  if (mPos.x < target->GetPos().x) {
    EndDash();
    return;
  }
  hmVector3 v = mBody != nullptr ? mBody->GetLinearVelocity() : mVelocity;
  hmVector3 to;
  hmSub(target->GetPos(), mPos, to);
  const float l = hmMagnitude(to);
  // Planes at the same spot would divide by zero. Otherwise to / l is a unit direction, and a 16
  // ms step adds 0.08 * 16 = 1.28 of speed along it.
  if (l > 0.0f) {
    const float pull = kDashPull * static_cast<float>(dt) / l;
    v = hmVector3(v.x + to.x * pull, v.y + to.y * pull, v.z + to.z * pull);
  }
  mVelocity = hmVector3(hmfClamp(v.x, -mProperties.mTopSpeed, mProperties.mTopSpeed),
                        hmfClamp(v.y, -kDashSideSpeed, kDashSideSpeed), hmfClamp(v.z, -kDashSideSpeed, kDashSideSpeed));
  ApplyVelocity();
}

// Builds and drops locks. Timers rise by dt while a target is in range and fall by dt while it is
// not, so leaving the range briefly does not lose the whole lock. The timers and the chosen index
// are left alone during a dash, which keeps it on one target.
void PaperAirplane::UpdateTargets(int dt) {
  if (mTargetCount == 0 || mFinished) return;
  if (!mDashing) {
    mLockIndex = 0;
    for (int i = 0; i < mTargetCount; ++i) {
      PaperAirplane* t = mTargets[i];
      if (t == nullptr) continue;
      hmVector3 rel;
      hmSub(t->GetPos(), mPos, rel);
      if (IsInTargettingRange(rel) && !t->IsFinished())
        mLockTimers[i] = mLockTimers[i] + dt > kLockMs ? kLockMs : mLockTimers[i] + dt;
      else
        mLockTimers[i] = mLockTimers[i] - dt < 0 ? 0 : mLockTimers[i] - dt;
      // The longest lock wins, and on a tie the lower index stays.
      if (mLockTimers[i] > 0 && mLockTimers[i] > mLockTimers[mLockIndex]) mLockIndex = i;
    }
  }
  PaperAirplane* target = mTargets[mLockIndex];
  Audio* audio = Audio::Instance();
  if (mLockTimers[mLockIndex] == kLockMs) {
    // This loop plays on the target's controller and so warns the player being chased. The test
    // keeps it from restarting on each frame.
    if (audio != nullptr && target != nullptr && !audio->IsLoopPlaying(target->GetPlayer(), static_cast<AUDIOWIIMOTESFX>(kLockSpeaker)))
      audio->StartSFX(target->GetPlayer(), static_cast<AUDIOWIIMOTESFX>(kLockSpeaker), 4096);
    if (!mDashing) SetGetReadyIndicatorActive(true);
  } else {
    if (audio != nullptr && target != nullptr) audio->StopSFX(target->GetPlayer(), static_cast<AUDIOWIIMOTESFX>(kLockSpeaker));
    SetGetReadyIndicatorActive(false);
  }
  if (PartFx* fx = Fx(mLockOnMarker); fx != nullptr && target != nullptr) {
    fx->SetPos(target->GetPos());
    // The marker shows progress: half the lock time gives scale 0.5.
    fx->SetScale(static_cast<float>(mLockTimers[mLockIndex]) / static_cast<float>(kLockMs));
  }
}

// Takes over the body's velocity, which now includes collisions and forces from the last physics
// step, then handles a waiting respawn, then runs the present state. The respawn comes first
// because it overrides whatever state the hit left behind.
void PaperAirplane::UpdateInput(int dt) {
  if (mBody != nullptr) mVelocity = mBody->GetLinearVelocity();
  if (mRespawnRequest) {
    mRespawnRequest = false;
    mFlightState = STATE_RESPAWNING;
    mHitCount = 0;
    mRecoveryDone = mVerticalControl = true;
    mRecoveryTimer = mRecoveryDuration = mVerticalControlDelay = 0;
    mInSprinkler = false;
    // The glide starts where the plane is now; both ends must be fixed before mPos begins to move.
    mRespawnEnd = mCourse != nullptr ? mCourse->GetNearestRespawnPoint(mPos) : mPos;
    mRespawnStart = mPos;
    mRespawnElapsed = 0;
    mBaseRotation = HalfTurn();
    mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
    PlaceBody(mVelocity);
  }
  // Scales readings to a 33 ms frame: a step of 16.5 ms gives 0.5.
  const float k = static_cast<float>(dt) / kTiltFrameMs;
  switch (mFlightState) {
    case STATE_FLYING: {
      const Controller* c = Controller::Get(mPlayer);
      const hmVector3 acc = c != nullptr ? c->GetCoreAccelerometers() : hmVector3(0.0f, 0.0f, 0.0f);
      hmVector3 a(acc.x * k, acc.y * k, acc.z * k);
      // With a negative z reading, x is replaced by a fixed roll to the same side, so steering
      // does not weaken past the tipping point.
      if (a.z < 0.0f) {
        if (a.x > 0.0f) a.x = kUpsideDownRoll;
        else if (a.x < 0.0f) a.x = -kUpsideDownRoll;
      }
      // A running average: the old value loses the share k and the new reading, already scaled by
      // k, fills it. At 33 ms the old value is replaced entirely; at 16.5 ms the two count half
      // each.
      mSmoothedTilt = hmVector3(mSmoothedTilt.x * (1.0f - k) + a.x, mSmoothedTilt.y * (1.0f - k) + a.y,
                                mSmoothedTilt.z * (1.0f - k) + a.z);
      const float p = -mSmoothedTilt.y / kTiltScale;
      const float r = -mSmoothedTilt.x / kTiltScale;
      // Up and down have separate rates. A smoothed y of -32 gives p = 0.5, which is half the
      // climb rate.
      const float steerY = p > 0.0f ? p * mProperties.mClimbRate : p * mProperties.mDiveRate;
      const float steerZ = r * mProperties.mTurnRate;
      if (mVerticalControl) {
        // Adding to x slows the plane, so climbing costs a little speed and diving gains some.
        mVelocity.x += 0.003f * steerY;
        // A level controller leaves the vertical speed as it is instead of pulling it to zero.
        if (steerY != 0.0f) mVelocity.y = 0.9f * mVelocity.y + 0.1f * steerY;
      }
      mVelocity.z = 0.9f * mVelocity.z + 0.1f * steerZ;
      // Roll and pitch are for show and follow the velocity. Side speed equal to the turn rate
      // banks by a quarter of pi, and climbing at the dive rate or faster pitches by an eighth of
      // pi.
      mRoll = (kPi / 2.0f * mVelocity.z / mProperties.mTurnRate) * 0.5f;
      mPitch = (kPi / 2.0f * -std::fmin(mVelocity.y, mProperties.mDiveRate) / mProperties.mDiveRate) * 0.25f;
      Rebuild();
      if (!mDashing) {
        float forward = ForwardSpeed(mVelocity);
        // Eases back to cruise speed at different rates: in 16 ms a slow plane gains 0.088 while a
        // fast one loses 0.032, so the effect of a boost lingers.
        if (forward < mProperties.mCruiseSpeed - kSpeedBand)
          forward += kSpeedGain * static_cast<float>(dt);
        else if (forward > mProperties.mCruiseSpeed + kSpeedBand)
          forward -= kSpeedLoss * static_cast<float>(dt);
        mVelocity.x = -forward;
      }
      ApplyVelocity();
      // Clears spin left by contacts, which would otherwise turn the pose that Rebuild has just
      // set.
      if (mBody != nullptr) mBody->SetAngularVelocity(hmVector3(0.0f, 0.0f, 0.0f));
      break;
    }
    case STATE_RECOVERING: {
      // Progress from 0 to 1 as UpdateCounters runs the timer down. A zero duration counts as
      // complete.
      float t = mRecoveryDuration > 0
                    ? static_cast<float>(mRecoveryDuration - mRecoveryTimer) / static_cast<float>(mRecoveryDuration)
                    : 1.0f;
      if (t > 1.0f) t = 1.0f;
      if (mBody != nullptr) {
        const hmVector3 spin = mBody->GetAngularVelocity();
        mBody->SetAngularVelocity(hmVector3(spin.x - spin.x * t, spin.y - spin.y * t, spin.z - spin.z * t));
      }
      // A local copy that shapes the target angles alone; the plane's own velocity is not changed
      // in this state.
      hmVector3 v = mVelocity;
      v.z = 0.9f * v.z;
      if (!mRecoveryStarted && mBody != nullptr) {
        const hmMatrix4 m = mBody->GetMat();
        // The added quarter and half turn make level flight read as zero. Under the plain half
        // turn, row 0 is (-1, 0, 0) and gives pi + pi, a full circle, while row 2 is (0, 0, -1)
        // and gives -pi/2 + pi/2. The angles are taken once per recovery, so the blend has a fixed
        // start.
        mRecoveryStartRoll = std::atan2(m(2, 2), m(2, 1)) + kPi / 2.0f;
        mRecoveryStartPitch = std::atan2(m(0, 1), m(0, 0)) + kPi;
      }
      mRecoveryStarted = true;
      const float targetRoll = Wrapped((kPi / 2.0f * v.z / mProperties.mTurnRate) * 0.5f);
      const float targetPitch = Wrapped((kPi / 2.0f * -std::fmin(v.y, mProperties.mDiveRate) / mProperties.mDiveRate) * 0.25f);
      const float pitch = InterpolateAngle(mRecoveryStartPitch.GetValue(), targetPitch, t, kTwoPi);
      const float roll = InterpolateAngle(mRecoveryStartRoll.GetValue(), targetRoll, t, kTwoPi);
      // Close enough counts: within 0.3 of the roll and 0.4 of the pitch, in radians, the player
      // gets the plane back before the time is up.
      if (t >= 1.0f || (AngleGap(roll, targetRoll) < 0.3f && AngleGap(pitch, targetPitch) < 0.4f)) {
        mRecoveryDuration = 0;
        mRecoveryDone = true;
        mFlightState = STATE_FLYING;
      }
      mRoll = roll;
      mPitch = pitch;
      Rebuild();
      break;
    }
    case STATE_CRASHED:
      ApplyVelocity();
      // Adds a downward pull while the plane falls. It stays in this state until a checkpoint
      // revives it or it is retired.
      if (mBody != nullptr) mBody->ApplyForce(static_cast<float>(dt) / 1000.0f, hmVector3(0.0f, -2.0f * mMass, 0.0f));
      break;
    case STATE_TUMBLING:
      // Waits for the timer in UpdateCounters, then spends 400 ms turning upright.
      if (mRecoveryDone) {
        mRecoveryDone = false;
        StartRecovery(400);
        mFlightState = STATE_RECOVERING;
      }
      break;
    case STATE_RESPAWNING: {
      mRespawnElapsed += dt;
      mTargetFade = 0.3f;
      float t = static_cast<float>(mRespawnElapsed) / static_cast<float>(kRespawnMs);
      const bool arrived = t > 1.0f;
      if (arrived) t = 1.0f;
      // Glides mPos in a straight line from start to end. The body stays where the respawn began
      // and is moved in one go on arrival, so Update must not copy its position into mPos
      // meanwhile.
      mPos = hmVector3(mRespawnStart.x + (mRespawnEnd.x - mRespawnStart.x) * t,
                       mRespawnStart.y + (mRespawnEnd.y - mRespawnStart.y) * t,
                       mRespawnStart.z + (mRespawnEnd.z - mRespawnStart.z) * t);
      if (arrived) {
        mFlightState = STATE_FLYING;
        mBaseRotation = HalfTurn();
        mVelocity = hmVector3(-mProperties.mCruiseSpeed, 0.0f, 0.0f);
        PlaceBody(mVelocity);
      }
      break;
    }
    default:
      break;
  }
  if (mBody != nullptr) {
    const float y = mBody->GetPos().y;
    // Applied after the state's own work and in whichever state the plane is, so a tumbling plane
    // is pushed down as well.
    if (y > kCeiling) mBody->ApplyForce(static_cast<float>(dt), CeilingForce(y, mMass));
  }
}

// One step for this plane. A thrown plane runs the flight path and takes its position from the
// body; a held one takes its pose from the holder and forces it onto the body.
void PaperAirplane::Update(int dt) {
  if (PartFx* fx = Fx(mWindTrail)) {
    fx->EnableEmitters(mFlightState == STATE_FLYING);
    fx->SetPos(Plus(mPos, -0.2f, -0.05f, 0.0f));
  }
  if (PartFx* fx = Fx(mIndicator)) fx->SetPos(Plus(mPos, 0.0f, 0.4f, mHeld ? -0.05f : 0.0f));
  if (PartFx* fx = Fx(mBoostTrail)) {
    fx->EnableEmitters(mFlightState == STATE_FLYING);
    fx->SetPos(Plus(mPos, -0.2f, -0.05f, 0.0f));
  }
  // Reloaded on each step because UpdateCatchUpLogic may have changed the factor.
  LoadProperties();
  if (!mHeld) {
    UpdateCounters(dt);
    // Out of time crashes the plane but does not retire it, so gliding through one more checkpoint
    // can still save the run. The clock drops below zero again on later steps and is reset
    // quietly, because the plane is already crashed.
    if (mCheckpointMode && mTimeLeft < 0) {
      mTimeLeft = 0;
      if (mFlightState != STATE_CRASHED) {
        HudSound(72, mVolume);
        SpeakerSound(kClockSpeaker);
        CrashPlane();
      }
    }
    UpdateDashing(dt);
    UpdateInput(dt);
    UpdateTargets(dt);
    // Comes after UpdateInput so that the limit of 1.8 has the last word over the steering's
    // speed. The spray also lifts the plane slightly.
    if (mInSprinkler) {
      if (mBody != nullptr) mVelocity = mBody->GetLinearVelocity();
      if (ForwardSpeed(mVelocity) > 1.8f) mVelocity.x = -1.8f;
      ApplyVelocity();
      if (mBody != nullptr) mBody->ApplyForce(static_cast<float>(dt), hmVector3(0.0f, 0.004f * mMass, 0.0f));
    }
    if (mCheckpointMode && mCourse != nullptr) {
      const hmVector3 cp = mCourse->GetNearestCheckpoint(mPos);
      // Distance along the course is -x, and the furthest value moves on before the side is
      // tested. A checkpoint is therefore judged once: after one at 20, one at 40 counts, and
      // passing it on the wrong side uses it up without reward. Those within 0.1 of the centre
      // line accept either side.
      if (-cp.x > mFurthestCheckpoint) {
        mFurthestCheckpoint = -cp.x;
        if ((mPos.z < 0.0f) == (cp.z < 0.0f) || hmfAbs(cp.z) <= 0.1f) ProcessPassedCheckPoint();
      }
    }
    if (mFlightState != STATE_RESPAWNING && mBody != nullptr) {
      mPos = mBody->GetPos();
      mBodyMatrix = mBody->GetMat();
    }
    if (mCourse != nullptr) mCourse->UpdateWalls(mPlayer, mPos);
    if (!mFinished && mCamera != nullptr) {
      mCamera->SetPlanePos(&mPos);
      mCamera->SetRoll(mRoll);
    }
  } else {
    hmMatrix4 quarter;
    hmMatrix4RotationY(kPi / 2.0f, quarter);
    mBaseRotation = quarter;
    const hmMatrix4 kid = mHolder != nullptr ? mHolder->mWorldMatrix : Translation(mPos);
    if (mHand != nullptr) {
      mBaseRotation = Times(HalfTurn(), mBaseRotation);
      // The hand matrix is relative to the character, so it is applied before the character's own.
      mBodyMatrix = Times(Times(mBaseRotation, *mHand), kid);
    } else {
      mBodyMatrix = Times(Times(Times(HalfTurn(), mBaseRotation), Translation(hmVector3(-0.2f, 0.5f, -0.2f))), kid);
    }
    // Without a holder the matrix was built from mPos plus a fixed offset; reading it back would
    // move the plane by that offset on each step.
    if (mHolder != nullptr) mPos = hmVector3(mBodyMatrix(3, 0), mBodyMatrix(3, 1), mBodyMatrix(3, 2));
    hmMatrix4 curved;
    WorldCameraView::CalcRenderingModelMatrix(mPos, curved);
    mRenderMatrix = mBodyMatrix;
    // The rendering matrix made from mPos supplies the position, so the pose keeps just its
    // rotation.
    mRenderMatrix(3, 0) = mRenderMatrix(3, 1) = mRenderMatrix(3, 2) = 0.0f;
    mRenderMatrix = Times(mRenderMatrix, curved);
    if (mCamera != nullptr) {
      // Current and desired values are set together so that the camera is in place at once and has
      // nothing to ease toward.
      mCamera->mCurrentPositionOffset = mCamera->mDesiredPositionOffset = kPAPlaneStartCameraPositionOffset;
      mCamera->mCurrentTargetOffset = mCamera->mDesiredTargetOffset = kPAPlaneStartCameraTargetOffset;
      const hmVector3 at = mHolder != nullptr ? Plus(mHolder->GetPosition(), 0.0f, 0.4f, 0.0f) : mPos;
      mCamera->SetPlanePos(&at);
    }
    const Controller* c = Controller::Get(mPlayer);
    // While the plane is held, the respawn button means ready.
    if (c != nullptr && c->GetEventState(EVENT_PA_RESPAWN).mFired != 0) SetToReady();
    mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
    if (mBody != nullptr) {
      // Pins the body to the hand with no speed, so that physics cannot carry it off between
      // steps.
      mBody->SetMat(mBodyMatrix);
      mBody->SetLinearVelocity(mVelocity);
      mBody->SetAngularVelocity(mVelocity);
    }
  }
  UpdateGetReadyIndicator(dt);
  if (PaperAirplanesPlaneCount() == 1)
    if (Audio* a = Audio::Instance())
      a->UpdateSFX(static_cast<AUDIOKRENTBESFX>(kFlightSound), static_cast<int>(700.0f * mPos.y / 3.0f), -1, -1);
}

// Revives a crashed plane with full health, unless it is already retired. In checkpoint mode it
// also adds time and shows a message that UpdateCounters takes down after 800 ms.
void PaperAirplane::ProcessPassedCheckPoint() {
  if (mRetired) return;
  if (mFlightState == STATE_CRASHED) {
    mFlightState = STATE_FLYING;
    mHealth = kHealth;
  }
  HudSound(66, 100);
  if (!mCheckpointMode) return;
  mTimeLeft += kCheckpointBonusMs;
  HudSound(68, 100);
  SpeakerSound(kPickupSpeaker);
  MinigameHud::Get().PaperAirplanes_DisplayPoints(mPlayer, 3);
  mCheckpointMessage = true;
  mCheckpointMessageTimer = 800;
  MinigameHud::Get().PaperAirplanes_Checkpoint(true);
}

// Decides what a contact with anything but a plane does. The tests run from the most final state
// to the ordinary one: finished, fallen to the ground, respawning, already stunned, and last a
// fresh hit that starts a recovery.
void PaperAirplane::ProcessHitWorld(float impact, bool levelGeometry, const PhysicsUserData* other) {
  // A body resting on something can report contact after contact; the gap makes them count as one.
  if (mSinceWorldHit < kWorldHitGapMs) return;
  if (mFinished) {
    mFlightState = STATE_CRASHED;
    return;
  }
  // A crashed plane is out once it touches level geometry. Other objects merely bump it.
  if (mFlightState == STATE_CRASHED && levelGeometry) {
    mRetired = true;
    if (hmfAbs(impact) > 0.1f) GameSound(kWorldHitSound);
    return;
  }
  if (mFlightState == STATE_RESPAWNING) return;
  // A plane already stunned gets a rumble, but the hit does not count toward a respawn and does
  // not restart the recovery.
  if (mFlightState == STATE_CRASHED || mFlightState == STATE_RECOVERING) {
    Rumble(130, 0.5f);
    mSinceWorldHit = 0;
    ++mHits;
    return;
  }
  ++mHitCount;
  if (!mHitWindow && mHealth == 0) {
    mRetired = true;
    CrashPlane();
    return;
  }
  // Each counted hit renews the window for 1000 ms, so three hits lead to a respawn when no pause
  // between them reaches that long. The move itself waits for UpdateInput.
  if (mHitWindow && mHitCount >= 3) mRespawnRequest = true;
  mHitWindow = true;
  mHitWindowTimer = 1000;
  mTargetFade = 0.3f;
  mRecoveryDone = false;
  StartRecovery(200);
  if (mFlightState != STATE_CRASHED) mFlightState = STATE_RECOVERING;
  EndDash();
  Rumble(130, 0.5f);
  ShakeCamera();
  OneShotEffect("bk_pa_impact", mPos, 2500);
  // Level geometry has its own sound. For other objects the material chooses, an unlisted material
  // is silent, and a contact without user data keeps 59.
  int sfx = 59;
  if (levelGeometry) {
    sfx = kWorldHitSound;
  } else if (other != nullptr) {
    switch (other->mMaterial) {
      case 5: case 6: case 9: sfx = 59; break;
      case 7: case 8: sfx = 57; break;
      case 10: sfx = 58; break;
      default: sfx = -1; break;
    }
  }
  if (sfx >= 0) GameSound(sfx);
  mSinceWorldHit = 0;
  ++mHits;
}

// Handles this plane's side of a collision. If it is dashing at the other plane when the call
// arrives, it skips the stun and just records the hit; otherwise it loses control for up to 800
// ms.
void PaperAirplane::ProcessHitPlane(float, PaperAirplane* a, PaperAirplane* b) {
  PaperAirplane* other = a == this ? b : a;
  if (mSincePlaneHit < kPlaneHitGapMs || mFlightState == STATE_RESPAWNING || mFinished) return;
  if (other == nullptr || other != GetTarget()) {
    mRecoveryDone = false;
    if (!mHitWindow && mHealth == 0) {
      mRetired = true;
      CrashPlane();
      return;
    }
    if (mFlightState != STATE_CRASHED) mFlightState = STATE_RECOVERING;
    StartRecovery(800);
    EndDash();
    Rumble(130, 0.5f);
    ShakeCamera();
    // Rammed by a dashing plane: the rammer's lock and dash end, and this plane is knocked forward
    // by 2.5.
    if (other != nullptr && other->GetTarget() == this) {
      other->BreakLock(this);
      mVelocity.x -= 2.5f;
      ApplyVelocity();
    }
  }
  OneShotEffect("bk_pa_impact", mPos, 2500);
  mSincePlaneHit = 0;
  ++mHits;
  GameSound(kPlaneHitSound);
}

void PaperAirplane::ApplyPowerup(PAPowerup p, int dt) {
  // The speed pickup adds to mVelocity and pushes it back, so it must start from what the body is
  // doing now.
  if (mBody != nullptr) mVelocity = mBody->GetLinearVelocity();
  switch (p.mType) {
    case Enums::MGPA_POWERUP_TORNADO:
      if (ForwardSpeed(mVelocity) > 0.2f && mBody != nullptr)
        mBody->ApplyForce(static_cast<float>(dt), hmVector3(0.0005f * mMass, -0.002f * mMass, 0.0f));
      // Clearing mRecoveryDone below keeps further calls from restarting the spin while it lasts.
      // The stealth plane does not spin, but it still feels the force and the rumble.
      if (mRecoveryDone && mType != MGPA_PLANE_STEALTH) {
        StartRecovery(800);
        SetLossOfVerticalControlDelay(800);
        if (mBody != nullptr) mBody->SetAngularVelocity(hmVector3(0.0f, 8.0f, 0.0f));
        mRecoveryDone = false;
        mFlightState = STATE_TUMBLING;
        GameSound(kTornadoSound);
      }
      Rumble(300, 0.5f);
      break;
    case Enums::MGPA_POWERUP_POINTS: {
      // Consecutive rings do not raise the multiplier: every ring scores once.
      mPointsMultiplier = 1;
      static const char* const kMultiplierFx[6] = {nullptr, nullptr, "bk_pa_x2", "bk_pa_x3", "bk_pa_x4", "bk_pa_x5"};
      if (mPointsMultiplier == 1) {
        HudSound(62, 100);
        SpeakerSound(29);
      } else {
        HudSound(mPointsMultiplier <= 3 ? 63 : 64, 100);
        SpeakerSound(mPointsMultiplier <= 3 ? 30 : 31);
        OneShotEffect(kMultiplierFx[mPointsMultiplier], Plus(mPos, -0.8f, 0.0f, 0.0f), 2500);
      }
      mMultiplierTimer = 3000;
      mPoints += p.mPoints * mPointsMultiplier;
      if (p.mPoints > 0) MinigameHud::Get().PaperAirplanes_DisplayPoints(mPlayer, p.mPoints);
      ++mPickups;
      break;
    }
    case Enums::MGPA_POWERUP_REPAIR:
      // Repairs up to 5 and does not bring back a plane at 0.
      if (mHealth >= 1 && mHealth <= 4) ++mHealth;
      break;
    case Enums::MGPA_POWERUP_SPEED:
      // Works like a boost with a fixed gain of 4, without spending one, and is still held to top
      // speed.
      mVelocity.x = hmfClamp(mVelocity.x - 4.0f, -mProperties.mTopSpeed, mProperties.mTopSpeed);
      ApplyVelocity();
      if (mCamera != nullptr) mCamera->SetChaseMode(true, 600);
      RenewBoostTrail();
      GameSound(kDashSound);
      SpeakerSound(kPickupSpeaker);
      ++mPickups;
      break;
    case Enums::MGPA_POWERUP_BOOST:
      // At five boosts the pickup adds nothing but is still counted. Otherwise UpdateCounters
      // shows the new number on the HUD after 1000 ms.
      if (mBoostsLeft < 5) {
        ++mBoostsLeft;
        MinigameHud::Get().PaperAirplanes_ShowBoost(mPlayer);
        mBoostDisplayTimer = 1000;
        HudSound(65, 100);
        SpeakerSound(kPickupSpeaker);
      }
      ++mPickups;
      break;
    default:
      break;
  }
}

// The slowing itself happens in Update for as long as the flag is set. Entering ends a dash, which
// would otherwise fight the speed limit.
void PaperAirplane::SetInSprinkler(bool in) {
  mInSprinkler = in;
  if (!in) return;
  EndDash();
  Rumble(130, 0.5f);
}

// A held plane uses the matrix Update made; a flying one gets a new one from the body's rotation
// and mPos. The shadow takes the same matrix even when the plane is not drawn.
void PaperAirplane::Draw(Ren::SceneContext& context) {
  if (!mHeld && mBody != nullptr) {
    hmMatrix4 curved;
    WorldCameraView::CalcRenderingModelMatrix(mPos, curved);
    hmMatrix4 rotation = mBody->GetMat();
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
    mRenderMatrix = Times(rotation, curved);
  }
  if (mShadowEntity != nullptr) mShadowEntity->mMatrix = mRenderMatrix;
  // A see-through plane must be drawn in order of depth with the rest, so it goes into the order
  // table by position. The entry keeps a raw pointer, so the plane has to live until the table is
  // drawn. At a fade of 0 nothing is drawn.
  if (mFade > 0.0f && mFade < 1.0f) {
    Ren::SceneOrderTableEntry entry;
    entry.mCallback = &DrawCallback;
    entry.mpUser1 = this;
    context.AddOrderTableEntry(entry, mPos);
    return;
  }
  if (mFade >= 1.0f) DrawImmediate();
}

void PaperAirplane::DrawCallback(Ren::SceneContext&, Ren::SceneOrderTableEntry& entry) {
  if (entry.mpUser1 != nullptr) static_cast<PaperAirplane*>(entry.mpUser1)->DrawImmediate();
}

void PaperAirplane::DrawImmediate() {
  if (mCachedModel == nullptr) return;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  // A fade of 0.3 gives 76. The scale belongs to the engine and not to this model, so it is set
  // back to 255 afterwards, or later models would be faded too.
  if (engine != nullptr) engine->mAlphaScale = static_cast<int32_t>(255.0f * mFade);
  mCachedModel->Draw(mRenderMatrix, true);
  if (engine != nullptr) engine->mAlphaScale = 255;
}
