/*
 * Moves one car by advancing a point along the track's lanes and steering a physics chassis after
 * it: the lane point decides where the car should be, and physics supplies height, bumps and lean.
 * Each Update turns the current speed into a distance, moves the lane point by it in FollowLane or
 * SwitchAlong, and sets the chassis velocity that reaches the new point. PostUpdate then limits
 * the lean, refreshes what is drawn and works out race progress. Initialize has to succeed first,
 * since Update, PostUpdate and Reset do nothing without it. Track, physics and powerups are
 * fetched through the current race on each use, so most methods have an answer for a missing race.
 */
#include "minigames/racing/rccar.h"

#include <cmath>
#include <initializer_list>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "engine/cameras/cameramanager.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsvehicle.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "minigames/racing/rccarcollisionlistener.h"
#include "minigames/racing/rcchasecamera.h"
#include "minigames/racing/rcinterestmanager.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcrace.h"

const char* const RcCarModelFilenames[RC_VEHICLE_COUNT] = {"rc_buggy", "rc_touring"};
const char* const RcCarModelTexturenames[RC_VEHICLE_COUNT] = {"rc_bodyTextures_P1", "rc_mainbody_blue"};

namespace {

constexpr unsigned kGroundFilter = 16;
constexpr unsigned kCarLayer = 3;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr int kLandingSound = 30;     // game sound: wheels back on the ground
constexpr int kSwitchSound = 31;      // game sound: a lane switch
constexpr int kLockOverSound = 32;    // game sound: a side may be switched to again
constexpr int kFuseSound = 33;        // game sound: the firecracker's fuse
constexpr int kBoostHud = 44;         // HUD sound: a boost

PhysicsManager* Physics() {
  RcRace* race = RcRace::Get();
  return race != nullptr ? race->GetPhysicsManager() : nullptr;
}

Audio* Sound() { return Audio::Instance(); }

RcChaseCamera* ChaseCamera(int slot) {
  CameraManager* cameras = CameraManager::Get();
  return cameras != nullptr && slot >= 0 ? static_cast<RcChaseCamera*>(cameras->GetRcChaseCamera(static_cast<unsigned>(slot)))
                                         : nullptr;
}

void PlayGameSound(int sound, int azimuth, int volume) {
  if (Audio* a = Sound()) a->PlaySFX(static_cast<AUDIOKRENTBESFX>(sound), azimuth, volume);
}

// A zero vector comes back unchanged, which avoids a division by zero.
hmVector3 Normalised(const hmVector3& v) {
  const float m = hmMagnitude(v);
  return m > 0.0f ? hmVector3(v * (1.0f / m)) : v;
}

hmVector3 Cross(const hmVector3& a, const hmVector3& b) {
  hmVector3 out;
  Vorn::Math::Cross(a, b, out);
  return out;
}

hmVector3 Row(const hmMatrix4& m, int r) { return hmVector3(m(r, 0), m(r, 1), m(r, 2)); }

// Meant for the axis rows 0 to 2: the fourth column is set to 0, which would spoil the translation
// in row 3.
void SetRow(hmMatrix4& m, int r, const hmVector3& v) {
  m(r, 0) = v.x;
  m(r, 1) = v.y;
  m(r, 2) = v.z;
  m(r, 3) = 0.0f;
}

}  // namespace

RcCar::RcCar() { mLanePos = mSwitchOrigin = mStartLinePos = RcLanePos{}; }

RcCar::~RcCar() {
  if (mInitialized) UnInitialize();
}

// A track without lanes counts as no track, so PlaceOnGrid can take a remainder by the lane count
// without dividing by zero.
const RcTrack* RcCar::Track() {
  RcRace* race = RcRace::Get();
  const RcTrack* track = race != nullptr ? race->GetTrack() : nullptr;
  return track != nullptr && track->GetNumLanes() > 0 ? track : nullptr;
}

// Shared by Initialize and Reset. The upgrade flags are left alone, and the nitro tank is refilled
// to the same 8 or 5 that SetAbilities uses.
void RcCar::ClearRaceState() {
  mCurrentLap = mHighestLap = 0;
  mRaceProgress = 0.0f;
  mFinished = false;
  mZapTimer = 0;
  mNitroMax = mNitro = mNitroUpgrade ? 8.0f : 5.0f;
  mBoostCooldown = 0;
  mShieldTimer = -1;
  mSpinTimer = 0;
  mStopAfterSwitch = false;
  mAirborneMs = mGroundedMs = 0;
  // Starting in the air makes the first wheel contact count as a landing, with its sound and dust.
  mInAir = true;
  mDeactivated = false;
  mCollisionKind = RC_COLLISION_NONE;
}

