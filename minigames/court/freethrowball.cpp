/*
 * Carries a basketball through its held, passed and thrown phases and keeps its model, shadow and
 * trail together. A static handle holds the loaded physics data, and a ball built before Load has
 * filled that handle gets no rigid body. Grab and Pass take the body out of the physics world, and
 * Pass leaves the motion to Update; Throw puts the body back and lets physics move it. Pass
 * advances only the ball's own position, so Grab has to come between a pass and a throw to bring
 * the body to the hand.
 */
#include "minigames/court/freethrowball.h"

#include <cmath>
#include <initializer_list>

#include "audio/game/Audio.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/trig.h"
#include "world/World.h"
#include "world/WorldManager.h"
#include "world/character.h"

int FreeThrowBall::sPhysicsHandle = -1;
bool FreeThrowBall::sLoaded = false;

namespace {

constexpr int kThrowSounds[2] = {125, 126};
constexpr int kGruntBoy = 7, kGruntGirl = 8;
constexpr int kThrowSpeakerSound = 58;
constexpr int kSoftBounceSound = 129, kLoudBounceSound = 130;
constexpr float kGroundRange = 50.0f;

// Null while there is no current world, so callers test the result before using it.
PhysicsManager* WorldPhysics() {
  const World* world = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  return world != nullptr ? world->mPhysicsManager : nullptr;
}

// The horizontal unit vector perpendicular to the line from `from` to `to`.
hmVector3 Perpendicular(const hmVector3& from, const hmVector3& to) {
  // The line turned a quarter circle: from (0, 0, 0) to (0, 0, 5) gives (5, 0, 0), scaled to (1,
  // 0, 0). Points that share x and z give the zero vector, hence no side shift.
  hmVector3 side(to.z - from.z, 0.0f, from.x - to.x);
  const float length = hmMagnitudeXZ(side);
  if (length > 0.0f) hmScale(side, 1.0f / length, side);
  return side;
}

// The horizontal unit direction from `from` to `to`, (0, 0, 0) when they meet.
hmVector3 HorizontalDirection(const hmVector3& from, const hmVector3& to) {
  hmVector3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = hmMagnitudeXZ(d);
  if (length > 0.0f) hmScale(d, 1.0f / length, d);
  return d;
}

}  // namespace

FreeThrowBallCollisionListener::~FreeThrowBallCollisionListener() {
  if (mLastImpactEffect != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mLastImpactEffect, 0);
}

void FreeThrowBallCollisionListener::ContactConfirmedCallback(const PhysicsUserData*, unsigned int otherLayer,
                                                              const PhysicsContactPoint* point,
                                                              float projectedVelocity) {
  if (otherLayer != kLevelLayer || point == nullptr) return;
  // The sign is dropped, so only the size of the speed counts: up to 1.0 nothing happens, above
  // that the soft sound plays, and above 3.0 the loud one.
  const float s = hmfAbs(projectedVelocity);
  if (s <= FreeThrowBall::kFreeThrowBallImpactVelocityThreshhold) return;
  // One impact effect at a time for each ball: while the last one still exists, a further hard
  // bounce only makes its sound.
  if (gPartFxManager != nullptr && gPartFxManager->GetPartFx(mLastImpactEffect) == nullptr) {
    mLastImpactEffect = gPartFxManager->CreatePartFx("bk_freethrow_hit_impact", point->mPosition);
    if (mLastImpactEffect != GUID_BAD) gPartFxManager->DestroyPartFx(mLastImpactEffect, kImpactEffectMs);
  }
  const int sound = s > kLoudImpactSpeed ? kLoudBounceSound : kSoftBounceSound;
  Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(sound), Audio::GetAzimuth(point->mPosition), 100);
}

FreeThrowBallCourt::FreeThrowBallCourt() {
  // Identity keeps the matrices usable before Initialize has filled them.
  for (hmMatrix4* m : {&mToPlayer, &mTurnToHoop, &mFromPlayer, &mTurnFromHoop}) hmSetIdentity(*m);
}

