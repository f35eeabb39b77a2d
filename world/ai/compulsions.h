// The simple drives of the walkable world's kids: wandering about the spawn
// region, looping one animation, and walking to one point with a callback.
#pragma once

#include "world/ai/compulsion.h"

class Placeable;

class WanderCompulsion : public Compulsion {
 public:
  static constexpr int kStuckSampleMs = 500;
  static constexpr float kStuckSpeed = 1.0f;  // m/s

  using Compulsion::Compulsion;
  const char* GetName() const override { return "WanderCompulsion"; }
  bool HasExpired(AIThinkLoD) override { return mElapsed > mDuration; }
  bool Think(int ms) override;
  void Activate() override;
  ~WanderCompulsion() override;

  const hmVector3& GetDestination() const { return mDestination; }
  int GetDuration() const { return mDuration; }
  bool IsStuck() const { return mStuck; }

 private:
  hmVector3 mDestination{0.0f, 0.0f, 0.0f};
  int mElapsed = 0;
  int mDuration = 0;
  hmVector3 mLastSampled{0.0f, 0.0f, 0.0f};
  int mStuckTimer = 0;
  bool mStuck = false;
  bool mOrderIssued = false;
};

class StaticAnimCompulsion : public Compulsion {
 public:
  // The linked placeable is the one whose animation the kid keeps in step
  // with (null when none).
  StaticAnimCompulsion(AIEntity* owner, unsigned char priority, int animState, const Placeable* linked)
      : Compulsion(owner, priority), mAnimState(animState), mLinked(linked) {}
  ~StaticAnimCompulsion() override;
  const char* GetName() const override { return "StaticAnimCompulsion"; }
  bool HasExpired(AIThinkLoD) override;
  bool Think(int ms) override;

 private:
  int mAnimState;
  const Placeable* mLinked;
  bool mOrderIssued = false;
};

class MoveToPointCompulsion : public Compulsion {
 public:
  using Callback = void (*)(void*);
  using Compulsion::Compulsion;
  const char* GetName() const override { return "MoveToPointCompulsion"; }
  bool HasExpired(AIThinkLoD) override { return false; }
  bool Think(int ms) override;
  void SetDestination(const hmTagPoint* target, Callback callback, void* data);
  void SetAIWanderType(Enums::AIWanderType type) { mWanderType = type; }

 private:
  Enums::AIWanderType mWanderType = Enums::AI_WANDER_RUN;
  bool mHasDestination = false;
  hmTagPoint mDestination;
  Callback mCallback = nullptr;
  void* mData = nullptr;
  bool mOrderIssued = false;
  bool mDone = false;
};