// With eight cars on five lanes, slots 0 to 4 take lanes 0 to 4 at 0.8 behind the start of segment
// 0, and slot 6 takes lane 1 in a second row at 1.2 behind. In a sprint each car is put on lane 2
// if the track has one.
void RcCar::PlaceOnGrid() {
  const RcTrack* track = Track();
  RcRace* race = RcRace::Get();
  if (track == nullptr) return;
  const int lanes = track->GetNumLanes();
  int lane = mSlot % 5;
  if (race != nullptr && race->GetRaceMode() == RC_RACE_SPRINT) lane = 2;
  // A track of fewer than five lanes puts the slots past its last lane on
  // its lanes from the first again.
  if (lane >= lanes) lane = mSlot % lanes;
  RcLanePos start;
  start.mLane = lane;
  start.mSegment = 0;
  start.mFraction = 0.0f;
  const float back = mCarCount > lanes && mSlot > lanes - 1 ? -1.2f : -0.8f;
  mLanePos = track->GetLanePos(start, back);
  // Update measures lap changes from this point, so it has to begin at the grid position.
  mStartLinePos = mLanePos;
  mPos = GetPositionOnTrack(mLanePos.mPos, 5.0f);
  mPos.y += 0.15f;
  mPrevPos = mPos;
}

// Copies mLanePos into mSwitchOrigin, so PlaceOnGrid has to run before it.
void RcCar::ClearSwitchState() {
  mHeading = 0.0f;
  mCurPowerup = GUID_BAD;
  mActivationDelay = -1;
  mTargetedBy = -1;
  mPlace = 0;
  for (int& c : mContactCooldown) c = 0;
  mSwitchTime = mWarpBackTimer = mBlockIgnoreTimer = 0;
  mSinceContact = kNoContactMs;
  mSwitchOrigin = mLanePos;
  mLowerLaneLock = mHigherLaneLock = 0;
  mSwitchDirection = -1;
}

// Returns false without a race, physics, track or tuning, or when the chassis or vehicle can't be
// made. A chassis already loaded is unloaded again on failure, and mInitialized is set only at the
// very end, so a half-made car is never updated.
bool RcCar::Initialize(int slot, int carCount, RcPatchManager* patches, RcCarModelType model, bool spoilerUpgrade,
                       PhysicsVehicleInfo* info, int icon, int controller, bool noDust) {
  PhysicsManager* physics = Physics();
  if (physics == nullptr || info == nullptr || Track() == nullptr) {
    PRINT_string("RcCar: no race, track or tuning for car %d\n", slot);
    return false;
  }
  mSlot = slot;
  mCarCount = carCount;
  mController = controller;
  mIcon = icon;
  mModelType = model;
  mPatches = patches;
  mSpoilerUpgrade = spoilerUpgrade;
  // Slots above 4 share variant 4.
  mColourVariant = mEffectVariant = slot > 4 ? 4 : slot;
  mBadPowerup = false;
  ClearRaceState();
  PlaceOnGrid();

  hmMatrix4 placement;
  hmMatrix4RotationY(-kHalfPi, placement);
  placement(3, 0) = mPos.x;
  placement(3, 1) = mPos.y;
  placement(3, 2) = mPos.z;
  mBodyHandle = physics->LoadPhysics("rc_carbody", &placement, kCarLayer, false);
  if (mBodyHandle < 0) {
    PRINT_string("RcCar: no chassis rc_carbody for car %d\n", slot);
    return false;
  }
  mHalfExtents = RcCarVehicleInfo::HalfExtents(*info);
  mVehicle = physics->GenerateVehicle(mBodyHandle, mPos, info, this);
  if (mVehicle == nullptr) {
    PRINT_string("RcCar: no vehicle for car %d\n", slot);
    physics->UnloadPhysics(mBodyHandle, false);
    mBodyHandle = -1;
    return false;
  }
  // Contacts find the car from its chassis's tag.
  mVehicle->GetUserData()->mOwner = this;
  mVehicle->Reset();
  mChassis.Attach(mVehicle->GetChassis());
  mListener = new ("RcCars: RcCarCollisionListener", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool),
                   MemMgr::ALLOC_BOTTOM) RcCarCollisionListener(this);

  mBodyRenderMatrix = mVehicle->GetBodyRenderMat();
  ClearSwitchState();
  mSpeed.Initialize(controller != -1);
  mSpeed.SetTargetSpeed(9.0f, 0);
  mAccelerating = mPictureInPicture = mReady = false;
  mLastBumper = -1;
  // PostUpdate takes mPositionProgress at a point this far along the lane from the car: 3 behind
  // for a human player, the car itself for a computer driver.
  mPositionOffset = controller == -1 ? 0.0f : -3.0f;
  mPositionProgress = 0.0f;
  mPositionRank = 0;
  mBumps = 0;
  RcRace* race = RcRace::Get();
  if (controller != -1) {
    const int humans = race != nullptr ? race->GetHumanCount() : 1;
    mAzimuth = Audio::GetMPAzimuth(slot, humans);
    mVolume = Audio::GetMPVolumeScale(slot, humans);
  } else {
    mAzimuth = 0;
    mVolume = 100;
  }
  mLastBadArea = mOverlayShown = false;
  mScreenSplit = 3;
  mNoDust = noDust;
  ClearPowerupState();
  ResetStats();
  CreateEffects();
  mInitialized = true;
  return true;
}

