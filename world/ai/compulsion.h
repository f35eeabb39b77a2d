// A drive of an AI brain and the order it publishes: an edict to walk to a
// tag point, play an animation or hold a conversation pose, which the kid's
// AI control carries out and marks accomplished.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "foundation/math/hmtagpoint.h"
#include "world/charactermovement.h"

class AIEntity;

// The level of detail handed to expiry tests and interpreters: 0 follows only
// critical points of interest, 1 is normal.
enum AIThinkLoD : int { AI_LOD_CRITICAL = 0, AI_LOD_NORMAL = 1 };

struct EdictMovementInfo {
  hmTagPoint mTarget;
  float mTolerance = 0.0f;
  Enums::AIWanderType mWanderType = Enums::AI_WANDER_NONE;
  bool mFaceWhileMoving = false;
};

struct EdictAnimationInfo {
  AnimationStateGraph::AnimStates mState = static_cast<AnimationStateGraph::AnimStates>(-1);
  int mDurationMs = -1;  // -1: the animation's own length
  float mStartTime = -1.0f;  // below 0: from the beginning
  bool mHasDirection = false;
  hmAngle mDirection;
};

struct EdictConversationInfo {
  int mDurationMs = -1;  // -1: until ended from outside
  bool mHasFacing = false;
  hmAngle mFacing;
};

class Edict {
 public:
  enum Kind : int { kNone = -1, kMovement = 0, kAnimation = 1, kUnused = 2, kConversation = 3 };

  void SetMovementInfo(const hmTagPoint* target, float tolerance, Enums::AIWanderType type, bool faceWhileMoving);
  void SetAnimationInfo(int animState, int durationMs, const hmAngle* direction, float startTime);
  void SetAnimationDirection(const hmAngle* direction);

  int mKind = kNone;
  EdictMovementInfo mMovement;
  EdictAnimationInfo mAnimation;
  EdictConversationInfo mConversation;
  bool mAccomplished = false;
};

class Compulsion {
 public:
  Compulsion(AIEntity* owner, unsigned char priority) : mOwner(owner), mPriority(priority) {}
  virtual ~Compulsion() = default;
  Compulsion(const Compulsion&) = delete;
  Compulsion& operator=(const Compulsion&) = delete;

  virtual const char* GetName() const = 0;
  virtual bool IsInterruptible() const { return true; }
  virtual bool HasExpired(AIThinkLoD lod) = 0;
  // True when a new edict is ready.
  virtual bool Think(int ms) = 0;
  virtual void Activate() { mActive = true; }
  virtual void Deactivate() { mActive = false; }

  // Skip, walk or run by the owner's traits; the run share is what is left.
  Enums::AIWanderType GetRandomAIWanderType() const;

  AIEntity* GetOwner() const { return mOwner; }
  unsigned char GetPriority() const { return mPriority; }
  bool IsActive() const { return mActive; }
  const Edict& GetEdict() const { return mEdict; }
  Edict& GetEdict() { return mEdict; }

 protected:
  AIEntity* mOwner;
  bool mActive = false;
  unsigned char mPriority;
  Edict mEdict;
};
