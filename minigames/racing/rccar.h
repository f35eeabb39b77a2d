// One remote-control car of the race: a physics vehicle that is not steered
// by its wheels but led along a lane of the track. Every frame the car moves
// its lane position on by its speed and gives the chassis the horizontal
// velocity that brings it onto that lane point in one frame, while the physics
// keeps its height, suspension and bumps. Around that core: lane switches, the
// speed controller with boost and nitro, contacts with other cars and with
// blocking bodies, fall-off recovery, laps and race progress, and the safe
// areas of its chase camera.
#pragma once

#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "minigames/racing/rccarvehicleinfo.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcspeedmanager.h"
#include "minigames/racing/rctrack.h"

class PhysicsVehicle;
class RcCarCollisionListener;
class RcPatchManager;

// 0 hit on the left, 1 on the right, 2 ran into a car ahead, 3 hit from
// behind, 4 none, 5 warped back off a blocking body.
enum RcCollisionKind : int {
  RC_COLLISION_LEFT = 0,
  RC_COLLISION_RIGHT = 1,
  RC_COLLISION_AHEAD = 2,
  RC_COLLISION_BEHIND = 3,
  RC_COLLISION_NONE = 4,
  RC_COLLISION_WARPED = 5,
};

extern const char* const RcCarModelFilenames[RC_VEHICLE_COUNT];
extern const char* const RcCarModelTexturenames[RC_VEHICLE_COUNT];

// The chassis of a car's vehicle as a body a contact listener can sit on; the
// vehicle keeps the chassis and its tag, this handle only borrows them.
class RcCarChassis : public PhysicsRigidBody {
 public:
  RcCarChassis() = default;
  ~RcCarChassis() override { mBody = nullptr; }
  void Attach(btRigidBody* chassis) {
    mBody = chassis;
    mInitialized = chassis != nullptr;
  }
};

// The hints a player gets when not doing something for a while.
enum RCCarsHintTypes : int { RC_HINT_ACCELERATE = 0, RC_HINT_BOOST = 1, RC_HINT_POWERUP = 2, RC_HINT_COUNT = 3 };

namespace Ren {
class CachedModel;
class SceneContext;
}  // namespace Ren
namespace VornGL {
class Model;
}

// The models of one car type, loaded once for the race.
struct RcCarAssets {
  static constexpr int kMaxVariants = 5;
  VornGL::Model* mBodies[kMaxVariants];
  Ren::CachedModel* mCachedBodies[kMaxVariants];
  int mNumVariants;
  VornGL::Model* mShadow;
  Ren::CachedModel* mWheel;
};

constexpr int gRcCarsPowerupExplosionDuration = 3000;
constexpr int gRcCarsInterestCamDuration = 2000;

class RcCar {
 public:
  static constexpr int kMaxCars = 8;
  static constexpr int kSwitchMs = gRcCarsLaneSwitchDuration + 5;
  static constexpr int kLaneLockMs = 300;
  static constexpr float kNitroBoostCost = 1.5f;
  static constexpr int kNitroCooldownMs = 500;
  static constexpr int kContactCooldownMs = 250;
  static constexpr int kNoContactMs = 60000;
  static constexpr float kMaxTilt = 0.75f;
  static constexpr int kActivationDelayMs = 600;
  static constexpr int kShieldMs = 5000;
  static constexpr int kZapMs = 1750;
  static constexpr float kZapSpeedShare = 0.15f;
  static constexpr int kHandoverMs = 200;
  static constexpr int kMinBeepMs = 200;
  static constexpr float kMaxWheelTurn = 0.36f;
  static constexpr int kNumWheels = 4;
  static RcCarAssets mAssets[RC_VEHICLE_COUNT];
  static bool mLoaded;

  RcCar();
  ~RcCar();
  RcCar(const RcCar&) = delete;
  RcCar& operator=(const RcCar&) = delete;

  // False when the car's chassis or vehicle cannot be made in the race's
  // physics world; the car is then left uninitialised.
  bool Initialize(int slot, int carCount, RcPatchManager* patches, RcCarModelType model, bool spoilerUpgrade,
                  PhysicsVehicleInfo* info, int icon, int controller, bool noDust);
  void Reset();
  void UnInitialize();
  void Update(int ms);
  void PostUpdate(int ms);
  void Deactivate();