// Puts the existing car back on the grid without rebuilding its vehicle, listener or effects.
// PlaceOnGrid comes before the body matrix is set because the position comes from mPos and the
// heading from mLanePos.
void RcCar::Reset() {
  if (!mInitialized) return;
  ClearRaceState();
  PlaceOnGrid();
  mVehicle->SetVel(hmVector3(0, 0, 0));
  mVehicle->SetAngularVelocity(hmVector3(0, 0, 0));
  hmMatrix4 body = mVehicle->GetBodyMat();
  body(3, 0) = mPos.x;
  body(3, 1) = mPos.y;
  body(3, 2) = mPos.z;
  hmMatrix4 upright;
  ClampCarMat(body, upright, true);
  mVehicle->SetBodyMat(upright);
  mVehicle->Reset();
  ClearSwitchState();
  mSpeed.Reset();
  RcRace* race = RcRace::Get();
  if (race != nullptr && race->IsHudLoaded()) race->SetHudIcon(mSlot, -1, false);
  mSpeed.SetTargetSpeed(9.0f, 0);
  mAccelerating = mPictureInPicture = mReady = false;
  mLastBumper = -1;
  mPositionOffset = mController == -1 ? 0.0f : -3.0f;
  mPositionRank = 0;
  mPositionProgress = 0.0f;
  mLastBadArea = mOverlayShown = false;
  // The driver's flag stays; the rest of the powerup state starts again.
  const bool bad = mBadPowerup;
  ClearPowerupState();
  mBadPowerup = bad;
  mZapHitEffect = mZapLaunchEffect = mExplosionEffect = GUID_BAD;
  EnableParticleEffects(false);
  ResetStats();
}

// The listener goes and the chassis wrapper is detached before the vehicle is deleted, and the
// body the vehicle was built on is unloaded last. That unload needs the race's physics manager, so
// cars have to be torn down while the race still has it.
void RcCar::UnInitialize() {
  DestroyEffects();
  delete mListener;
  mListener = nullptr;
  mChassis.Attach(nullptr);
  if (mVehicle != nullptr) {
    mVehicle->UnInitialize();
    delete mVehicle;
    mVehicle = nullptr;
  }
  if (PhysicsManager* physics = Physics(); physics != nullptr && mBodyHandle >= 0)
    physics->UnloadPhysics(mBodyHandle, false);
  mBodyHandle = -1;
  mInitialized = false;
}

// Casts a ray 30 units down from `height` above the point and returns the ground it hits. With a
// height of 5, a hit at fraction 0.2 lies 6 units down the ray, so 1 unit below the given point.
hmVector3 RcCar::GetPositionOnTrack(hmVector3 point, float height) const {
  const hmVector3 start = point + hmVector3(0.0f, height, 0.0f);
  PhysicsManager* physics = Physics();
  if (physics == nullptr) return start;
  float fraction = 0.0f;
  hmVector3 end = start - hmVector3(0.0f, 30.0f, 0.0f);
  if (physics->CastRay(&start, &end, kGroundFilter, &fraction)) return start + (end - start) * fraction;
  // The second try starts 100 units higher and ends 130 below the raised point, which also finds
  // ground lying above the first ray's start.
  const hmVector3 high = start + hmVector3(0.0f, 100.0f, 0.0f);
  end = start - hmVector3(0.0f, 130.0f, 0.0f);
  if (physics->CastRay(&high, &end, kGroundFilter, &fraction)) return high + (end - high) * fraction;
  // No ground under the point at all: the raised point itself.
  return start;
}

// Can differ from mPos, because SwitchAlong stores the blended lane point there before physics has
// carried the chassis to it.
hmVector3 RcCar::GetActualPos() const { return mVehicle != nullptr ? mVehicle->GetPos() : mPos; }

// The physics layer answers in metres per second; the race's speed figures
// (the AI's accelerate threshold, the engine pitch) are in kilometres per hour.
float RcCar::GetSpeed() const { return mVehicle != nullptr ? mVehicle->GetSpeed() * 3.6f : 0.0f; }

// The step from the given point to one 0.01 further along its lane. It is not normalised, so use
// it for its direction only.
hmVector3 RcCar::LaneDirection(const RcLanePos& pos) const {
  const RcTrack* track = Track();
  if (track == nullptr) return hmVector3(0, 0, 1);
  return track->GetLanePos(pos, 0.01f).mPos - pos.mPos;
}

// Sets a fallen car upright just above the ground under it, at rest. Lane, segment and fraction
// stay as they were, so the car keeps its place on the lap, but its speed has to build up from 0
// again.
void RcCar::Recover() {
  mPos = GetPositionOnTrack(GetActualPos(), 10.0f);
  mPos.y += 0.2f;
  mPrevPos = mPos;
  mVehicle->SetVel(hmVector3(0, 0, 0));
  mVehicle->SetAngularVelocity(hmVector3(0, 0, 0));
  hmMatrix4 body = mVehicle->GetBodyMat();
  body(3, 0) = mPos.x;
  body(3, 1) = mPos.y;
  body(3, 2) = mPos.z;
  hmMatrix4 upright;
  ClampCarMat(body, upright, true);
  mVehicle->SetBodyMat(upright);
  mLanePos.mPos = mPos;
  mSpeed.HardSpeedSet(0.0f);
}

