// The tetherball game's brain for each kid: it walks the kid into place beside
// the pole whenever the player distance changes, and for the computer opponent
// it decides, once per visit of the ball to its half, where and how it swings.
#pragma once

#include "foundation/math/hmangle.h"
#include "minigames/court/tetherballtypes.h"
#include "world/ai/aientity.h"

class Tetherball;
class MGTetherball;

// The seven chances of the computer's swing, in percent.
struct TetherballAIChances {
  unsigned char mTooFast = 0, mTooSlow = 0, mWrongHeight = 0, mPowerHit = 0, mMegaHit = 0, mPowerMessUp = 0,
                mMegaMessUp = 0;
};

class TetherballAIEntity : public AIEntity {
 public:
  static constexpr unsigned char kMovePriority = 40;
  static constexpr unsigned char kHitPriority = 50;
  static constexpr float kRopeClearance = 0.55f;

  explicit TetherballAIEntity(Character* character) : AIEntity(character) {}

  void Initialize(bool enabled, AITetherballDifficultyType type, hmAngle poleAngle);
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;
  bool IsInPosition(float tolerance) const;
  bool IsSwinging() const;
  // Where the kid should stand: level with the rope top, clear of the rope.
  hmVector3 TargetPoint() const;
  // Whether the ball is in this kid's half, going the way of `sign`.
  bool BallInHalf(float sign) const;

  Tetherball* mBall = nullptr;
  hmAngle mCentreAngle;
  float mSign = 1.0f;
  bool mAccelerate = false;
  unsigned mCharge = 0;
  MGTetherballPlayerDistance mDistance = TB_DISTANCE_FAR;
  TetherballAIChances mChances;
  bool mEnabled = false;
  hmAngle mPoleAngle;
};

class TetherballMoveCompulsion : public Compulsion {
 public:
  TetherballMoveCompulsion(AIEntity* owner, unsigned char priority);
  const char* GetName() const override { return "TetherballMoveCompulsion"; }
  bool IsInterruptible() const override { return true; }
  bool HasExpired(AIThinkLoD lod) override;
  bool Think(int ms) override;

  TetherballAIEntity* mEntity;
  Tetherball* mBall = nullptr;
  bool mDone = false;
};

class TetherballHitCompulsion : public Compulsion {
 public:
  TetherballHitCompulsion(AIEntity* owner, unsigned char priority) : Compulsion(owner, priority) {}
  const char* GetName() const override { return "TetherballHitCompulsion"; }
  bool IsInterruptible() const override { return true; }
  bool HasExpired(AIThinkLoD lod) override;
  bool Think(int ms) override;
  void Activate() override;

  void SetAttributes(hmAngle centre, float sign, bool accelerate, MGTetherballPlayerDistance distance,
                     unsigned charge, hmAngle poleAngle);
  void SetDifficultyVariables(const TetherballAIChances& chances) { mChances = chances; }

  Tetherball* mBall = nullptr;
  MGTetherballHitType mDecidedHitType = TB_HIT_NONE;
  int mAttempt = -1;
  hmAngle mSwingAngle;
  hmAngle mCentreAngle;
  float mSign = 1.0f;
  bool mAccelerate = false;
  MGTetherballPlayerDistance mDistance = TB_DISTANCE_FAR;
  unsigned mCharge = 0;
  TetherballAIChances mChances;
  // Radians by player distance.
  float mReturnPre[3] = {}, mReturnPost[3] = {}, mAccelPre[3] = {}, mAccelPost[3] = {};
  hmAngle mPoleAngle;
};

// The running tetherball game, or null.
MGTetherball* RunningTetherball();