  void Accelerate(float multiplier);
  bool Boost(bool useNitro, int unused);
  bool CanSwitchLanes(bool toLower) const;
  void SwitchLanes(bool toLower);
  void AddToSwitchLaneQueue(bool) {}
  void WarpBack();
  void SetCollisionFromOtherCar(hmVector3 otherPos, float impact, int push, int otherSlot);
  // Ready: a human car's camera leaves its start view.
  void SetReadyStatus(bool ready);
  bool IsReady() const { return mReady; }
  void SetAbilities(bool topSpeed, bool nitro, bool startBoost, bool zapUpgrade);

  const hmVector3& GetPos() const { return mPos; }
  hmVector3 GetActualPos() const;
  // The vehicle's speed as the physics kit gives it, in kilometres per hour.
  float GetSpeed() const;
  const RcLanePos& GetLanePos() const { return mLanePos; }
  const RcLanePos& GetSwitchOriginLanePos() const { return mSwitchOrigin; }
  float GetCarTilt() const;
  static float GetTiltMagnitude(const hmMatrix4& m);
  bool ClampCarMat(const hmMatrix4& m, hmMatrix4& out, bool force) const;
  bool IsAheadByLargeMargin(const RcCar* other) const;
  bool IsTrailingByLargeMargin(const RcCar* other) const;
  float ComputeDistanceFromCar(const RcCar* other) const;
  hmVector3 GetPositionOnTrack(hmVector3 point, float height) const;
  bool HasBoostOffLineAbility() const { return mStartBoost; }
  bool HasZapUpgrade() const { return mZapUpgrade; }

  void SetFinishedRace(int order);
  void SetCurPlacement(int place);

  // The held powerup, of the powerup manager's records.
  GUID GetCurPowerup() const { return mCurPowerup; }
  // Receives guid (GUID_BAD: drops the held one). A car carrying the
  // firecracker refuses anything new, a shielded car the firecracker.
  void SetCurPowerup(GUID guid, bool releaseOld, bool immediate, bool updateHud);
  void UseZap();
  void UseZapUpgrade();
  void UseShield();
  void UseTornado();
  void UseThumbTacks();
  void DoNitroRecharge();
  void DoTornado();
  // Hit by the zap of the car in zapperSlot.
  void Zap(int zapperSlot, int zapperVariant);
  // A contact with other while carrying the firecracker: handed over 200 ms later.
  void TransferFirecracker(RcCar* other);
  void ExplodeFirecracker();
  int GetFirecrackerBeepInterval() const;
  // The beep's speaker volume: louder as the interval shortens.
  static int GetBeepVolume(int interval) {
    return static_cast<int>(4096.0f * (1.0f + 0.2f * static_cast<float>(1000 - interval) / 1000.0f));
  }
  void TriggerPickupEffect();
  void EnableParticleEffects(bool on);
  void Honk();
  void ClearAccelerateTimer() { ClearHintTimer(RC_HINT_ACCELERATE); }
  void ClearBoostTimer() { ClearHintTimer(RC_HINT_BOOST); }
  void ClearPowerupTimer() { ClearHintTimer(RC_HINT_POWERUP); }
  void ReportTimeInFirstPlace(int ms) { mTimeInFirstPlace += ms; }
  int GetTimeInFirstPlace() const { return mTimeInFirstPlace; }
  int GetNumPickups() const { return mNumPickups; }
  int GetNumPowerupAttacks() const { return mNumPowerupAttacks; }
  int GetNumBumps() const { return mBumps; }
  void ResetStats();
  void Render(Ren::SceneContext& context);
  static void LoadModels();
  static void UnloadModels();
  static bool AreModelsLoaded() { return mLoaded; }
  bool IsShieldUp() const { return mShieldTimer >= 0; }
  // The held powerup's type; none without a race or powerup manager.
  RcPowerupType GetCurPowerupType() const;
  bool IsFirecrackerOnboard() const { return GetCurPowerupType() == RC_POWERUP_FIRECRACKER; }
  // Nothing while the held powerup's activation delay runs.
  bool UsePowerup();
  // Set on a computer car that was zapped or handed the firecracker; its
  // driver reads and clears it.
  void SetBadPowerupApplied(bool on) { mBadPowerup = on; }
  bool IsBadPowerupApplied() const { return mBadPowerup; }
  // The slot of the computer car heading for this one; -1 none.
  int GetTargetedBy() const { return mTargetedBy; }
  void SetTargetedBy(int slot) { mTargetedBy = slot; }
  // No last collision: kind none, no other car.
  void ClearCollision() {
    mCollisionKind = RC_COLLISION_NONE;
    mLastBumper = -1;
  }