// The order matters: the vehicle is stepped and read back first, then the timers and speed settle
// how far the car goes, then the lane point moves, and laps are counted from the result. A
// deactivated car only has its vehicle stepped, so its timers stand still.
void RcCar::Update(int ms) {
  if (!mInitialized) return;
  if (mDeactivated) {
    mVehicle->Update(ms);
    return;
  }
  const RcTrack* track = Track();
  if (track == nullptr || ms <= 0) return;

  UpdateHints(ms);
  // Not tested during a lane switch. With the lane point at height 3 the car is recovered below 1;
  // with it at 0.5 the fixed floor of -1 is reached first.
  if (mSwitchTime == 0) {
    const float y = GetActualPos().y;
    if (y < mLanePos.mPos.y - 2.0f || y < -1.0f) Recover();
  }

  mVehicle->Update(ms);
  // An extra 3 m/s² of fall keeps the light cars on the ground.
  mChassis.ApplyForce(static_cast<float>(ms) * mChassis.GetMass() / 1000.0f, hmVector3(0.0f, -3.0f, 0.0f));

  const bool wasInAir = mInAir;
  if (mVehicle->GetWheelsOnGround()) {
    mAirborneMs = 0;
    mGroundedMs += ms;
  } else {
    mGroundedMs = 0;
    mAirborneMs += ms;
  }
  // Up to 100 ms without ground is taken as a bump, so small hops don't set off the landing sound
  // and dust. A single grounded update ends the air state.
  if (mAirborneMs > 100) mInAir = true;
  if (mGroundedMs > 0) mInAir = false;
  if (wasInAir && !mInAir) {
    if (mController >= 0) PlayGameSound(kLandingSound, mAzimuth, mVolume);
    for (int w = 2; w < kNumWheels; ++w)
      if (PartFx* e = gPartFxManager != nullptr ? gPartFxManager->GetPartFx(mWheelDust[w]) : nullptr)
        e->EnableEmitters(true, 200);
  }

  mZapTimer = mZapTimer > ms ? mZapTimer - ms : 0;
  mBoostCooldown = mBoostCooldown > ms ? mBoostCooldown - ms : 0;
  // -1 means no shield. A timer that lands exactly on 0 still counts as running and drops to -1 on
  // the next update.
  if (mShieldTimer >= 0) {
    mShieldTimer -= ms;
    if (mShieldTimer < 0) mShieldTimer = -1;
  }
  if (mSpinTimer > 0) {
    mSpinTimer = mSpinTimer > ms ? mSpinTimer - ms : 0;
    if (mSpinTimer == 0) mSpin = false;
  }
  UpdatePowerupTimers(ms);
  UpdatePatches();

  mVehicle->SetFrictionOverride(false, 0.0f);
  if (mSpinTimer > 0 || mZapTimer > 0)
    for (int w = 2; w < kNumWheels; ++w)
      if (PartFx* e = gPartFxManager != nullptr ? gPartFxManager->GetPartFx(mWheelDust[w]) : nullptr) {
        e->EnableEmitters(true, 100);
        // One wheel's dust is enough here, so the loop stops at the first wheel that has an
        // effect. The 100 ms burst is renewed on each update while the spin or zap lasts.
        break;
      }

  mPrevPos = mPos;
  mPos = mVehicle->GetPos();
  mHeading = mVehicle->GetRot();

  mWarpBackTimer = mWarpBackTimer > ms ? mWarpBackTimer - ms : 0;
  mBlockIgnoreTimer = mBlockIgnoreTimer > ms ? mBlockIgnoreTimer - ms : 0;
  for (int& c : mContactCooldown) c = c > ms ? c - ms : 0;
  mSinceContact = mSinceContact + ms < kNoContactMs ? mSinceContact + ms : kNoContactMs;

  // A lock already at 0 is skipped, so the sound plays once, on the update in which the lock runs
  // out.
  for (int* lock : {&mLowerLaneLock, &mHigherLaneLock}) {
    if (*lock <= 0) continue;
    *lock -= ms;
    if (*lock <= 0) {
      *lock = 0;
      if (mController >= 0) PlayGameSound(kLockOverSound, mAzimuth, mVolume);
    }
  }

  // Refills 0.3 a second: an empty tank of 5 takes about 17 seconds, one of 8 about 27.
  if (mNitro < mNitroMax) mNitro = hmfClamp(mNitro + 0.3f * static_cast<float>(ms) / 1000.0f, 0.0f, mNitroMax);

  // SwitchAlong holds the car still when the step is 0.01 or less, so a standing car would never
  // cross over. At 16 ms, a speed of 1.5 gives a step of about 0.024. Negative speeds are left
  // alone.
  if (mSwitchTime > 0 && mSpeed.GetSpeed() >= 0.0f && mSpeed.GetSpeed() < 1.5f) mSpeed.HardSpeedSet(1.5f);

  // Set before the speed update so that it applies to this step. A spin takes precedence over a
  // zap: with both running the multiplier is 0.4.
  mSpeed.SetHazardMultiplier(mSpinTimer > 0 ? 0.4f : (mZapTimer > 0 ? 0.5f : 1.0f));
  mSpeed.Update(mAccelerating, ms);

  const float d = static_cast<float>(ms) / 1000.0f * mSpeed.GetSpeed();
  if (mSwitchTime > 0) {
    SwitchAlong(ms, d);
  } else {
    FollowLane(ms, d);
  }

  // Keeps a car from being thrown up off its lane: above the allowance its vertical speed is cut
  // to a limit taken from the lane's slope, and never raised. The allowance shrinks from 2 to 0.25
  // shortly after a contact, when such a throw is likeliest.
  const float allowance = mSinceContact < kContactCooldownMs ? 0.25f : 2.0f;
  if (GetActualPos().y > mLanePos.mPos.y + allowance) {
    const float rise = track->GetLanePos(mLanePos, 1.0f).mPos.y - mLanePos.mPos.y;
    hmVector3 v = mVehicle->GetVel();
    if (v.y > rise * d) v.y = rise * d;
    mVehicle->SetVel(v);
  }

  if (mController >= 0) {
    float value = 1.0f;
    const bool bad = track->IsCarInBadCameraArea(mLanePos, mScreenSplit, &value);
    // mStartLinePos still holds the previous update's lane at this point, so this finds a switch
    // made since then. It has to stay ahead of the lap count below, which overwrites
    // mStartLinePos.
    const bool changedLane = mStartLinePos.mLane != mLanePos.mLane;
    if (bad != mLastBadArea || (bad && changedLane))
      if (RcChaseCamera* cam = ChaseCamera(mController)) cam->EnableSafeCamera(mLanePos.mLane, bad, value, false);
    mLastBadArea = bad;
  }

  const int change = track->GetLapChange(mStartLinePos, mLanePos);
  if (change != -2) {
    mCurrentLap += change;
    mStartLinePos = mLanePos;
  } else {
    // On the line itself: counted forward once, and the reference moved past.
    mCurrentLap += 1;
    mStartLinePos = track->GetLanePos(mLanePos, 0.01f);
  }
  // mCurrentLap can go down, mHighestLap can't: with a change of -1 a car on lap 2 drops to 1 but
  // keeps 2 as its highest, so crossing the line again gains nothing.
  if (mCurrentLap > mHighestLap) mHighestLap = mCurrentLap;
  // Acceleration is a request for one update; Accelerate has to be called again before the next
  // one.
  mAccelerating = false;
}

