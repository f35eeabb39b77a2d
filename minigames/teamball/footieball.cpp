/*
 * Steers a ball along arcs to chosen targets. A touch stores target, ground speed and extra
 * gravity and marks the ball live; Update() then reads the position back from the physics body, or
 * integrates it without one, and recomputes the velocity that still reaches the target. The
 * predictions use the same position, velocity and gravity. The contact listener reports a miss to
 * the game once a live ball is falling or shot. Load() must run before Initialize() for a body to
 * exist, and Initialize() leaves the ball hidden until Show() or Reset().
 */
#include "minigames/teamball/footieball.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "minigames/teamball/mgfootie.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"

namespace {

constexpr int kSoundMegaTrail = 98, kSoundMiss = 88;

void PlayBallSound(int sfx, const hmVector3& at) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), Audio::GetAzimuth(at), 100);
}

// A missing model gives null, which the drawing code accepts. The caller owns the wrapper;
// UnInitialize() deletes both of them.
Ren::CachedModel* Cache(VornGL::Model* model, const char* label) {
  if (model == nullptr) return nullptr;
  auto* cached = new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
  cached->mModel = model;
  cached->SetScaleMatrix();
  return cached;
}

Ren::Scene* CasterScene() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  return shadows != nullptr ? shadows->GetShadowScene() : nullptr;
}

// Takes the id by reference and resets it, so destroying the same effect twice does nothing the
// second time.
void DestroyEffect(GUID& id) {
  if (id != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(id, 0);
  id = GUID_BAD;
}

void MoveEffect(GUID id, const hmVector3& at) {
  if (id == GUID_BAD || gPartFxManager == nullptr) return;
  if (PartFx* fx = gPartFxManager->GetPartFx(id)) fx->SetPos(at);
}

}  // namespace

const hmVector3 FootieBall::kFootieBallDefaultGravity(0.0f, -9.81f, 0.0f);
// Shared by all balls. -1 means no physics shape, and Initialize() then builds no body.
int FootieBall::sPhysicsHandle = -1;
bool FootieBall::sLoaded = false;

// The copy takes the matrix as raw bytes, so hmMatrix4 and MATRIX4 must keep the same size and
// layout.
void FootieBallShadowRenderEntity::Draw(Ren::SceneContext&) {
  if (mModel == nullptr || mHidden) return;
  MATRIX4 world;
  std::memcpy(&world, &mMatrix, sizeof world);
  mModel->Draw(world);
}

FootieBall::FootieBall(MGFootie* game) : mGame(game) {
  hmSetIdentity(mBodyMatrix);
  hmSetIdentity(mRenderMatrix);
}

FootieBall::~FootieBall() { UnInitialize(); }

PhysicsManager* FootieBall::Physics() const {
  PhysicsManager* p = mGame != nullptr ? mGame->mPhysicsManager : nullptr;
  return p != nullptr && p->IsInitialized() ? p : nullptr;
}

// Loading again first releases the earlier handle. sLoaded becomes true even without a physics
// world, so only the handle tells whether a shape is there.
void FootieBall::Load(PhysicsManager* physics) {
  if (sLoaded) Unload(physics);
  if (physics != nullptr && physics->IsInitialized())
    sPhysicsHandle = physics->LoadPhysics(kFootieBallFilename, nullptr, kFilterInfo, false);
  sLoaded = true;
}

void FootieBall::Unload(PhysicsManager* physics) {
  if (sPhysicsHandle >= 0 && physics != nullptr) physics->UnloadPhysics(sPhysicsHandle, false);
  sPhysicsHandle = -1;
  sLoaded = false;
}

