// The driver of a computer car: a brain without a character that keeps a
// mood changing with the race and with time, and every race frame picks one
// driving drive by chance from a table of the driver's level and mood. The
// drives steer between lanes and set the car's speed multiplier; some use or
// seek powerups, chase another car or keep near the human player. Each drive
// lives for one frame; what must last lives in the brain.
#pragma once

#include "world/ai/aientity.h"
#include "world/ai/compulsion.h"

class RcCar;
class RcTrack;
struct RcPowerupLocation;

enum RCCARS_AI_STATES : int {
  RCCARS_AI_NORMAL = 0,
  RCCARS_AI_TAKING_LEAD = 1,
  RCCARS_AI_RELAXING = 2,
  RCCARS_AI_PROVOKE = 3,
  RCCARS_AI_ANGRY = 4,
  RCCARS_AI_NUM_STATES = 5,
};

class RcDriverAIEntity : public AIEntity {
 public:
  static constexpr int kNumLevels = 5;
  static constexpr int kNumCompulsions = 9;
  static constexpr int kNameLength = 20;
  static constexpr int kEvaluationMs = 100;
  static constexpr int kMoodJitterMs = 2000;
  static constexpr int kLaneChangeWaitMs = 5000;
  static constexpr int kSidePushCooldownMs = 300;
  static constexpr int kQuickBoostWindowMs = 100;
  static constexpr unsigned char kPriority = 50;
  static constexpr float kAccelerateBelowSpeed = 32.0f;

  static const char sAIStateNames[RCCARS_AI_NUM_STATES][kNameLength];
  static const char sAICharacterNames[kNumLevels][kNameLength];
  static const char sAICompulsionNames[kNumCompulsions][kNameLength];

  // Shared by every driver, filled once a race by the readers.
  static float sProbablityTable[kNumLevels][RCCARS_AI_NUM_STATES][kNumCompulsions];
  static float sTransitionProbs[RCCARS_AI_NUM_STATES][RCCARS_AI_NUM_STATES];
  static int sStateTimes[RCCARS_AI_NUM_STATES];
  struct LevelInfo {
    bool mSlowDownChevronAvoidance;
    bool mSpeedUpChevronAwareness;
  };
  static LevelInfo mLevelInfo[kNumLevels];

  static void ReadProbabilityTables();
  static void ReadStateTransitions();
  static void ReadStateDurations();
  static void ReadLevelInfo();

  explicit RcDriverAIEntity(Character* character);

  void Reset();
  void Update(int ms) override;
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

  // A row that never exceeds the draw keeps the current mood.
  RCCARS_AI_STATES SelectNextState(RCCARS_AI_STATES from);
  Compulsion* SelectCompulsion();

  bool IsLeading() const;
  bool IsLastPlace() const;
  // Reads and clears the car's flag.
  bool IsBadPowerupApplied();
  bool CanChangeLane() const { return mLaneChangeTimer > kLaneChangeWaitMs; }
  RcCar* GetClosestCar(bool ahead) const;
  RcCar* GetClosestPlayerCar(bool ahead) const;

  void SetTrack(RcTrack* track) { mTrack = track; }
  void SetCar(RcCar* car) { mCar = car; }
  void SetLevel(int level) { mLevel = level < 0 ? 0 : (level >= kNumLevels ? kNumLevels - 1 : level); }
  void SetSpeedFactor(float f) { mSpeedFactor = f; }
  void SetStartBoostUsed(bool used) { mStartBoostUsed = used; }
  void SetMood(RCCARS_AI_STATES mood) { mMood = mood; }
  void SetMoodTimer(int ms) { mMoodTimer = ms; }

  RcTrack* GetTrack() const { return mTrack; }
  RcCar* GetCar() const { return mCar; }
  RCCARS_AI_STATES GetMood() const { return mMood; }
  int GetMoodTimer() const { return mMoodTimer; }
  int GetLevel() const { return mLevel; }
  float GetSpeedFactor() const { return mSpeedFactor; }
  int GetLaneChangeTimer() const { return mLaneChangeTimer; }
  int GetSidePushCooldown() const { return mSidePushCooldown; }
  bool IsStartBoostUsed() const { return mStartBoostUsed; }
  RcPowerupLocation* GetLockedLocation() const { return mLockedLocation; }
  int GetTargetedCar() const { return mTargetedCar; }

  // For the drives. One lane change towards `lane` when the car allows it;
  // true when it changed, which restarts the lane-change timer.
  bool SteerTowards(int lane);
  // The car's race progress within its current highest lap.
  float GetLapProgress() const;
  bool IsRacing() const;
  void Accelerate(float multiplier) const;
  void SetPushTarget(RcCar* car) { mPushTarget = car; }
  RcCar* GetPushTarget() const { return mPushTarget; }
  void SetSidePushCooldown(int ms) { mSidePushCooldown = ms; }
  void SetLockedLocation(RcPowerupLocation* l) { mLockedLocation = l; }
  void SetTargetedCar(int slot) { mTargetedCar = slot; }

 private:
  bool RunTransition();

  RcTrack* mTrack = nullptr;
  RcCar* mCar = nullptr;
  RCCARS_AI_STATES mMood = RCCARS_AI_NORMAL;
  int mMoodTimer = 0;
  int mEvaluationTimer = 0;
  int mLaneChangeTimer = 0;
  int mLevel = 0;
  float mSpeedFactor = 1.0f;
  int mSidePushCooldown = -1;
  RcCar* mPushTarget = nullptr;
  bool mStartBoostUsed = false;
  RcPowerupLocation* mLockedLocation = nullptr;
  int mTargetedCar = -1;
};

// The base of every drive: keeps the car going and steers by the speed
// strips as the driver's level knows them.
class RcDrivingCompulsion : public Compulsion {
 public:
  explicit RcDrivingCompulsion(AIEntity* owner) : Compulsion(owner, RcDriverAIEntity::kPriority) {}
  const char* GetName() const override { return "RcDrivingCompulsion"; }
  bool IsInterruptible() const override { return true; }
  bool HasExpired(AIThinkLoD lod) override;
  // False: the drives publish no edict.
  bool Think(int ms) override;

 protected:
  RcDriverAIEntity* Driver() const { return static_cast<RcDriverAIEntity*>(mOwner); }
  // The base drive's work; false when the drive must do nothing more.
  bool Drive();
};

class RcSpeedUpCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};

class RcSlowDownCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};

class RcUsePowerupCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};

class RcCollisionCourseCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
  void Activate() override;
  void Deactivate() override;

 private:
  RcCar* mTarget = nullptr;
};

class RcPushBackCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};

class RcByPassCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
  void Activate() override;
  void Deactivate() override;

 private:
  RcCar* mTarget = nullptr;
};

class RcChangeLaneCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};

class RcUseShieldCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};

class RcQuickBoostCompulsion : public RcDrivingCompulsion {
 public:
  using RcDrivingCompulsion::RcDrivingCompulsion;
  bool Think(int ms) override;
};