// Sets the horizontal speed that covers the whole gap to the lane point in this step, so sideways
// drift is corrected at once: a gap of 0.16 in 16 ms gives 10 a second. Vertical speed stays with
// physics, within 7 either way. Update has already ruled out an ms of 0, which would divide by
// zero here.
void RcCar::FollowLane(int ms, float d) {
  const RcTrack* track = Track();
  mLanePos = track->GetLanePos(mLanePos, d);
  mLaneTarget = mLanePos.mPos;
  const hmVector3 dir = LaneDirection(mLanePos);
  const float perSecond = 1000.0f / static_cast<float>(ms);
  const float vy = hmfClamp(mVehicle->GetVel().y, -7.0f, 7.0f);
  mVehicle->SetVel(hmVector3((mLanePos.mPos.x - mPos.x) * perSecond, vy, (mLanePos.mPos.z - mPos.z) * perSecond));
  mVehicle->SetDir(dir);
  // Acted on only here, so a stop asked for during a switch waits until the car has reached its
  // new lane.
  if (mStopAfterSwitch) {
    mSpeed.HardSpeedSet(0.0f);
    mStopAfterSwitch = false;
  }
}

void RcCar::SwitchAlong(int ms, float d) {
  const RcTrack* track = Track();
  mSwitchTime = mSwitchTime > ms ? mSwitchTime - ms : 0;
  // Runs from 0 at the start of a switch to 1 with 5 ms left, so the car is fully across before
  // the timer ends. If the duration were 205, 105 ms left would give 0.5. The duration has to stay
  // above 5.
  const float blend =
      hmfClamp(1.0f - static_cast<float>(mSwitchTime - 5) / static_cast<float>(gRcCarsLaneSwitchDuration - 5), 0.0f, 1.0f);
  mLanePos = track->GetLanePos(mLanePos, d);
  // Both ends of the crossing advance by the same distance, so the car keeps moving forward while
  // it slides between them.
  mSwitchOrigin = track->GetLanePos(mSwitchOrigin, d);
  const hmVector3 old = mPos;
  mPos = mSwitchOrigin.mPos + (mLanePos.mPos - mSwitchOrigin.mPos) * blend;
  mLaneTarget = mLanePos.mPos;
  const float perSecond = 1000.0f / static_cast<float>(ms);
  const float vy = hmfClamp(mVehicle->GetVel().y, -7.0f, 7.0f);
  hmVector3 v((mPos.x - old.x) * perSecond, vy, (mPos.z - old.z) * perSecond);
  // A car that is barely moving forward must not slide sideways across the lanes.
  if (hmfAbs(d) <= 0.01f) v.x = v.z = 0.0f;
  mVehicle->SetVel(v);
  mVehicle->SetDir(LaneDirection(mLanePos));
}