void FreeThrowBallCourt::Initialize(const hmVector3* playerPosition, const hmVector3* hoop) {
  mHoopPosition = *hoop;
  const hmVector3 dir = HorizontalDirection(*playerPosition, *hoop);
  const float d = FreeThrowBall::kFreeThrowBallCourtFreeThrowLineDistance;
  // Steps back from the hoop towards the player. With the player at z = 0 and the hoop at z = 10,
  // the spot lands at z = 5.3. The hoop's height is only a start for the ground query and stays if
  // there is no physics.
  mFreeThrowSpot = hmVector3(hoop->x - d * dir.x, hoop->y, hoop->z - d * dir.z);
  if (PhysicsManager* physics = WorldPhysics()) mFreeThrowSpot.y = physics->GetGroundHeight(&mFreeThrowSpot, kGroundRange);
  const hmAngle heading(dir);
  const hmVector3& p = *playerPosition;
  // The first two matrices move the player to the origin and take the throw heading out; the last
  // two are their inverses, so going back needs the turn before the translation.
  hmMatrix4FromTranslation(hmVector3(-p.x, -p.y, -p.z), mToPlayer);
  hmMatrix4RotationY(-heading.GetValue(), mTurnToHoop);
  hmMatrix4FromTranslation(p, mFromPlayer);
  hmMatrix4RotationY(heading.GetValue(), mTurnFromHoop);
  mInitialized = true;
}

void FreeThrowBall::Load() {
  // A second Load first releases the old data, otherwise its handle would be overwritten and lost.
  if (sLoaded) Unload();
  if (PhysicsManager* physics = WorldPhysics())
    sPhysicsHandle = physics->LoadPhysics(kFreeThrowBallFileName, nullptr, kFilterInfo, false);
  sLoaded = true;
}

void FreeThrowBall::Unload() {
  if (!sLoaded) return;
  // The handle is tested separately because Load sets sLoaded even when there was no physics
  // manager to load from.
  if (PhysicsManager* physics = WorldPhysics(); physics != nullptr && sPhysicsHandle >= 0)
    physics->UnloadPhysics(sPhysicsHandle, false);
  sPhysicsHandle = -1;
  sLoaded = false;
}