// Calling this on an initialized ball tears it down first, so bodies, models and the shadow are
// not duplicated. Missing assets or physics are tolerated: the matching pointers stay null.
void FootieBall::Initialize(const hmMatrix4* field) {
  if (mInitialized) UnInitialize();
  if (AssetManager* am = AssetManager::sAssetManagerInstance) {
    char file[64];
    std::snprintf(file, sizeof file, "%s.gsh", kFootieBallFilename);
    void* texture = am->GetLoadedTexture(file, &mSlots[2]);
    std::snprintf(file, sizeof file, "%s.o", kFootieBallFilename);
    VornGL::Model* m = am->GetLoadedModel(file, &mSlots[0], 0);
    std::snprintf(file, sizeof file, "%s_shadow.o", kFootieBallFilename);
    VornGL::Model* s = am->GetLoadedModel(file, &mSlots[1], 0);
    if (m != nullptr && texture != nullptr) m->SetTextures(static_cast<const char*>(texture));
    mModel = Cache(m, "Minigame::FootieBallModel");
    mShadowModel = Cache(s, "Minigame::FootieBallShadowModel");
  }
  // The shadow entity is made even when its model is missing; its Draw() then returns at once.
  mShadow = new ("Minigame::FootieBallShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      FootieBallShadowRenderEntity(mShadowModel != nullptr ? mShadowModel->mModel : nullptr);
  if (Ren::Scene* scene = CasterScene()) scene->AddEntity(0, mShadow);
  // Without a field matrix the ball keeps its last one, which is the identity, and so the origin,
  // for a new ball. The position sits in row 3 of the matrix.
  if (field != nullptr) mBodyMatrix = *field;
  mPos = hmVector3(mBodyMatrix(3, 0), mBodyMatrix(3, 1), mBodyMatrix(3, 2));
  CalculateRenderMatrix();
  PhysicsManager* physics = Physics();
  if (physics != nullptr && sPhysicsHandle >= 0) {
    mBody = physics->GenerateRigidBodyFromPhysicsSystem(sPhysicsHandle, kFilterInfo, 0);
    if (mBody != nullptr) {
      // Remembers the manager that made the body, so that teardown goes back to the same one.
      mBodyPhysics = physics;
      mBody->SetPos(mPos);
      physics->AddPhysicsRigidBodyToWorld(mBody);
      mBody->SetQualityType(PHYSICS_QUALITY_CRITICAL);
      // The body now points at a member of this ball, so the ball must stay at its address while
      // the body exists; copying is deleted for the class.
      mBody->SetUserData(&mTag);
      mListener = new ("Minigame::FootieBallCollisionListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
          FootieBallCollisionListener(mBody, this);
    }
  }
  // Set directly, not through SetManualControl(), which would add the body to the world a second
  // time if the ball had been held before.
  mHeld = false;
  mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
  mLive = mShot = mOnTheWayDown = mTrailOn = mMega = false;
  mShotTarget = FOOTIE_TARGET_NONE;
  mShotSpeed = FOOTIE_SHOT_NONE;
  mTrail = mRing = mGoal = GUID_BAD;
  mInitialized = true;
  Hide();
}

void FootieBall::UnInitialize() {
  if (!mInitialized) return;
  // The listener goes first, while its body still exists and before the state it reads is taken
  // apart.
  delete mListener;
  mListener = nullptr;
  DisableMegaTrailEffect();
  DisableTimingRingEffect();
  DisableExplosionEffect();
  if (mBody != nullptr && mBodyPhysics != nullptr) {
    // A held ball's body has already left the world in SetManualControl(), so it is only destroyed
    // here.
    if (!mHeld) mBodyPhysics->RemovePhysicsRigidBodyFromWorld(mBody);
    mBodyPhysics->DestroyPhysicsRigidBody(mBody);
  }
  mBody = nullptr;
  mBodyPhysics = nullptr;
  if (mShadow != nullptr) {
    // The scene holds a plain pointer to the shadow, so the entity is taken out before it is
    // deleted. The models follow last because the shadow points at one of them.
    if (Ren::Scene* scene = CasterScene()) scene->RemoveEntity(0, mShadow);
    delete mShadow;
    mShadow = nullptr;
  }
  delete mModel;
  delete mShadowModel;
  mModel = mShadowModel = nullptr;
  mInitialized = false;
}

// Control is released first, which puts a held body back into the world before its motion is
// zeroed. The ball stays where it is; placing it is up to the caller.
void FootieBall::Reset() {
  SetManualControl(false);
  SetVelocity(hmVector3(0.0f, 0.0f, 0.0f));
  if (mBody != nullptr) mBody->SetAngularVelocity(hmVector3(0.0f, 0.0f, 0.0f));
  ClearTargeting();
  Show();
  DisableMegaTrailEffect();
  DisableTimingRingEffect();
  DisableExplosionEffect();
}

// With a world gravity of -9.81, a juggle flies at -7.31, a shot at -4.81 and a quick pass at
// -19.81. The flight's share stays in force until the next StartFlight(); ClearTargeting() does
// not remove it.
float FootieBall::GetEffectiveGravity() const {
  const PhysicsManager* physics = mGame != nullptr ? mGame->mPhysicsManager : nullptr;
  const float world = physics != nullptr && physics->IsInitialized() ? physics->GetGravity().y
                                                                      : kFootieBallDefaultGravity.y;
  return world + mExtraGravity;
}

hmVector3 FootieBall::GetVelocity() const { return mBody != nullptr ? mBody->GetLinearVelocity() : mVelocity; }

void FootieBall::SetVelocity(const hmVector3& v) {
  mVelocity = v;
  if (mBody != nullptr) mBody->SetLinearVelocity(v);
}

// Moves the last position too, so a placed ball does not seem to have travelled from its old spot.
// The rotation is kept.
void FootieBall::SetPos(const hmVector3& p) {
  mPos = mLastPos = p;
  mBodyMatrix(3, 0) = p.x;
  mBodyMatrix(3, 1) = p.y;
  mBodyMatrix(3, 2) = p.z;
  if (mBody != nullptr) mBody->SetPos(p);
}

void FootieBall::Update(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  // Saved now because SetPos() in the branch without a body overwrites mLastPos; it is written
  // back at the end.
  const hmVector3 before = mPos;
  if (!mHeld) {
    if (mBody != nullptr) {
      mBodyMatrix = mBody->GetMat();
      mPos = hmVector3(mBodyMatrix(3, 0), mBodyMatrix(3, 1), mBodyMatrix(3, 2));
    } else {
      // No physics world: the ball moves by its own velocity under the flight's gravity.
      mPos = hmVector3(mPos.x + mVelocity.x * dt, mPos.y + mVelocity.y * dt, mPos.z + mVelocity.z * dt);
      mVelocity.y += GetEffectiveGravity() * dt;
      SetPos(mPos);
    }
    if (mLive) {
      // Solved afresh on each update from where the ball really is, so small errors in a step do
      // not build up over the flight.
      const hmVector3 v = CalculateTargetedVelocity();
      SetVelocity(v);
      // Latched: it stays set until a new flight starts or the targeting is cleared, and it is
      // what lets a contact count as a miss.
      if (v.y < 0.0f) mOnTheWayDown = true;
      // The physics world applies only its own gravity, so the flight's share is added as a force,
      // acceleration times mass.
      if (mBody != nullptr) mBody->ApplyForce(dt, hmVector3(0.0f, mExtraGravity * mBody->GetMass(), 0.0f));
    }
  }
  mLastPos = before;
  MoveEffect(mTrail, mPos);
}

// Ground speed is constant, so the time left is t = d / mSpeed, and the vertical speed solves dy =
// v * t + g * t * t / 2. With 6 units to go at speed 4 and equal heights, t is 1.5; a gravity of
// -7.31 is cut to -7, giving v = 5.25.
hmVector3 FootieBall::CalculateTargetedVelocity() const {
  const hmVector3 current = GetVelocity();
  // Within half a unit (0.25 is the square) the velocity is left alone, as a tiny remaining time
  // would make the division below blow up.
  if (hmDistanceSquared(mPos, mTarget) < 0.25f) return current;
  const hmVector3 flat(mTarget.x - mPos.x, 0.0f, mTarget.z - mPos.z);
  const float d = hmMagnitudeXZ(flat);
  const float t = mSpeed > 0.0f ? d / mSpeed : 0.0f;
  // Also catches a speed of 0 and a target straight above or below, where d is 0 and the divisions
  // by it would fail.
  if (t < 0.001f) return current;
  // Truncation is towards zero, so -9.81 becomes -9. The prediction methods use the uncut value.
  float g = std::trunc(GetEffectiveGravity());
  if (g > 0.0f) g = 0.0f;
  return hmVector3(flat.x / d * mSpeed, (mTarget.y - mPos.y) / t - 0.5f * t * g, flat.z / d * mSpeed);
}

// The spin is random in axis and between 5 and 10 in size; the velocity passed in has no
// influence. An almost zero axis is replaced by straight up, since it could not be normalized.
hmVector3 FootieBall::CalculateAngularVelocity(const hmVector3*) {
  hmVector3 dir(hmfRandRange(-1.0f, 1.0f), hmfRandRange(-1.0f, 1.0f), hmfRandRange(-1.0f, 1.0f));
  const float length = hmfRandRange(5.0f, 10.0f);
  const float m = hmMagnitude(dir);
  if (m < 1e-6f) dir = hmVector3(0.0f, 1.0f, 0.0f);
  hmVector3 out;
  hmNormalize(dir, length, out);
  return out;
}

// Sets no velocity: the caller launches at once, or the next Update() does. Clearing mOnTheWayDown
// keeps the touch itself from counting as a landing. The shot fields are left to the caller.
void FootieBall::StartFlight(const hmVector3& target, float speed, float extraGravity) {
  mTarget = target;
  mSpeed = speed;
  mExtraGravity = extraGravity;
  mLive = true;
  mOnTheWayDown = false;
}

// 6 units in 1500 ms gives a speed of 4. A time of 0 or less gives speed 0, for which
// CalculateTargetedVelocity() keeps the current velocity.
void FootieBall::StartTimedFlight(const hmVector3& target, int ms, float extraGravity) {
  const float d = hmDistanceXZ(mPos, target);
  StartFlight(target, ms > 0 ? 1000.0f * d / static_cast<float>(ms) : 0.0f, extraGravity);
}

void FootieBall::ClearShot() {
  mShot = false;
  mShotTarget = FOOTIE_TARGET_NONE;
  mShotSpeed = FOOTIE_SHOT_NONE;
}

void FootieBall::LaunchAndSpin() {
  const hmVector3 v = CalculateTargetedVelocity();
  SetVelocity(v);
  if (mBody != nullptr) mBody->SetAngularVelocity(CalculateAngularVelocity(&v));
}

// The shot data is cleared because a ball still marked as shot would count any contact as a miss,
// even while rising.
void FootieBall::Juggle(const hmVector3& target, int ms) {
  StartTimedFlight(target, ms, kJuggleExtraGravity);
  ClearShot();
  LaunchAndSpin();
}

void FootieBall::JumpJuggle(const hmVector3& target, int ms) {
  StartTimedFlight(target, ms, kJumpJuggleExtraGravity);
  LaunchAndSpin();
}

void FootieBall::QuickPass(const hmVector3& target, int ms) {
  StartTimedFlight(target, ms, kQuickPassExtraGravity);
  ClearShot();
  // Only the spin now: the next update sets the flight's velocity.
  const hmVector3 v = GetVelocity();
  if (mBody != nullptr) mBody->SetAngularVelocity(CalculateAngularVelocity(&v));
}

// Here the speed is fixed and the time follows from the distance: a strong shot at 14 covers 7
// units in half a second.
void FootieBall::Shoot(const hmVector3& target, FootieShotTarget shotTarget, FootieShotSpeed speed) {
  StartFlight(target, GetShotSpeedMagnitude(speed), kShotExtraGravity);
  mShot = true;
  mShotTarget = shotTarget;
  mShotSpeed = speed;
  LaunchAndSpin();
}

float FootieBall::GetShotSpeedMagnitude(FootieShotSpeed speed) {
  switch (speed) {
    case FOOTIE_SHOT_WEAK: return 7.0f;
    case FOOTIE_SHOT_NORMAL: return 10.0f;
    case FOOTIE_SHOT_STRONG: return 14.0f;
    case FOOTIE_SHOT_MEGA: return 16.0f;
    case FOOTIE_SHOT_BLOCKSHOT: return 7.0f;
    // FOOTIE_SHOT_NONE and unknown values fly like a normal shot, so the speed is never 0.
    default: return 10.0f;
  }
}

// Ends the steering but not the motion: the ball keeps its velocity and falls freely, and its
// contacts no longer count.
void FootieBall::ClearTargeting() {
  mLive = mOnTheWayDown = false;
  ClearShot();
  DisableMegaTrailEffect();
  DisableTimingRingEffect();
}

// From height 1, rising at 5 under a gravity of -8, the height after 500 ms is 1 + 2.5 - 1 = 2.5.
float FootieBall::PredictHeight(int ms) const {
  const float t = static_cast<float>(ms) / 1000.0f;
  return mPos.y + GetVelocity().y * t + 0.5f * GetEffectiveGravity() * t * t;
}

// Picks the later crossing, on the way down. From height 1, rising at 5 under -8, height 2.5 is
// passed at 500 and 750 ms; disc is 1 and the result is (-5 - 1) / -8 = 750 ms. -1 means the
// height is not crossed. Other negative results are crossings already past, so test for below 0,
// not for -1.
int FootieBall::PredictTime(float height) const {
  const float vy = GetVelocity().y;
  const float g = GetEffectiveGravity();
  const float disc = vy * vy - 2.0f * g * (mPos.y - height);
  if (disc <= 0.0f || g == 0.0f) return -1;
  return static_cast<int>(1000.0f * (-vy - std::sqrt(disc)) / g);
}

// Gives the ground point under the top of the arc, at the ball's present height. Rising at 4 under
// -8 takes 0.5 s to the top, so at speed 4 the point lies 2 units ahead. A falling ball gives its
// own position.
hmVector3 FootieBall::GetHitPos() const {
  const float g = GetEffectiveGravity();
  const float top = g != 0.0f ? -GetVelocity().y / g : 0.0f;
  const float t = top > 0.0f ? top : 0.0f;
  hmVector3 dir;
  hmNormalizeXZ(hmVector3(mTarget.x - mPos.x, 0.0f, mTarget.z - mPos.z), dir);
  return hmVector3(mPos.x + dir.x * t * mSpeed, mPos.y, mPos.z + dir.z * t * mSpeed);
}

void FootieBall::SetManualControl(bool held) {
  // Ignoring a repeated request keeps each removal from the world paired with one addition.
  if (held == mHeld) return;
  mHeld = held;
  if (held) {
    SetVelocity(hmVector3(0.0f, 0.0f, 0.0f));
    if (mBody != nullptr) {
      mBody->SetAngularVelocity(hmVector3(0.0f, 0.0f, 0.0f));
      if (mBodyPhysics != nullptr) mBodyPhysics->RemovePhysicsRigidBodyFromWorld(mBody);
    }
  } else if (mBody != nullptr && mBodyPhysics != nullptr) {
    mBody->SetPos(mPos);
    mBodyPhysics->AddPhysicsRigidBodyToWorld(mBody);
  }
}

// Only a held ball can be placed this way; in flight the body's own matrix rules and the call is
// ignored.
void FootieBall::SetManualMat(const hmMatrix4* m) {
  if (!mHeld || m == nullptr) return;
  mBodyMatrix = *m;
  mPos = hmVector3((*m)(3, 0), (*m)(3, 1), (*m)(3, 2));
  if (mBody != nullptr) mBody->SetMat(*m);
}

// The shadow needs its own flag because the shadow scene draws it, not Draw().
void FootieBall::Hide() {
  mHidden = true;
  if (mShadow != nullptr) mShadow->mHidden = true;
}

void FootieBall::Show() {
  mHidden = false;
  if (mShadow != nullptr) mShadow->mHidden = false;
}

// One slot serves all three trails, so the old one is destroyed first. The controller number
// matters only for the mega trail, the only one with a sound. mTrailOn records the request, even
// when no effect could be created.
void FootieBall::EnableMegaTrailEffect(int controller, bool mega, bool shot) {
  DestroyEffect(mTrail);
  mMega = mega;
  char name[48];
  if (mega) {
    std::snprintf(name, sizeof name, "bk_dodgeball_megatrail_%d", controller);
    PlayBallSound(kSoundMegaTrail, mPos);
  } else {
    std::snprintf(name, sizeof name, "%s", shot ? "bk_footie_shot_trail" : "bk_footie_juggle_trail");
  }
  if (gPartFxManager != nullptr) mTrail = gPartFxManager->CreatePartFx(name, mPos);
  mTrailOn = true;
}

void FootieBall::DisableMegaTrailEffect() {
  DestroyEffect(mTrail);
  mTrailOn = false;
  mMega = false;
}

// Creates the ring once; later calls move and rescale it. Update() moves only the trail, so the
// ring follows the ball just as often as this is called.
void FootieBall::EnableTimingRingEffect(float v) {
  if (gPartFxManager == nullptr) return;
  if (mRing == GUID_BAD) mRing = gPartFxManager->CreatePartFx("bk_footie_glow", mPos);
  if (PartFx* fx = gPartFxManager->GetPartFx(mRing)) {
    fx->SetPos(mPos);
    if (fx->mpScaler != nullptr) *fx->mpScaler = v;
  }
}

void FootieBall::DisableTimingRingEffect() { DestroyEffect(mRing); }

void FootieBall::EnableExplosionEffect() {
  DestroyEffect(mGoal);
  if (gPartFxManager == nullptr) return;
  mGoal = gPartFxManager->CreatePartFx("bk_footie_goal", mPos);
  if (PartFx* fx = gPartFxManager->GetPartFx(mGoal)) fx->EnableEmitters(true);
}

void FootieBall::DisableExplosionEffect() { DestroyEffect(mGoal); }

// Rotation and position are split so that the area manager can replace the position part alone.
// Rotation comes first in the product, so the ball turns about its own centre.
void FootieBall::CalculateRenderMatrix() {
  hmMatrix4 rotation = mBodyMatrix;
  rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
  hmMatrix4 at;
  hmMatrix4FromTranslation(mPos, at);
  const AreaManager* areas = mGame != nullptr ? mGame->mAreaManager : nullptr;
  if (areas != nullptr) areas->CalcRenderingModelMatrix(mPos, at);
  hmMult(rotation, at, mRenderMatrix);
  if (mShadow != nullptr) mShadow->mMatrix = mRenderMatrix;
}

void FootieBall::Draw() {
  if (mHidden) return;
  CalculateRenderMatrix();
  if (mModel != nullptr) mModel->Draw(mRenderMatrix, false);
}

bool FootieBallCollisionListener::ContactAddedCallback(const PhysicsUserData*, unsigned int otherLayer,
                                                       const PhysicsContactPoint*, float) {
  // False rejects the contact, so a live ball passes through that layer; once no longer live it
  // collides with it again.
  return !(mBall != nullptr && mBall->IsLive() && otherLayer == FootieBall::kPassLayer);
}

void FootieBallCollisionListener::ContactConfirmedCallback(const PhysicsUserData*, unsigned int,
                                                           const PhysicsContactPoint*, float) {
  // A rising ball that is not a shot may touch things without ending the rally.
  if (mBall == nullptr || !mBall->IsLive() || !(mBall->IsOnTheWayDown() || mBall->IsShot())) return;
  MGFootie* game = mBall->GetMinigame();
  if (game == nullptr) return;
  game->ProcessMiss(mBall);
  PlayBallSound(kSoundMiss, mBall->GetPos());
}
