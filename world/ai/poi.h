// Points of interest (places where a kid does something: an action point
// plays an animation, a talk point holds a conversation pose) and the groups
// of points that are used together, read from the attribute database.
#pragma once

#include <cstdint>

#include "foundation/base/GUID.h"
#include "foundation/math/hmtagpoint.h"

class AIEntity;
class PoIGroup;

class PoI {
 public:
  using Key = uint64_t;
  static constexpr int kMaxTagPoints = 8;
  static constexpr int kMaxTimeSinceInterest = 3600000;

  // The names' keys, made once when the AI system starts.
  enum Attribute : int {
    kActive, kArea, kType, kCritical, kDefaultBehaviour, kDurationInfinite, kExpiry, kSpeed, kTarget,
    kTargetCharacter, kPosition, kPositionType, kNumTagPoints, kInterestChance, kInterestProximity,
    kDurationMin, kDurationMax, kBoredomMin, kBoredomMax, kRechargeMin, kRechargeMax, kRechargeInitialMin,
    kRechargeInitialMax, kWaitMin, kWaitMax, kUninterruptibleWaitMin, kUninterruptibleWaitMax,
    kUninterruptibleUseMin, kUninterruptibleUseMax, kFilterCharacter, kFilterSpawnTable, kFilterGender,
    kChainType, kChainPrevious, kChainContinueChance, kActionAnimation, kActionAnimationChance, kNumAttributes
  };
  static void InitializeDatabaseKeys();
  static void UnInitializeDatabaseKeys();
  static Key sClassKeyPoIs;
  static Key sAttributeKeys[kNumAttributes];
  static Key sAttributeKeyTagPoints[kMaxTagPoints];
  static bool sKeysComputed;

  PoI(int id, Key key);
  virtual ~PoI() = default;
  PoI(const PoI&) = delete;
  PoI& operator=(const PoI&) = delete;
  // 0 an action point, 1 a talk point.
  virtual int GetType() const = 0;

  void Think(int ms);
  bool CheckFilterCriteria(const AIEntity* e) const;
  bool CheckInterestProximity(const AIEntity* e) const;
  void SetInterested(const AIEntity* e);
  void ClearInterested(const AIEntity* e);
  bool IsBeingUsed() const { return mInterested != GUID_BAD; }
  int PickTagPoint();
  void GetTargetPosition(hmTagPoint* out) const;
  hmTagPoint GetPosition() const;
  const hmTagPoint& GetTagPointOffset(int i) const;
  hmTagPoint GetTagPointPosition(int i) const;
  hmTagPoint GetUsePosition() const;
  bool GetRelativeDirection(const hmVector3* from, hmAngle* out) const;

  int GetRandomDuration() const;
  int GetRandomBoredom() const;
  int GetRandomRecharge() const;
  int GetRandomInitialRecharge() const;
  int GetRandomWaitTime() const;
  int GetUninterruptibleInterestedTime() const;
  int GetUninterruptibleUsageTime() const;

  // Element 0 of an attribute of this point's collection; 0, false or empty
  // when missing. The database does not change while an area is loaded, so
  // every value is read once, when the point is made.
  bool GetDatabaseBool(Attribute a) const;
  int GetDatabaseInt32(Attribute a) const;
  unsigned char GetDatabaseUInt8(Attribute a) const;
  float GetDatabaseFloat(Attribute a) const;
  int GetDatabaseEnum(Attribute a) const { return GetDatabaseInt32(a); }
  bool GetDatabaseVector4(Key attribute, float out[4]) const;
  Key GetDatabaseRefSpecKey(Attribute a) const;
  int GetDatabaseAnimationIndex(Attribute a) const;
  static int GetPoITypeFromDatabase(Key key);
  static int GetPoIAreaFromDatabase(Key key);

  bool IsCritical() const { return GetDatabaseBool(kCritical); }
  bool IsDefault() const { return GetDatabaseBool(kDefaultBehaviour); }
  bool IsRecharging() const { return mRechargeLeft > 0; }

  int mId;
  Key mKey;
  bool mChained = false;
  int mNext = 0, mPrevious = 0;
  PoIGroup* mGroup = nullptr;
  int mGroupIndex = -1;
  bool mActive = false;
  float mInterestProximity = 0.0f;
  int mRechargeLeft = 0;
  int mSinceInterest = 0;
  int mChosenTagPoint = -1;
  GUID mTargetCharacter = GUID_BAD;
  GUID mInterested = GUID_BAD;
  hmTagPoint mPosition;
  int mNumTagPoints = 0;
  hmTagPoint mTagPoints[kMaxTagPoints];

 private:
  void ReadAttributes();
  int mValues[kNumAttributes] = {};  // numbers and flags
  Key mRefs[kNumAttributes] = {};    // referenced collections
  int mAnimation = -1;               // the action animation's state
};

class ActionPoI : public PoI {
 public:
  using PoI::PoI;
  int GetType() const override { return 0; }
};

class TalkPoI : public PoI {
 public:
  using PoI::PoI;
  int GetType() const override { return 1; }
};

class PoIGroup {
 public:
  using Key = uint64_t;
  static constexpr int kMaxMembers = 8;
  enum Attribute : int { kArea, kPois, kRequired, kMinCharacters, kAllowWait, kForceFinish, kNumAttributes };
  static void InitializeDatabaseKeys();
  static void UnInitializeDatabaseKeys();
  static Key sClassKeyPoIGroups;
  static Key sAttributeKeys[kNumAttributes];
  static bool sKeysComputed;

  explicit PoIGroup(Key key);
  virtual ~PoIGroup() = default;
  PoIGroup(const PoIGroup&) = delete;
  PoIGroup& operator=(const PoIGroup&) = delete;

  bool IsBeingUsed() const;
  bool IsSatisfied() const;
  bool IsEveryoneReady() const;
  static int GetPoIAreaFromDatabase(Key key);
  static PoI* GetPoIFromRefSpecKey(Key key);

  Key mKey;
  PoI* mMembers[kMaxMembers] = {};
  bool mRequired[kMaxMembers] = {};
  uint8_t mNumMembers = 0;
  uint8_t mMinCharacters = 1;
  bool mForceFinish = false;
  bool mAllowWait = false;
};