  int GetActivationDelay() const { return mActivationDelay; }
  int GetShieldTimer() const { return mShieldTimer; }
  int GetZapTimer() const { return mZapTimer; }
  int GetSpinTimer() const { return mSpinTimer; }
  bool IsSpinning() const { return mSpin; }
  bool IsStopAfterSwitch() const { return mStopAfterSwitch; }
  bool HasFirecrackerFlag() const { return mFirecracker; }
  int GetHandoverTimer() const { return mHandoverTimer; }
  int GetGiver() const { return mGiver; }
  int GetBeepTimer() const { return mBeepTimer; }
  bool IsHintShown(int type) const { return mHintShown[type]; }
  int GetHintTimer(int type) const { return mHintTimers[type]; }
  float GetWheelSpin(int wheel) const { return mWheelSpin[wheel]; }
  const hmVector3& GetShadowCorner(int i) const { return mShadowCorners[i]; }
  int GetEffectVariant() const { return mEffectVariant; }
  int GetIcon() const { return mIcon; }
  float GetHeading() const { return mHeading.GetValue(); }
  bool IsPictureInPicture() const { return mPictureInPicture; }
  void SetPictureInPicture(bool on) { mPictureInPicture = on; }
  bool IsOverlayShown() const { return mOverlayShown; }
  void SetOverlayShown(bool on) { mOverlayShown = on; }
  int GetScreenSplit() const { return mScreenSplit; }
  int GetSlot() const { return mSlot; }
  int GetController() const { return mController; }
  int GetPlace() const { return mPlace; }
  int GetCurrentLap() const { return mCurrentLap; }
  int GetHighestLap() const { return mHighestLap; }
  float GetRaceProgress() const { return mRaceProgress; }
  float GetPositionProgress() const { return mPositionProgress; }
  bool IsFinished() const { return mFinished; }
  bool IsDeactivated() const { return mDeactivated; }
  bool IsSwitchingLanes() const { return mSwitchTime > 0; }
  int GetSwitchTime() const { return mSwitchTime; }
  int GetLaneLock(bool lower) const { return lower ? mLowerLaneLock : mHigherLaneLock; }
  int GetCollisionKind() const { return mCollisionKind; }
  void SetCollisionKind(int kind) { mCollisionKind = kind; }
  int GetLastBumper() const { return mLastBumper; }
  int GetBumps() const { return mBumps; }
  float GetNitro() const { return mNitro; }
  float GetNitroMax() const { return mNitroMax; }
  void SetNitro(float n) { mNitro = n; }
  int GetAzimuth() const { return mAzimuth; }
  int GetVolume() const { return mVolume; }
  bool IsInAir() const { return mInAir; }
  bool WasInBadCameraArea() const { return mLastBadArea; }
  const hmVector3& GetHalfExtents() const { return mHalfExtents; }
  RcSpeedManager& GetSpeedManager() { return mSpeed; }
  const RcSpeedManager& GetSpeedManager() const { return mSpeed; }
  PhysicsVehicle* GetVehicle() const { return mVehicle; }
  RcCarChassis* GetChassis() { return &mChassis; }
  RcCarCollisionListener* GetCollisionListener() const { return mListener; }
  void SetScreenSplit(int split) { mScreenSplit = split; }
  int GetContactCooldown(int other) const { return mContactCooldown[other]; }
  int GetBlockIgnoreTimer() const { return mBlockIgnoreTimer; }
  int GetWarpBackTimer() const { return mWarpBackTimer; }

 private:
  void ClearRaceState();
  void PlaceOnGrid();
  void ClearSwitchState();
  void ClearPowerupState();
  void ClearHintTimer(int type);
  void UpdateHints(int ms);
  void UpdatePowerupTimers(int ms);
  void UpdatePatches();
  void PlaceEffects();
  void UpdateShadow();
  void UpdateWheels();
  void CreateEffects();
  void DestroyEffects();
  void PlaySpeaker(int sound, int volume) const;
  void PlayHud(int sound) const;
  void FollowLane(int ms, float d);
  void SwitchAlong(int ms, float d);
  void Recover();
  hmVector3 LaneDirection(const RcLanePos& pos) const;
  static const RcTrack* Track();