// The full test for starting a switch. SwitchLanes doesn't check the locks or whether the race is
// finished, so a caller that wants those rules kept has to ask here first.
bool RcCar::CanSwitchLanes(bool toLower) const {
  const RcTrack* track = Track();
  if (track == nullptr || mFinished || mSwitchTime > 0) return false;
  if (toLower ? mLowerLaneLock > 0 : mHigherLaneLock > 0) return false;
  const int target = toLower ? mLanePos.mLane - 1 : mLanePos.mLane + 1;
  if (target < 0 || target >= track->GetNumLanes()) return false;
  if (track->GetNumLaneMarkers() > 0) return track->CanSwitchLanes(mLanePos, mSpeed.GetSpeed(), toLower);
  // Without lane markers the lanes themselves decide: 2 ahead, level with the car and 1.75 behind,
  // the target lane must be within 0.75 across and 0.5 in height.
  for (float at : {2.0f, 0.0f, -1.75f}) {
    const RcLanePos here = track->GetLanePos(mLanePos, at);
    const RcLanePos there = track->GetClosestLanePos(here, target);
    if (hmDistanceXZ(here.mPos, there.mPos) > 0.75f || hmfAbs(here.mPos.y - there.mPos.y) > 0.5f) return false;
  }
  return true;
}

void RcCar::SetReadyStatus(bool ready) {
  mReady = ready;
  if (mController < 0) return;
  if (RcChaseCamera* cam = ChaseCamera(mController)) {
    cam->mStartView = false;
    cam->EnableSafeCamera(mLanePos.mLane, false, 1.0f, true);
  }
}

// Starts a switch, or turns back one under way. mLanePos jumps to the target lane at once and
// mSwitchOrigin keeps the lane being left; SwitchAlong then blends the car from one to the other.
void RcCar::SwitchLanes(bool toLower) {
  const RcTrack* track = Track();
  if (track == nullptr) return;
  if (mController >= 0)
    if (RcChaseCamera* cam = ChaseCamera(mController)) cam->SwitchLanes(toLower);
  if (mPictureInPicture && mController != 0)
    if (RcChaseCamera* cam = ChaseCamera(RcInterestManager::kCameraSlot)) cam->SwitchLanes(toLower);
  const bool turningBack = mSwitchTime > 0;
  if (turningBack) {
    // Going the way the switch already goes changes nothing.
    const bool goingLower = mSwitchOrigin.mLane > mLanePos.mLane;
    if (toLower == goingLower) return;
  }
  int target = toLower ? mLanePos.mLane - 1 : mLanePos.mLane + 1;
  if (target < 0) target = 0;
  if (target > track->GetNumLanes() - 1) target = track->GetNumLanes() - 1;
  // On an outer lane the clamped target is the car's own lane, so a switch off the track ends
  // here.
  if (target == mLanePos.mLane) return;
  const RcLanePos closest = track->GetClosestLanePos(mLanePos, target);
  // Looks 1.5 ahead so that no switch starts where the two lanes are about to part.
  const RcLanePos aheadHere = track->GetLanePos(mLanePos, 1.5f);
  const RcLanePos aheadThere = track->GetLanePos(closest, 1.5f);
  if (hmDistanceXZ(aheadHere.mPos, aheadThere.mPos) > 0.75f) return;
  const int remaining = mSwitchTime;
  mSwitchOrigin = mLanePos;
  mLanePos = track->GetLanePos(closest, gRcCarsMinLaneAdvance);
  // Turning back takes as long as the first switch has already run: a quarter of the way across
  // leaves three quarters remaining, so the return takes one quarter. The blend then starts at
  // three quarters towards the old lane, where the car already is.
  mSwitchTime = turningBack && remaining > 5 ? kSwitchMs - remaining : kSwitchMs;
  // The side just left is closed for kLaneLockMs, which stops quick zigzagging between two lanes.
  // mSwitchDirection is 0 for lower, 1 for higher and -1 before any switch.
  if (toLower) {
    mHigherLaneLock = kLaneLockMs;
    mSwitchDirection = 0;
  } else {
    mLowerLaneLock = kLaneLockMs;
    mSwitchDirection = 1;
  }
  if (mController >= 0) {
    if (Controller* c = Controller::Get(mController)) c->StartRumble(200, 0.35f);
    PlayGameSound(kSwitchSound, mAzimuth, mVolume);
  }
}

RcPowerupType RcCar::GetCurPowerupType() const {
  RcRace* race = RcRace::Get();
  const RcPowerupManager* powerups = race != nullptr ? race->GetPowerupManager() : nullptr;
  return powerups != nullptr ? powerups->GetPowerupType(mCurPowerup) : RC_POWERUP_NONE;
}

// Refused while an activation delay is set; -1 means none. Otherwise the powerup manager decides
// and its answer is returned.
bool RcCar::UsePowerup() {
  if (mActivationDelay >= 0) return false;
  RcRace* race = RcRace::Get();
  RcPowerupManager* powerups = race != nullptr ? race->GetPowerupManager() : nullptr;
  return powerups != nullptr && powerups->UsePowerup(this);
}

// The top speed upgrade adds 0.25 to the multiplier, so 1.0 becomes 1.25.
void RcCar::Accelerate(float multiplier) {
  if (mFinished) return;
  mAccelerating = true;
  mSpeed.SetTargetSpeedMultiplier(multiplier + (mTopSpeedUpgrade ? 0.25f : 0.0f));
}