FreeThrowBall::FreeThrowBall(const hmVector3* position, float radius) : mRadius(radius) {
  mStartPosition = mPosition = *position;
  hmMatrix4FromTranslation(mPosition, mBallMatrix);
  PhysicsManager* physics = WorldPhysics();
  if (physics != nullptr && sPhysicsHandle >= 0) {
    mBody = physics->GenerateRigidBodyFromPhysicsSystem(sPhysicsHandle, 0, 0);
    if (mBody != nullptr) {
      // The new body starts inside the world, so physics moves the ball until the first Grab or
      // Pass takes it out.
      physics->AddPhysicsRigidBodyToWorld(mBody);
      mBodyInWorld = true;
      mBody->SetPos(mPosition);
      mBody->SetQualityType(static_cast<PhysicsQualityType>(kBodyQuality));
      // The tag is a member of the ball, so the body must not outlive the ball; the destructor
      // destroys it while the tag still exists.
      mBody->SetUserData(&mTag);
      mListener = new ("Microgame::FreeThrowBallCollisionListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
          FreeThrowBallCollisionListener(mBody, this);
    }
  }
  mBallModel = LoadMicroGameModel("basketball.o", "basketball.gsh", &mBallModelSlot, &mBallTextureSlot);
  mShadowModel = LoadMicroGameModel("basketball_shadow.o", nullptr, &mShadowModelSlot, nullptr);
  mShadow = new ("FreeThrowBallShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      FreeThrowBallShadowRenderEntity(mShadowModel != nullptr ? mShadowModel->mModel : nullptr);
  AddMicroGameShadow(mShadow);
  if (gPartFxManager != nullptr) mTrail = gPartFxManager->CreatePartFx("bk_freethrow_trail", mPosition);
}

FreeThrowBall::~FreeThrowBall() {
  // The listener was built on the body and goes before it; the body in turn leaves the world
  // before it is destroyed.
  delete mListener;
  mListener = nullptr;
  if (mBody != nullptr) {
    PhysicsManager* physics = WorldPhysics();
    if (physics != nullptr) {
      if (mBodyInWorld) physics->RemovePhysicsRigidBodyFromWorld(mBody);
      physics->DestroyPhysicsRigidBody(mBody);
    }
    mBody = nullptr;
  }
  delete mBallModel;
  delete mShadowModel;
  RemoveMicroGameShadow(mShadow);
  delete mShadow;
  DestroyTrail();
}

// Call this before each Throw. Throw does not check mThrowPrepared and would otherwise reuse the
// errors of the previous throw.
void FreeThrowBall::InitializeThrow(float deviation, float aim) {
  mThrowDeviation = deviation;
  mThrowAim = aim;
  mThrowPrepared = true;
}

// Shifts the target sideways by the aim error, stretches or shortens the distance by the power
// error, then solves the parabola that comes down through a point kAimAbove over the shifted
// target.
hmVector3 FreeThrowBall::ThrowVelocity(const hmVector3& from, const hmVector3& target, float deviation, float aim) {
  const float p = hmfClamp(deviation, -1.0f, 1.0f);
  hmVector3 side(0.0f, 0.0f, 0.0f);
  // A real aim error decides the side shift alone. Without one, a power error still pushes the
  // ball 0.1 to 0.1495 to a random side, so a badly powered throw is not perfectly straight.
  if (hmfAbs(aim) > 0.001f) {
    hmScale(Perpendicular(from, target), aim, side);
  } else if (hmfAbs(p) > 0.001f) {
    const uint32_t r = Vorn::Math::Random();
    const float sign = (Vorn::Math::Random() & 1u) != 0 ? -1.0f : 1.0f;
    hmScale(Perpendicular(from, target), sign * (0.1f + 0.0005f * static_cast<float>(r % 100u)), side);
  }
  float fwd = 0.0f;
  // Weak throws fall up to 0.5 short, reached at -0.3; strong ones go up to 1.25 long, reached at
  // 0.25. A deviation of -0.15 gives -0.25, and 0.125 gives 0.625.
  if (p < 0.0f) fwd = -0.5f * (-p < 0.3f ? -p : 0.3f) / 0.3f;
  else if (p > 0.0f) fwd = 1.25f * (p < 0.25f ? p : 0.25f) / 0.25f;

  hmVector3 a;
  hmAdd(target, side, a);
  const float distance = fwd + hmfMax(0.05f, hmDistanceXZ(from, a));
  const float rise = hmfMax(0.05f, a.y + kAimAbove - from.y);
  // Blends the arc's height from 2.0 at a distance of 3 or less to 2.5 at 5 or more.
  const float k = hmfClamp((distance - 3.0f) * 0.5f, 0.0f, 1.0f);
  // An apex below the rise would leave the arc short of its aim point and the
  // root below negative: the arc tops out there at the least.
  const float apex = hmfMax(hmfMax(a.y - from.y, 2.0f + 0.5f * k), rise);
  // Launch speed that just reaches the apex: an apex of 2.5 gives sqrt(2 * 9.8 * 2.5) = 7.
  const float vy = std::sqrt(2.0f * kGravity * apex);
  const float down = vy * vy - 2.0f * kGravity * rise;
  // The plus sign picks the later crossing, where the ball is falling. With vy 7 and rise 1.6,
  // down is 17.64 and t = (7 + 4.2) / 9.8, about 1.14 s, so a distance of 5 needs a speed of
  // 4.375. The test for zero keeps rounding from putting a negative number under the root when
  // apex equals rise.
  const float t = (vy + std::sqrt(down > 0.0f ? down : 0.0f)) / kGravity;
  const float speed = distance / t;
  const hmVector3 d = HorizontalDirection(from, a);
  return hmVector3(d.x * speed, vy, d.z * speed);
}

void FreeThrowBall::Throw(const hmVector3* target) {
  mVelocity = ThrowVelocity(mPosition, *target, mThrowDeviation, mThrowAim);
  mStartPosition = mPosition;
  mLive = true;
  mThrowPrepared = false;
  if (mBody != nullptr) {
    // Grab and Pass leave the body outside the world, so it has to return before it is given the
    // launch velocity.
    if (!mBodyInWorld) {
      if (PhysicsManager* physics = WorldPhysics()) physics->AddPhysicsRigidBodyToWorld(mBody);
      mBodyInWorld = true;
    }
    mBody->SetLinearVelocity(mVelocity);
  }
  KeepTrail();
  mVisible = true;
  mPassing = false;
  Audio* audio = Audio::Instance();
  for (int sound : kThrowSounds) audio->PlaySFX(AUDIOKRENTBESFX(sound), 0, 100);
  const Character* kid = gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr;
  const bool boy = kid == nullptr || kid->mState.mGender == 0;
  audio->PlaySFX(AUDIOKRENTBESFX(boy ? kGruntBoy : kGruntGirl), 0, 100);
  audio->PlaySFX(0, AUDIOWIIMOTESFX(kThrowSpeakerSound), 4096);
}

// Sets the horizontal speed to cover the distance in ms: 4 units in 500 ms gives 8 per second. The
// target's height is not used; with the fixed upward speed the ball is back at its starting height
// after about 0.57 s. Update keeps the pass flying until Grab or Throw ends it.
void FreeThrowBall::Pass(const hmVector3* target, unsigned int ms) {
  const float distance = hmfMax(0.05f, hmDistanceXZ(mPosition, *target));
  const float seconds = static_cast<float>(ms) / 1000.0f;
  const float speed = seconds > 0.0f ? distance / seconds : 0.0f;
  const hmVector3 d = HorizontalDirection(mPosition, *target);
  mVelocity = hmVector3(d.x * speed, kPassUpSpeed, d.z * speed);
  mStartPosition = mPosition;
  mLive = true;
  mThrowPrepared = false;
  if (mBody != nullptr) mBody->SetPos(mPosition);
  TakeOutOfWorld();
  KeepTrail();
  mVisible = true;
  mPassing = true;
}

void FreeThrowBall::Grab(const hmVector3* position) {
  mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
  mPosition = mStartPosition = *position;
  mLive = false;
  mThrowPrepared = false;
  // Moves the body along with the ball, since the next Throw launches the body from wherever it
  // was left.
  if (mBody != nullptr) mBody->SetPos(mPosition);
  TakeOutOfWorld();
  DestroyTrail();
  mPassing = false;
}

void FreeThrowBall::Update(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  if (mPassing) {
    mPosition.x += mVelocity.x * dt;
    mPosition.y += mVelocity.y * dt;
    mPosition.z += mVelocity.z * dt;
    mVelocity.y -= kGravity * dt;
    MicroGameRenderingMatrix(mPosition, mBallMatrix);
  } else if (mBody != nullptr) {
    // Also right for a held ball: its body is out of the world but still stands where Grab put it.
    mPosition = mBody->GetPos();
    mVelocity = mBody->GetLinearVelocity();
    MicroGameRenderingMatrix(mBody->GetMat(), mPosition, mBallMatrix);
  } else {
    MicroGameRenderingMatrix(mPosition, mBallMatrix);
  }
  if (mShadow != nullptr) mShadow->SetModelMatrix(mBallMatrix);
  // The effect is looked up by id on every update because it may have ended by itself.
  if (mTrail != GUID_BAD && gPartFxManager != nullptr)
    if (PartFx* fx = gPartFxManager->GetPartFx(mTrail)) fx->SetPos(mPosition);
}

void FreeThrowBall::Draw() {
  // A new ball stays hidden until its first Throw or Pass; Grab leaves the flag as it is.
  if (mVisible && mBallModel != nullptr) mBallModel->Draw(mBallMatrix, false);
}

void FreeThrowBall::KeepTrail() {
  if (gPartFxManager == nullptr) return;
  // A trail that is still running carries on from a pass into a throw; a new one is made only
  // after DestroyTrail has cleared the id.
  if (mTrail == GUID_BAD) mTrail = gPartFxManager->CreatePartFx("bk_freethrow_trail", mPosition);
  if (PartFx* fx = gPartFxManager->GetPartFx(mTrail)) fx->SetPos(mPosition);
}

void FreeThrowBall::DestroyTrail() {
  if (mTrail != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mTrail, 0);
  mTrail = GUID_BAD;
}

void FreeThrowBall::TakeOutOfWorld() {
  // The flag prevents a second removal, as when Grab follows Pass, and tells Throw whether to add
  // the body again.
  if (mBody == nullptr || !mBodyInWorld) return;
  if (PhysicsManager* physics = WorldPhysics()) physics->RemovePhysicsRigidBodyFromWorld(mBody);
  mBodyInWorld = false;
}