  // Placement on the track.
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  hmVector3 mPrevPos{0.0f, 0.0f, 0.0f};
  hmAngle mHeading;
  RcLanePos mLanePos;
  RcLanePos mSwitchOrigin;
  int mSwitchTime = 0;
  int mSwitchDirection = -1;
  int mLowerLaneLock = 0;
  int mHigherLaneLock = 0;
  hmVector3 mLaneTarget{0.0f, 0.0f, 0.0f};
  // Laps and progress.
  int mCurrentLap = 0;
  int mHighestLap = 0;
  RcLanePos mStartLinePos;
  float mRaceProgress = 0.0f;
  float mPositionProgress = 0.0f;
  float mPositionOffset = 0.0f;
  int mPositionRank = 0;
  int mPlace = 0;
  bool mFinished = false;
  // Identity.
  int mSlot = 0;
  int mEffectVariant = 0;
  int mColourVariant = 0;
  int mController = -1;
  int mIcon = 0;
  int mCarCount = 0;
  RcCarModelType mModelType = RC_VEHICLE_BUGGY;
  RcPatchManager* mPatches = nullptr;
  bool mReady = false;
  bool mPictureInPicture = false;
  bool mSpoilerUpgrade = false;
  // Physics.
  int mBodyHandle = -1;
  PhysicsVehicle* mVehicle = nullptr;
  RcCarChassis mChassis;
  RcCarCollisionListener* mListener = nullptr;
  hmMatrix4 mBodyRenderMatrix;
  hmVector3 mHalfExtents{0.0f, 0.0f, 0.0f};
  // Speed.
  RcSpeedManager mSpeed;
  bool mAccelerating = false;
  bool mStopAfterSwitch = false;
  int mBoostCooldown = 0;
  float mNitroMax = 5.0f;
  float mNitro = 5.0f;
  // Timers.
  int mZapTimer = 0;
  int mSpinTimer = 0;
  int mShieldTimer = -1;
  int mWarpBackTimer = 0;
  int mBlockIgnoreTimer = 0;
  int mSinceContact = kNoContactMs;
  int mContactCooldown[kMaxCars] = {};
  int mAirborneMs = 0;
  int mGroundedMs = 0;
  // Collision state.
  int mCollisionKind = RC_COLLISION_NONE;
  int mLastBumper = -1;
  int mBumps = 0;
  bool mInAir = true;
  bool mDeactivated = false;
  // Camera.
  int mScreenSplit = 3;
  bool mLastBadArea = false;
  bool mOverlayShown = false;
  // Abilities.
  bool mTopSpeedUpgrade = false;
  bool mNitroUpgrade = false;
  bool mStartBoost = false;
  bool mZapUpgrade = false;
  // The held powerup and sound placement.
  GUID mCurPowerup = GUID_BAD;
  int mActivationDelay = -1;
  bool mBadPowerup = false;
  int mTargetedBy = -1;
  int mHudIconTimer = -1;
  bool mFirecracker = false;
  int mHandoverTimer = -1;
  RcCar* mHandoverTarget = nullptr;
  int mGiver = -1;
  int mBeepTimer = 0;
  bool mSpin = false;
  // Hints and statistics.
  int mHintTimers[RC_HINT_COUNT] = {};
  bool mHintShown[RC_HINT_COUNT] = {};
  int mTimeInFirstPlace = 0;
  int mNumPickups = 0;
  int mNumPowerupAttacks = 0;
  // Wheels, effects and the shadow.
  GUID mWheelDust[kNumWheels] = {GUID_BAD, GUID_BAD, GUID_BAD, GUID_BAD};
  float mWheelSpin[kNumWheels] = {};
  hmMatrix4 mWheelMatrices[kNumWheels];
  GUID mAccelEffect = GUID_BAD;
  GUID mDecelEffect = GUID_BAD;
  GUID mPickupEffect = GUID_BAD;
  GUID mExplosionEffect = GUID_BAD;
  GUID mZapHitEffect = GUID_BAD;
  GUID mZapLaunchEffect = GUID_BAD;
  GUID mZappedEffect = GUID_BAD;
  GUID mTrailEffect = GUID_BAD;
  GUID mNitrousEffect = GUID_BAD;
  GUID mShieldEffect = GUID_BAD;
  GUID mBackSpark = GUID_BAD;
  GUID mLeftSpark = GUID_BAD;
  GUID mRightSpark = GUID_BAD;
  hmVector3 mShadowCorners[4];
  hmMatrix4 mFirecrackerMatrix;
  bool mNoDust = false;
  int mAzimuth = 0;
  int mVolume = 100;
  bool mInitialized = false;

  friend class RcCarCollisionListener;
};