// Returns false with nothing spent if nitro is short, a cooldown is running, the race is finished
// or the car is going backwards. A boost without nitro costs nothing and starts no cooldown, but
// still has to wait for one.
bool RcCar::Boost(bool useNitro, int) {
  if (useNitro && mNitro < kNitroBoostCost) return false;
  if (mBoostCooldown > 0 || mFinished || mSpeed.GetSpeed() < 0.0f) return false;
  if (useNitro) {
    mBoostCooldown = kNitroCooldownMs;
    mNitro = mNitro > kNitroBoostCost ? mNitro - kNitroBoostCost : 0.0f;
  }
  mSpeed.Boost();
  if (mController >= 0)
    if (Audio* a = Sound()) a->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kBoostHud), 0, 100);
  return true;
}

void RcCar::SetAbilities(bool topSpeed, bool nitro, bool startBoost, bool zapUpgrade) {
  mTopSpeedUpgrade = topSpeed;
  mSpoilerUpgrade = topSpeed;
  mSpeed.SetTargetSpeed(topSpeed ? 10.0f : 9.75f, 0);
  mNitroUpgrade = nitro;
  mNitroMax = mNitro = nitro ? 8.0f : 5.0f;
  mStartBoost = startBoost;
  mZapUpgrade = zapUpgrade;
}

// Helps cars catch up: the further back the place, the higher the target speed, from 9.0 in front
// to 12.25 in the last two places. The speed is set only when the place changes, and a place
// outside 0 to 7 is stored without touching it.
void RcCar::SetCurPlacement(int place) {
  const bool changed = place != mPlace;
  mPlace = place;
  const RcTrack* track = Track();
  RcRace* race = RcRace::Get();
  const RcCar* median = race != nullptr ? race->GetMedianCar() : nullptr;
  // Stays huge unless the median car, which MGRcCars gives as car 0, is another car and leads. A
  // car in place 3 that is 0.3 from that leader is held to 9.0; at 2 away it gets 11.25.
  float distance = 100000.0f;
  if (track != nullptr && median != nullptr && median != this && median->mPlace == 0) {
    const RcLanePos mine = track->GetClosestLanePos(mLanePos.mPos, median->mLanePos.mLane);
    distance = hmDistance(median->mLanePos.mPos, mine.mPos);
  }
  if (!changed || place < 0 || place > 7) return;
  static constexpr float kPlaceSpeeds[8] = {9.0f, 9.75f, 10.5f, 11.25f, 11.75f, 12.0f, 12.25f, 12.25f};
  if (place == 0) {
    mSpeed.SetTargetSpeed(9.0f, 250);
  } else if (distance > 0.4f) {
    mSpeed.SetTargetSpeed(kPlaceSpeeds[place], 250);
  } else {
    mSpeed.SetTargetSpeed(9.0f, 100);
  }
}

// Fixes the progress by finishing order, so an earlier finisher ranks higher: order 1 gives 29000,
// order 2 gives 28000. PostUpdate leaves the progress of a finished car alone, so the value holds.
void RcCar::SetFinishedRace(int order) {
  mFinished = true;
  mRaceProgress = 20000.0f + 1000.0f * static_cast<float>(10 - order);
  if (mController >= 0)
    if (Audio* a = Sound(); a != nullptr && a->IsSFXActive(static_cast<AUDIOKRENTBESFX>(kFuseSound)))
      a->StopSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound));
}

void RcCar::PostUpdate(int) {
  if (!mInitialized || mDeactivated) return;
  const hmMatrix4 body = mVehicle->GetBodyMat();
  hmMatrix4 limited;
  const bool changed = ClampCarMat(body, limited, false);
  // 0.7 is a lean of about 44 degrees; beyond it the rotation is stopped, or it would carry the
  // car over again after the limit is applied.
  if (GetTiltMagnitude(body) > 0.7f) mVehicle->SetAngularVelocity(hmVector3(0, 0, 0));
  if (changed) mVehicle->SetBodyMat(limited);
  mBodyRenderMatrix = mVehicle->GetBodyRenderMat();
  PlaceEffects();
  UpdateShadow();
  UpdateWheels();

  const RcTrack* track = Track();
  if (track == nullptr || mFinished) return;
  mRaceProgress = track->GetTrackProgress(mLanePos, mHighestLap);
  const RcLanePos p = track->GetLanePos(mLanePos, mPositionOffset);
  int laps = mHighestLap;
  // When the shifted point crosses the lap boundary its segment number wraps. A car in segment 0
  // on lap 2 may have its point in the last segment, which belongs to lap 1; without the
  // correction its progress would be almost a lap too high.
  if (p.mSegment > mLanePos.mSegment && mPositionOffset < 0.0f) --laps;
  if (p.mSegment < mLanePos.mSegment && mPositionOffset > 0.0f) ++laps;
  mPositionProgress = track->GetTrackProgress(p, laps);
}

