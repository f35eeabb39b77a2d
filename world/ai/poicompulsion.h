// The drives that take a kid to a point of interest, wait there for its group
// and use it: an action point plays its animation, a talk point holds a
// conversation pose. On the way the kid avoids obstacles with a fan of rays,
// gives way to the player and shows frustration when it cannot get through.
#pragma once

#include "world/ai/compulsion.h"

class ActionPoI;
class Character;
class PoI;
class PoIInterpreter;
class TalkPoI;

class PoICompulsion : public Compulsion {
 public:
  static constexpr int kNumRays = 7;
  static constexpr int kStraightAhead = 3;
  static constexpr float kRayAngles[kNumRays] = {1.832596f,  1.047198f,  0.523599f, 0.0f,
                                                 -0.523599f, -1.047198f, -1.832596f};
  static constexpr float kRayDistances[kNumRays] = {0.25f, 0.25f, 0.4f, 0.5f, 0.4f, 0.25f, 0.25f};
  static constexpr int kNumIdles = 5;
  static const AnimationStateGraph::AnimStates kWaitIdles[kNumIdles];
  static constexpr AnimationStateGraph::AnimStates kFrustrationAnimation = AnimationStateGraph::ANIM_AI_FRUSTRATION;
  static constexpr float kDetourDistance = 4.0f;

  using Compulsion::Compulsion;
  ~PoICompulsion() override;
  bool HasExpired(AIThinkLoD lod) override;
  bool Think(int ms) override;
  void Activate() override;
  void Deactivate() override;
  virtual bool ShouldUsePoI() const = 0;
  // The use edict; returns its duration in ms, -1 endless.
  virtual int SetPoIEdict() = 0;

  Character* IsHigherPriorityCharacterInPath(const hmVector3* from, const hmVector3* to, bool wasBlocked) const;
  bool MoveWithObstacleAvoidance(float maxLength, const hmVector3* target, hmVector3* out);
  int GetAvoidanceDirection() const { return mAvoidance; }
  bool IsFrustrated() const { return mFrustrated; }
  bool IsUsing() const { return mUsing; }
  Character* GetBlocker() const { return mBlocker; }

 protected:
  // Whether the world blocks the segment (layer 1). Tests replace it.
  virtual bool IsRayBlocked(const hmVector3& from, const hmVector3& to) const;
  void ChooseIdleAnimation();
  void SetFrustration();
  void StandStill();
  hmVector3 KidPosition() const;

  const PoI* mPoI = nullptr;
  PoIInterpreter* mInterpreter = nullptr;
  bool mUseIt = false;
  int mUseTimeLeft = 0;
  bool mInfiniteUse = false;
  int mWaitTime = 0;
  int mTimeWaited = 0;
  bool mUsing = false;
  int mWanderType = Enums::AI_WANDER_RUN;
  Character* mBlocker = nullptr;
  int mIdleTimeLeft = 0;
  AnimationStateGraph::AnimStates mIdleAnimation = static_cast<AnimationStateGraph::AnimStates>(-1);
  bool mIdlePlaying = false;
  int mAvoidance = -1;
  bool mFrustrated = false;
  int mFrustrationLeft = 0;
  bool mEverFrustrated = false;
};

class ActionPoICompulsion : public PoICompulsion {
 public:
  using PoICompulsion::PoICompulsion;
  const char* GetName() const override { return "ActionPoICompulsion"; }
  void Initialize(PoIInterpreter* interpreter, const ActionPoI* poi);
  bool ShouldUsePoI() const override { return mShouldUse; }
  int SetPoIEdict() override;

 private:
  const ActionPoI* mAction = nullptr;
  bool mShouldUse = false;
};

class TalkPoICompulsion : public PoICompulsion {
 public:
  using PoICompulsion::PoICompulsion;
  const char* GetName() const override { return "TalkPoICompulsion"; }
  void Initialize(PoIInterpreter* interpreter, const TalkPoI* poi);
  bool ShouldUsePoI() const override { return true; }
  int SetPoIEdict() override;

 private:
  const TalkPoI* mTalk = nullptr;
};
