/*
 * Moves one ball between parked, loose, held and thrown, either by following a physics body or,
 * when there is none, by integrating its own velocity. Update is the hub: it refreshes the
 * position, lets kids touch the ball, judges a miss, then steers a throw or ages a loose ball.
 * Contacts come from the physics listener and from distance tests, and both routes end in the same
 * handlers. Load has to succeed before Initialize for a ball to get a body. When a flight ends
 * badly, ProcessMiss must run before SetInactive, which forgets the thrower and target.
 */
#include "minigames/teamball/dodgeball.h"

#include <cmath>
#include <cstdio>

#include "audio/game/Audio.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/MemMgr.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"
#include "world/character.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kTrailOffMs = 1000;
constexpr int kBallBallEffectMs = 3000;
// Landing speeds compared by OnGroundContact: 4 plays the hard sound, 2 the soft one, and 1 or
// less is silent.
constexpr float kHardBounce = 3.0f;
constexpr float kSoftBounce = 1.0f;
constexpr int kSoundHardBounce = 51, kSoundSoftBounce = 52, kSoundBallBall = 49;

void PlayBallSound(int sfx, const hmVector3& at) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), Audio::GetAzimuth(at), 100);
}

}  // namespace

const hmVector3 Dodgeball::kDodgeballDefaultGravity(0.0f, -9.81f, 0.0f);
bool Dodgeball::sLoaded = false;
int Dodgeball::sPhysicsHandle = -1;

Dodgeball::Dodgeball(MGDodgeball* game) : mGame(game) { hmSetIdentity(mWorld); }

Dodgeball::~Dodgeball() { UnInitialize(); }

// Does nothing once loaded. A negative handle counts as failure and leaves sLoaded false, so a
// later call tries again.
void Dodgeball::Load(PhysicsManager* physics) {
  if (sLoaded || physics == nullptr) return;
  sPhysicsHandle = physics->LoadPhysics(kDodgeballFilename, nullptr, kFilterInfo, false);
  sLoaded = sPhysicsHandle >= 0;
}

void Dodgeball::Unload(PhysicsManager* physics) {
  if (sLoaded && physics != nullptr) physics->UnloadPhysics(sPhysicsHandle, false);
  sLoaded = false;
  sPhysicsHandle = -1;
}

