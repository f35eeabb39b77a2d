// One kid's side of the points of interest: how bored it is of each point and
// when it last used it, the point it was assigned (the root, where it entered
// a chain), the chain point it is at now and its default point; offers its
// brain a drive to the current point when that beats the brain's own.
#pragma once

#include "world/ai/aientity.h"

class PoI;

struct PoIMemory {
  static constexpr int kMaxSinceUsed = 300000;
  unsigned int mBoredom = 0;
  int mSinceUsed = kMaxSinceUsed;
  bool mFilterPassed = false;
  bool mFilterTested = false;
};

class PoIInterpreter {
 public:
  static constexpr int kMaxPoIs = 120;

  explicit PoIInterpreter(AIEntity* owner);
  virtual ~PoIInterpreter();
  PoIInterpreter(const PoIInterpreter&) = delete;
  PoIInterpreter& operator=(const PoIInterpreter&) = delete;

  Compulsion* Think(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod);
  // The kid's character slot.
  int GetIndex() const;
  unsigned char GetDesirability(const PoI* p) const;
  unsigned char GetPriority(const PoI* p) const;
  bool IsAvailable(const PoI* p) const;
  unsigned char CalculateDesirability(const PoI* p);
  bool CanSwitchPoIs() const;
  void AssignPoI(PoI* p);
  void AssignCurrentPoI(PoI* p);
  void CleanupCurrentPoI();
  void CleanupRootPoI();
  void SetUsingPoI(const PoI* p);
  PoI* SetPoIFinished(const PoI* p);
  void SetBoredom(const PoI* p);
  Compulsion* GeneratePoICompulsion(const PoI* p, unsigned char priority);
  void UpdatePoIMemory(int ms);
  // The area's points are going: lets go of every point held.
  void ForgetPoIs();
  bool CheckGroupValidity() const;
  PoI* GetNextChainedPoI();

  AIEntity* GetOwner() const { return mOwner; }
  PoI* GetRootPoI() const { return mRoot; }
  PoI* GetCurrentPoI() const { return mCurrent; }
  PoI* GetDefaultPoI() const { return mDefault; }
  bool IsUsing() const { return mUsing; }
  const PoIMemory& GetMemory(const PoI* p) const;

 private:
  PoIMemory& Memory(const PoI* p);

  AIEntity* mOwner;
  PoI* mRoot = nullptr;
  PoI* mCurrent = nullptr;
  PoI* mDefault = nullptr;
  unsigned char mCurrentDesirability = 0;
  bool mUsed = false;
  bool mUsing = false;
  bool mWalkingBackwards = false;
  PoIMemory mMemories[kMaxPoIs];
  int mUninterruptibleInterested = 0;
  int mUninterruptibleUsage = 0;
  int mInterestedTime = 0;
  int mUsingTime = 0;
};