// Takes a car out of the race. The powerup's type is looked up before its release, as it is found
// through the handle. Cars other than controller 0's are raised 15 units and fixed there, clear of
// the track.
void RcCar::Deactivate() {
  mDeactivated = true;
  RcRace* race = RcRace::Get();
  RcPowerupManager* powerups = race != nullptr ? race->GetPowerupManager() : nullptr;
  if (powerups != nullptr && mCurPowerup != GUID_BAD) {
    if (powerups->GetPowerupType(mCurPowerup) == RC_POWERUP_FIRECRACKER) powerups->ClearFirecrackerFlag();
    powerups->ReleasePowerup(mCurPowerup);
  }
  mCurPowerup = GUID_BAD;
  if (mController != 0 && mVehicle != nullptr) {
    mVehicle->SetPos(mVehicle->GetPos() + hmVector3(0.0f, 15.0f, 0.0f));
    mVehicle->SetMotionFixed(true);
  }
}

// Ahead by a lap, or by more than 4 segments: segment 13 against 8 counts, 12 against 8 doesn't.
bool RcCar::IsAheadByLargeMargin(const RcCar* other) const {
  if (mCurrentLap > other->mHighestLap) return true;
  return mLanePos.mSegment - other->mLanePos.mSegment > 4;
}

bool RcCar::IsTrailingByLargeMargin(const RcCar* other) const {
  if (mCurrentLap < other->mHighestLap) return true;
  return other->mLanePos.mSegment - mLanePos.mSegment > 4;
}

// Steps across one lane at a time to the other car's lane, then measures the straight line between
// the two points, not the distance along the track. Without a track the answer is 0, the same as
// for the car itself.
float RcCar::ComputeDistanceFromCar(const RcCar* other) const {
  if (other == this) return 0.0f;
  const RcTrack* track = Track();
  if (track == nullptr) return 0.0f;
  RcLanePos p = mLanePos;
  while (p.mLane != other->mLanePos.mLane) {
    if (p.mFraction > 1.0f) p.mFraction = 0.0f;
    p = track->GetClosestLanePos(p, p.mLane < other->mLanePos.mLane ? p.mLane + 1 : p.mLane - 1);
  }
  return hmDistance(p.mPos, other->mLanePos.mPos);
}

// The horizontal part of the unit up axis, which is the sine of the lean: 0 upright, 1 on its
// side. An upside-down car also gives 0, so ClampCarMat checks the sign of the up axis as well.
float RcCar::GetTiltMagnitude(const hmMatrix4& m) {
  const hmVector3 up = Normalised(Row(m, 1));
  return hmMagnitudeXZ(up);
}

// Always fills `out` and returns whether it differs from a plain copy. A car within the limit is
// copied; one that is upside down or forced is set upright facing along its lane; any other is
// leaned back to kMaxTilt. The position row is kept in each case.
bool RcCar::ClampCarMat(const hmMatrix4& m, hmMatrix4& out, bool force) const {
  const float h = GetTiltMagnitude(m);
  const hmVector3 oldUp = Normalised(Row(m, 1));
  if (h <= kMaxTilt && oldUp.y > 0.0f && !force) {
    out = m;
    return false;
  }
  hmVector3 up, third;
  if (oldUp.y < 0.0f || force) {
    up = hmVector3(0.0f, 1.0f, 0.0f);
    const RcTrack* track = Track();
    hmVector3 dir(0.0f, 0.0f, 1.0f);
    if (track != nullptr) {
      const RcLanePos behind = track->GetLanePos(mLanePos, -0.01f);
      dir = mLanePos.mPos - behind.mPos;
    }
    dir.y = 0.0f;
    third = dir;
  } else {
    // The up axis keeps its lean's direction at the largest lean allowed.
    hmVector3 lean(oldUp.x, 0.0f, oldUp.z);
    hmNormalize(lean, kMaxTilt, lean);
    // The height makes the up axis one unit long again: with a limit of 0.6 it would be 0.8.
    up = hmVector3(lean.x, std::sqrt(1.0f - kMaxTilt * kMaxTilt), lean.z);
    third = Row(m, 2);
  }
  // Two cross products make the three axes perpendicular again, as the new up axis no longer fits
  // the old third one.
  const hmVector3 side = Normalised(Cross(up, third));
  third = Normalised(Cross(side, up));
  out = m;
  SetRow(out, 0, side);
  SetRow(out, 1, Normalised(up));
  SetRow(out, 2, third);
  return true;
}

// Measures the angle between the body's third axis and the horizontal line square to its side
// axis. For a level car the two are opposite, giving pi + pi, a full turn. A lowered third axis
// gives a little less; a raised one is negated and passed through hmAngle. The clamp keeps
// rounding errors out of the arc cosine.
float RcCar::GetCarTilt() const {
  if (mVehicle == nullptr) return 0.0f;
  const hmMatrix4 m = mVehicle->GetBodyMat();
  const hmVector3 third = Normalised(Row(m, 2));
  const hmVector3 across = Normalised(Cross(hmVector3(0, 1, 0), Row(m, 0)));
  float tilt = kPi + hmACos(hmfClamp(hmDot(third, across), -1.0f, 1.0f));
  if (third.y > across.y) tilt = hmAngle(-tilt).GetValue();
  return tilt;
}