// Elements (3,0) to (3,2) of the matrix hold the position. A null spawn keeps the current matrix,
// and a live ball is torn down first. If no body can be made, mBody stays null and Update takes
// the distance-based path.
void Dodgeball::Initialize(const hmMatrix4* spawn) {
  if (mInitialized) UnInitialize();
  if (spawn != nullptr) mWorld = *spawn;
  mPos = hmVector3(mWorld(3, 0), mWorld(3, 1), mWorld(3, 2));
  mSpawnPos = mPos;
  mLastPos = mPos;
  PhysicsManager* physics = mGame != nullptr ? mGame->GetPhysics() : nullptr;
  if (physics != nullptr && sLoaded) {
    mBody = physics->GenerateRigidBodyFromPhysicsSystem(sPhysicsHandle, kFilterInfo, 0);
    if (mBody != nullptr) {
      mBody->SetPos(mPos);
      physics->AddPhysicsRigidBodyToWorld(mBody);
      mBody->SetQualityType(PHYSICS_QUALITY_BULLET);
      // The tag lets a contact seen from another body lead back to this ball. It is a member of a
      // non-copyable object, so the address holds for the ball's whole life.
      mBody->SetUserData(&mTag);
      // Owned by the ball; UnInitialize deletes it before destroying the body it was built on.
      mListener = new ("Minigame::DodgeballCollisionListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
          DodgeballCollisionListener(mBody, this);
    }
  }
  mMaxInactiveMs = mGame != nullptr ? mGame->GetMaxDodgeballInactiveTime() : kDefaultMaxInactiveMs;
  mTrail = GUID_BAD;
  mInFlight = false;
  mInactiveMs = 0;
  mParked = true;
  mGrabbed = false;
  mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
  mInitialized = true;
}

void Dodgeball::UnInitialize() {
  delete mListener;
  mListener = nullptr;
  if (mBody != nullptr) {
    if (PhysicsManager* physics = mGame != nullptr ? mGame->GetPhysics() : nullptr) {
      // SetGrabbed has already taken a held ball's body out of the world, so it must not be
      // removed twice.
      if (!mGrabbed) physics->RemovePhysicsRigidBodyFromWorld(mBody);
      physics->DestroyPhysicsRigidBody(mBody);
    }
    mBody = nullptr;
  }
  DestroyTrail(0);
  mInitialized = false;
}

// With a body, mVelocity is just the last value set and goes stale as physics moves the ball, so
// the body is asked instead.
hmVector3 Dodgeball::GetVelocity() const { return mBody != nullptr ? mBody->GetLinearVelocity() : mVelocity; }

void Dodgeball::SetVelocity(const hmVector3& v) {
  mVelocity = v;
  if (mBody != nullptr) mBody->SetLinearVelocity(v);
}

// Throw solves its arc with this value, so it has to match the gravity that then moves the ball,
// in either kind of movement.
hmVector3 Dodgeball::GetGravity() const {
  const PhysicsManager* physics = mGame != nullptr ? mGame->GetPhysics() : nullptr;
  return physics != nullptr && physics->IsInitialized() ? physics->GetGravity() : kDodgeballDefaultGravity;
}

// Horizontal speeds in m/s; Throw adds the vertical part itself. Any class without a case gets the
// normal 15.
float Dodgeball::GetThrowSpeedMagnitude(int speed) {
  switch (speed) {
    case DODGEBALL_THROW_POWER: return 19.0f;
    case DODGEBALL_THROW_POWER_UPGRADE: return 20.0f;
    case DODGEBALL_THROW_MEGA: return 22.0f;
    default: return 15.0f;
  }
}

void Dodgeball::DestroyTrail(int delayMs) {
  if (mTrail == GUID_BAD) return;
  if (gPartFxManager != nullptr) {
    if (delayMs > 0)
      gPartFxManager->DisableAndDestroyPartFx(mTrail, delayMs);
    else
      gPartFxManager->DestroyPartFx(mTrail, 0);
  }
  mTrail = GUID_BAD;
}

// Replaces the current trail, so a ball has at most one. The format takes one integer, and names
// over 47 characters are cut to fit.
void Dodgeball::CreateTrail(const char* format, int player) {
  DestroyTrail(0);
  if (gPartFxManager == nullptr) return;
  char name[48];
  std::snprintf(name, sizeof name, format, player);
  mTrail = gPartFxManager->CreatePartFx(name, mPos);
}

// Holding takes the body out of the world and releasing puts it back. The early return keeps those
// calls paired, yet a repeated grab still unparks the ball. Releasing gives no velocity, so Throw
// and Drop set one afterwards.
void Dodgeball::SetGrabbed(bool grab) {
  if (grab) mParked = false;
  if (grab == mGrabbed) return;
  mGrabbed = grab;
  PhysicsManager* physics = mGame != nullptr ? mGame->GetPhysics() : nullptr;
  if (grab) {
    mVelocity = hmVector3(0.0f, 0.0f, 0.0f);
    if (mBody != nullptr) {
      mBody->SetLinearVelocity(mVelocity);
      mBody->SetAngularVelocity(mVelocity);
      if (physics != nullptr) physics->RemovePhysicsRigidBodyFromWorld(mBody);
    }
    DestroyTrail(0);
  } else if (mBody != nullptr && physics != nullptr) {
    // SetGrabPos moves only mPos and the matrix, so the body is brought to the hand before it
    // rejoins the world.
    mBody->SetPos(mPos);
    physics->AddPhysicsRigidBodyToWorld(mBody);
  }
}

void Dodgeball::SetGrabPos(const hmMatrix4* hand) {
  if (!mGrabbed || hand == nullptr) return;
  mWorld = *hand;
  mPos = hmVector3(mWorld(3, 0), mWorld(3, 1), mWorld(3, 2));
  mLastPos = mPos;
}

// Ends a flight without reporting a miss. The trail is given a second to go, instead of vanishing
// at once as on a grab.
void Dodgeball::SetInactive() {
  if (mInFlight) {
    mInFlight = false;
    mThrower = nullptr;
    mTarget = nullptr;
    mSpeed = DODGEBALL_THROW_NORMAL;
    mInactiveMs = 0;
  }
  DestroyTrail(kTrailOffMs);
}

// Aims at where the target stands now; Home corrects for later movement. Without a target the ball
// flies along the thrower's facing, or along +Z if there is no thrower either. The arc starts at
// mPos, so the hand position must be set beforehand.
void Dodgeball::Throw(DodgeballCharacter* thrower, DodgeballCharacter* target, DodgeballThrowSpeed speed) {
  mInFlight = true;
  mThrower = thrower;
  mTarget = target;
  mSpeed = speed;
  mMissed = false;
  mInactiveMs = 0;
  SetGrabbed(false);
  hmVector3 aim;
  if (target != nullptr) {
    aim = target->GetPos();
  } else {
    const float facing = thrower != nullptr ? thrower->GetRot() : 0.0f;
    aim = mPos;
    aim.x += kNoTargetDistance * std::sin(facing);
    aim.z += kNoTargetDistance * std::cos(facing);
  }
  // Without a target, aim.y began as the ball's own height, so the aim point is then 0.5 above the
  // ball.
  aim.y += kAimHeight;
  const float v = GetThrowSpeedMagnitude(speed);
  hmVector3 flat(aim.x - mPos.x, 0.0f, aim.z - mPos.z);
  const float d = hmMagnitudeXZ(flat);
  // Zero when the aim point is straight above or below; the velocity then stays zero and nothing
  // is divided by zero.
  const float t = d > 0.0f ? d / v : 0.0f;
  hmVector3 velocity(0.0f, 0.0f, 0.0f);
  if (t > 0.0f) {
    const float g = GetGravity().y;
    // Solves height = v*t + g*t*t/2 for v. For a target 7.5 m away at 15 m/s, t is 0.5 s; with
    // equal heights and g = -9.81 the ball leaves at about 2.45 m/s upwards.
    velocity.y = (aim.y - mPos.y - 0.5f * g * t * t) / t;
    velocity.x = flat.x / d * v;
    velocity.z = flat.z / d * v;
  }
  SetVelocity(velocity);
  const int player = thrower != nullptr ? thrower->GetPlayerIndex() : -1;
  CreateTrail(speed == DODGEBALL_THROW_MEGA ? "bk_dodgeball_megatrail_%d" : "bk_dodgeball_trail_%d", player);
}

// Without a given velocity the ball pops up at 2 m/s and, if there is a kid, also moves 2 m/s
// along its facing. The release comes first so that the velocity is set on a body back in the
// world.
void Dodgeball::Drop(DodgeballCharacter* kid, const hmVector3* velocity) {
  SetGrabbed(false);
  hmVector3 v(0.0f, 2.0f, 0.0f);
  if (velocity != nullptr) {
    v = *velocity;
  } else if (kid != nullptr) {
    v.x = 2.0f * std::sin(kid->GetRot());
    v.z = 2.0f * std::cos(kid->GetRot());
  }
  SetVelocity(v);
  mInFlight = false;
  DestroyTrail(0);
}

// Stops all motion as well. mLastPos jumps along with mPos, or the next path test would sweep the
// whole distance and touch kids in between.
void Dodgeball::TeleportBall(const hmVector3* position) {
  if (position == nullptr) return;
  mPos = *position;
  mLastPos = mPos;
  mWorld(3, 0) = mPos.x;
  mWorld(3, 1) = mPos.y;
  mWorld(3, 2) = mPos.z;
  if (mBody != nullptr) {
    mBody->SetPos(mPos);
    mBody->SetAngularVelocity(hmVector3(0.0f, 0.0f, 0.0f));
  }
  SetVelocity(hmVector3(0.0f, 0.0f, 0.0f));
}

// The flag is set before the kids are told, so a call back into the ball cannot report the miss
// again. Throw and ResetRound clear it.
void Dodgeball::ProcessMiss() {
  if (mMissed) return;
  mMissed = true;
  if (mTarget != nullptr) mTarget->ProcessBallMiss(this);
  if (mThrower != nullptr) mThrower->ReportMiss();
}

// Divides horizontal distance by horizontal speed, whatever the direction: 6 m at 15 m/s gives
// about 400 ms. The fixed value stands in when there is no target or no horizontal motion.
int Dodgeball::GetTargetImpactTime() const {
  if (mTarget == nullptr) return kNoTargetImpactMs;
  const hmVector3 v = GetVelocity();
  const float speed = hmMagnitudeXZ(v);
  if (speed <= 0.0f) return kNoTargetImpactMs;
  const float d = hmDistanceXZ(mPos, mTarget->GetPos());
  return static_cast<int>(d / speed * 1000.0f);
}

void Dodgeball::TriggerMegaTrailEffect(DodgeballCharacter* kid) {
  CreateTrail("bk_dodgeball_megatrail_%d", kid != nullptr ? kid->GetPlayerIndex() : -1);
}

void Dodgeball::CheckIfInsideCharacter() {
  if (mInFlight || mGrabbed || mGame == nullptr) return;
  for (int team = 0; team < MGDodgeball::kNumTeams; ++team)
    for (int i = 0; i < mGame->GetTeamSize(team); ++i) {
      DodgeballCharacter* kid = mGame->GetDodgeballCharacter(team, i);
      if (kid == nullptr || kid->HasBall() || kid->GetCharacter() == nullptr) continue;
      if (hmDistanceXZ(mPos, kid->GetPos()) > kPickUpDistance) continue;
      kid->ProcessBallCollision(this);
      // The kid may have taken the ball; going on would offer it to a second one.
      if (mGrabbed) return;
    }
}

// Turns the horizontal velocity towards the target and keeps its speed and the vertical part, so
// the arc's height is untouched. The caller must make sure that mTarget is set. A heading of 0
// points along +Z, as in Throw.
void Dodgeball::Home(int ms) {
  hmVector3 v = GetVelocity();
  const float speed = hmMagnitudeXZ(v);
  if (speed <= 0.0f) return;
  const hmVector3 to = mTarget->GetPos();
  const float heading = std::atan2(v.x, v.z);
  const float wanted = std::atan2(to.x - mPos.x, to.z - mPos.z);
  // The loops below wrap the difference so the ball turns the short way: heading 3.0 and wanted
  // -3.0 give -6.0, which becomes about 0.28.
  float diff = wanted - heading;
  while (diff > kPi) diff -= 2.0f * kPi;
  while (diff < -kPi) diff += 2.0f * kPi;
  // A 16 ms update allows 0.04 radians; from 30 ms on the cap of 0.075 applies, so a long frame
  // cannot swing the ball further.
  float step = kHomingRatePerMs * static_cast<float>(ms);
  if (step > kHomingMaxStep) step = kHomingMaxStep;
  const float turn = hmfClamp(diff, -step, step);
  const float h = heading + turn;
  v.x = speed * std::sin(h);
  v.z = speed * std::cos(h);
  SetVelocity(v);
}

void Dodgeball::UpdateLoose(int ms) {
  const DodgeballCourt* court = mGame != nullptr ? mGame->GetCourt() : nullptr;
  if (court == nullptr) return;
  // Vertical speed counts too, so a ball bouncing on the spot is not idle.
  const bool rolling = hmMagnitude(GetVelocity()) >= kRollingSpeed;
  if (court->IsPointInBounds(&mPos) && rolling)
    mInactiveMs = 0;
  else
    mInactiveMs += ms;
  // Under a bias a ball on the wrong half is moved at once, without an idle wait, and fades in.
  // The idle return to the spawn point below is off for as long as the bias lasts.
  if (court->GetBallPositioningBias()) {
    const bool side = court->GetBallPositioningBiasSide();
    if (court->BallIsOnUpperCourtHalf(&mPos) != side) {
      const hmVector3 at = mGame->GetRandomBallPos(side);
      TeleportBall(&at);
      mInactiveMs = 0;
      mFadeStart = 0.0f;
      mFadeEnd = 1.0f;
      mFadeMs = 0;
      mFadeLength = kFadeInMs;
    }
  } else if (mInactiveMs > mMaxInactiveMs && hmDistanceSquaredXZ(mPos, mSpawnPos) > kSpawnToleranceSq) {
    // A ball within about 0.45 m of its spawn (the root of 0.2) is left where it lies. Parking
    // then holds the moved ball in place.
    TeleportBall(&mSpawnPos);
    mParked = true;
    mInactiveMs = 0;
  }
}

// Linear blend: 350 ms into a 700 ms fade from 0 to 1 gives 0.5. A length of zero means no fade
// and returns the end value.
float Dodgeball::GetAlpha() const {
  if (mFadeLength <= 0) return mFadeEnd;
  const float t = static_cast<float>(mFadeMs) / static_cast<float>(mFadeLength);
  return mFadeStart + (mFadeEnd - mFadeStart) * t;
}

void Dodgeball::Update(int ms) {
  if (!mInitialized) return;
  // A parked ball is put back on its spawn point at each update, which cancels any drift, and then
  // takes part in kid touches alone.
  if (mParked) {
    TeleportBall(&mSpawnPos);
    mLastPos = mPos;
    TouchKids();
    return;
  }
  CheckIfInsideCharacter();
  if (mGrabbed) {
    if (mBody != nullptr) mBody->SetPos(mPos);
  } else if (mBody != nullptr) {
    // Save the old position before the body's matrix replaces it: the two points form the path
    // that TouchKids sweeps.
    mLastPos = mPos;
    mWorld = mBody->GetMat();
    mPos = hmVector3(mWorld(3, 0), mWorld(3, 1), mWorld(3, 2));
    TouchKids();
  } else {
    MoveWithoutPhysics(ms);
  }
  const DodgeballCourt* court = mGame != nullptr ? mGame->GetCourt() : nullptr;
  // Judged after the move, at the position just reached. ProcessMiss itself does not end the
  // flight, but mMissed switches homing off below.
  if (!mMissed && mTarget != nullptr && court != nullptr && court->HasDodgeballMissedTarget(this, mTarget))
    ProcessMiss();
  // Homing lets go of a dodging target; otherwise the ball would follow the sidestep.
  if (mInFlight && mTarget != nullptr && !mMissed && !mTarget->IsOut() && !mTarget->IsDodging()) Home(ms);
  if (!mInFlight && !mGrabbed) UpdateLoose(ms);
  if (mTrail != GUID_BAD && gPartFxManager != nullptr)
    if (PartFx* fx = gPartFxManager->GetPartFx(mTrail)) fx->SetPos(mPos);
  if (mFadeMs < mFadeLength) {
    mFadeMs += ms;
    if (mFadeMs > mFadeLength) mFadeMs = mFadeLength;
  }
}

void Dodgeball::MoveWithoutPhysics(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  mLastPos = mPos;
  const DodgeballCourt* court = mGame != nullptr ? mGame->GetCourt() : nullptr;
  const float ground = (court != nullptr ? court->ToWorld(hmVector3(0.0f, 0.0f, 0.0f)).y : 0.0f) + kRadius;
  // Without this test gravity would push a lying ball into the floor at every update and report a
  // new ground contact each time.
  const bool resting = mPos.y <= ground + 1e-4f && hmfAbs(mVelocity.y) < 1e-4f;
  if (!resting) mVelocity.y += GetGravity().y * dt;
  mPos.x += mVelocity.x * dt;
  mPos.y += mVelocity.y * dt;
  mPos.z += mVelocity.z * dt;
  if (mPos.y < ground) {
    mPos.y = ground;
    if (mVelocity.y < 0.0f) {
      const float speed = mVelocity.y;
      // Half the speed comes back: landing at 4 m/s rebounds at 2. Once the rebound is under 0.5
      // it is cut to zero, so the ball can come to rest and roll.
      mVelocity.y = -kBounce * speed;
      if (mVelocity.y < kSettleSpeed) mVelocity.y = 0.0f;
      OnGroundContact(speed);
    }
  }
  if (resting) {
    // Rolling slows the ball evenly to a stop.
    const float v = hmMagnitudeXZ(mVelocity);
    // At 2 m/s a 16 ms update leaves 1.984, so both components are scaled by 0.992 and the
    // direction holds. The factor is 0 when the ball would otherwise roll backwards.
    const float slowed = v - kRollingDeceleration * dt;
    const float k = v > 0.0f && slowed > 0.0f ? slowed / v : 0.0f;
    mVelocity.x *= k;
    mVelocity.z *= k;
  }
  if (court != nullptr) {
    hmVector3 c = court->ToCourt(mPos);
    // Converts the point one second ahead; subtracting the ball's own court position leaves the
    // velocity in court axes.
    hmVector3 v = court->ToCourt(hmVector3(mPos.x + mVelocity.x, mPos.y, mPos.z + mVelocity.z));
    hmSub(v, c, v);
    bool bounced = false;
    const float limitX = DodgeballCourt::kHalfLength - kRadius, limitZ = DodgeballCourt::kHalfWidth - kRadius;
    // The product is positive when the ball moves outwards. One already heading back is not
    // reflected again, which would hold it at the wall.
    if (hmfAbs(c.x) > limitX && c.x * v.x > 0.0f) {
      v.x = -v.x;
      c.x = c.x > 0.0f ? limitX : -limitX;
      bounced = true;
    }
    if (hmfAbs(c.z) > limitZ && c.z * v.z > 0.0f) {
      v.z = -v.z;
      c.z = c.z > 0.0f ? limitZ : -limitZ;
      bounced = true;
    }
    if (bounced) {
      mPos = court->ToWorld(c);
      // ToWorld converts points, so the converted velocity includes the court's origin, which has
      // to be subtracted again.
      const hmVector3 o = court->ToWorld(hmVector3(0.0f, 0.0f, 0.0f));
      const hmVector3 w = court->ToWorld(v);
      mVelocity.x = w.x - o.x;
      mVelocity.z = w.z - o.z;
      // A wall ends a flight like the ground does; speed 0 keeps it silent.
      OnGroundContact(0.0f);
    }
  }
  mWorld(3, 0) = mPos.x;
  mWorld(3, 1) = mPos.y;
  mWorld(3, 2) = mPos.z;
  if (mGame == nullptr) return;
  for (int i = 0; i < mGame->GetNumBalls(); ++i) {
    Dodgeball* other = mGame->GetBall(i);
    if (other == nullptr || other == this || other->mGrabbed || mGrabbed) continue;
    if (hmDistanceSquared(mPos, other->mPos) < 4.0f * kRadius * kRadius) OnBallContact(other);
  }
  TouchKids();
}

// Projects p onto the horizontal path from mLastPos to mPos and clamps to its ends. On a path from
// x = 0 to x = 4, a kid at x = 1 gives t = 0.25. With no horizontal movement t is 1, the current
// position.
hmVector3 Dodgeball::NearestOnPath(const hmVector3& p) const {
  hmVector3 d;
  hmSub(mPos, mLastPos, d);
  const float len = d.x * d.x + d.z * d.z;
  float t = len > 0.0f ? ((p.x - mLastPos.x) * d.x + (p.z - mLastPos.z) * d.z) / len : 1.0f;
  t = hmfClamp(t, 0.0f, 1.0f);
  return hmVector3(mLastPos.x + d.x * t, mLastPos.y + d.y * t, mLastPos.z + d.z * t);
}

// The physics world leaves kids to find their own contacts, and a kid's body
// reports only a ball it walks into; so the ball looks for the kids it
// reaches itself, with or without a physics world.
void Dodgeball::TouchKids() {
  if (mGame == nullptr || mGrabbed) return;
  for (int team = 0; team < MGDodgeball::kNumTeams; ++team)
    for (int i = 0; i < mGame->GetTeamSize(team); ++i) {
      DodgeballCharacter* kid = mGame->GetDodgeballCharacter(team, i);
      if (kid == nullptr || kid->GetCharacter() == nullptr || !kid->IsOnCourt()) continue;
      const hmVector3 k = kid->GetPos();
      const float reach = kid->GetPersonalSpace() + kRadius;
      // The kid's body is a capsule of its personal space, at least as tall as it is wide.
      const float body = hmfMax(kid->GetCharacter()->mState.mHeight, 2.0f * kid->GetPersonalSpace());
      const float height = body + kRadius;
      // The nearest point to the kid on this update's path, so a fast ball cannot step over it.
      const hmVector3 at = NearestOnPath(k);
      if (hmDistanceSquaredXZ(at, k) > reach * reach || at.y < k.y || at.y > k.y + height) continue;
      // The listener asks the same question in ContactAddedCallback, so both routes agree on which
      // kids a throw passes through.
      if (mInFlight && kid->LetsBallThrough(this)) continue;
      // Remembered because ProcessBallCollision may end the flight; comparing afterwards shows
      // whether this kid stopped the throw.
      const bool flying = mInFlight;
      kid->ProcessBallCollision(this);
      if (mGrabbed) return;
      if (flying && !mInFlight) {
        // The kid stops the ball: it drops at its feet.
        hmVector3 v = GetVelocity();
        v.x *= -0.1f;
        v.z *= -0.1f;
        SetVelocity(v);
      }
    }
}

// Reports no miss. The release comes before the teleport, because SetGrabbed puts the body back at
// the old mPos and the spawn point must win.
void Dodgeball::ResetRound() {
  SetInactive();
  SetGrabbed(false);
  TeleportBall(&mSpawnPos);
  mParked = true;
  mMissed = false;
  mFadeStart = mFadeEnd = 1.0f;
  mFadeMs = mFadeLength = 0;
  DestroyTrail(0);
}

// A touch unparks both balls, so a lying ball can be knocked away. Two throws meeting in the air
// both end as misses; a throw that hits a loose ball flies on.
void Dodgeball::OnBallContact(Dodgeball* other) {
  mParked = false;
  if (other == nullptr) return;
  other->mParked = false;
  if (!mInFlight || !other->mInFlight) return;
  if (gPartFxManager != nullptr) {
    hmVector3 mid;
    hmAdd(mPos, other->mPos, mid);
    hmScale(mid, 0.5f, mid);
    const GUID fx = gPartFxManager->CreatePartFx("bk_dodgeball_ballballcollide", mid);
    if (fx != GUID_BAD) gPartFxManager->DisableAndDestroyPartFx(fx, kBallBallEffectMs);
  }
  // Both flights end here, so a second report of the same pair stops at the flight check above,
  // without another effect or sound.
  ProcessMiss();
  SetInactive();
  other->ProcessMiss();
  other->SetInactive();
  PlayBallSound(kSoundBallBall, mPos);
}

void Dodgeball::OnGroundContact(float speed) {
  if (mInFlight) {
    ProcessMiss();
    SetInactive();
  }
  // MoveWithoutPhysics passes landing speeds as negative values, so the sign is dropped.
  const float s = hmfAbs(speed);
  if (s > kHardBounce)
    PlayBallSound(kSoundHardBounce, mPos);
  else if (s > kSoftBounce)
    PlayBallSound(kSoundSoftBounce, mPos);
}

namespace {

// The dodgeball kid a contact's tag names, when a dodgeball game runs.
DodgeballCharacter* KidOf(const PhysicsUserData* tag, const Dodgeball* ball) {
  // The type is checked before the cast, because a ball's tag holds a Dodgeball as its owner.
  if (tag == nullptr || tag->mType != PhysicsUserData::TYPE_CHARACTER || ball->GetMinigame() == nullptr) return nullptr;
  return ball->GetMinigame()->GetDodgeballCharacter(static_cast<const Character*>(tag->mOwner));
}

}  // namespace

// Returns false just for a throw meeting a kid that lets it through; all other contacts are
// accepted.
bool DodgeballCollisionListener::ContactAddedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                                      const PhysicsContactPoint*, float) {
  if (mBall == nullptr || !mBall->IsInFlight() || otherLayer != kLayerCharacter) return true;
  const DodgeballCharacter* kid = KidOf(other, mBall);
  return kid == nullptr || !kid->LetsBallThrough(mBall);
}

void DodgeballCollisionListener::ContactConfirmedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                                          const PhysicsContactPoint*, float projectedVelocity) {
  if (mBall == nullptr) return;
  switch (otherLayer) {
    case kLayerLevel: mBall->OnGroundContact(projectedVelocity); break;
    case kLayerBall:
      // A body on the ball layer without a ball's tag is passed as null, which still unparks this
      // ball.
      mBall->OnBallContact(other != nullptr && other->mType == PhysicsUserData::TYPE_DODGEBALL
                               ? static_cast<Dodgeball*>(other->mOwner)
                               : nullptr);
      break;
    case kLayerCharacter:
      if (DodgeballCharacter* kid = KidOf(other, mBall)) kid->ProcessBallCollision(mBall);
      break;
    default: break;
  }
}
