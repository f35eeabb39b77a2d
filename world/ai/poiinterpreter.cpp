/*
 * Keeps one kid's dealings with points of interest: which it holds, how much it wants others, and
 * which drive serves the current one. The root is the point the kid has claimed, and the current
 * point is the link of the root's chain it is at now; for a single point they are the same. Think
 * ages the memories, falls back on the default point, drops what has expired or lost its group,
 * and offers a drive. That drive reports back through SetUsingPoI and SetPoIFinished, which move
 * the kid along the chain or release the root.
 */
#include "world/ai/poiinterpreter.h"

#include <algorithm>
#include <cmath>

#include "world/ai/poi.h"
#include "world/ai/poicompulsion.h"
#include "world/ai/poimanager.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/spawnmanager.h"

namespace {

PoIManager* Manager() {
  ZizizurEvor* ai = ZizizurEvor::Get();
  return ai != nullptr ? ai->GetPoIManager() : nullptr;
}

// The low 20 bits of an id are its index, so 0x300005 gives 5.
int IndexOf(const PoI* p) { return p->mId & 0xFFFFF; }

}  // namespace

PoIInterpreter::PoIInterpreter(AIEntity* owner) : mOwner(owner) {
  const Character* c = owner != nullptr ? owner->GetCharacter() : nullptr;
  if (c != nullptr && c->mSpawnRegion != nullptr)
    if (PoIManager* m = Manager()) {
      PoI* p = m->GetPoIFromKey(c->mSpawnRegion->GetDefaultPoIKey(c->GetID()));
      // The spawn region's point becomes the fallback only if its data marks it as default
      // behaviour.
      if (p != nullptr && p->IsDefault()) mDefault = p;
    }
}

PoIInterpreter::~PoIInterpreter() {
  // Gives up the claim on the root, which would otherwise go on counting as used by this kid.
  if (mCurrent != nullptr) CleanupRootPoI();
}

int PoIInterpreter::GetIndex() const {
  const Character* c = mOwner != nullptr ? mOwner->GetCharacter() : nullptr;
  return c != nullptr ? c->GetID().GetSlot() : -1;
}

// An index beyond the table falls back on slot 0, which keeps the access in bounds but makes such
// points share one memory.
PoIMemory& PoIInterpreter::Memory(const PoI* p) {
  const int i = IndexOf(p);
  return mMemories[i < kMaxPoIs ? i : 0];
}

const PoIMemory& PoIInterpreter::GetMemory(const PoI* p) const {
  const int i = IndexOf(p);
  return mMemories[i < kMaxPoIs ? i : 0];
}

// Adds up to 35 for nearness, 65 for time since use and 25 for a group to a base of 1, or 200 when
// critical. An ordinary group point 20 away, last used 165000 ms ago, scores 1 + 26 + 32 + 25 =
// 84. The sum is at least 1, which leaves 0 free to mean refused in CalculateDesirability, and the
// cap at 255 keeps it from wrapping in the return type.
unsigned char PoIInterpreter::GetDesirability(const PoI* p) const {
  int sum = p->IsCritical() ? 200 : 1;
  const Character* c = mOwner != nullptr ? mOwner->GetCharacter() : nullptr;
  float d = 50.0f;
  if (c != nullptr) {
    const hmVector3 at = p->GetPosition().GetPos();
    const float dx = at.x - c->GetPosition().x, dz = at.z - c->GetPosition().z;
    d = std::sqrt(dx * dx + dz * dz);
  }
  d = std::clamp(d, 10.0f, 50.0f);
  sum += static_cast<int>(35.0f * (1.0f - (d - 10.0f) / 40.0f));
  const int t = std::clamp(GetMemory(p).mSinceUsed, 30000, PoIMemory::kMaxSinceUsed);
  sum += (t - 30000) * 65 / 270000;
  if (p->mGroup != nullptr) sum += 25;
  return static_cast<unsigned char>(std::min(sum, 255));
}

// A group that allows waiting ranks below a single point, so other behaviour can more easily win
// over it; required members rank above optional ones.
unsigned char PoIInterpreter::GetPriority(const PoI* p) const {
  if (p->IsCritical()) return 99;
  if (p->mGroup == nullptr) return 50;
  const bool required = p->mGroupIndex >= 0 && p->mGroup->mRequired[p->mGroupIndex];
  if (p->mGroup->mAllowWait) return required ? 30 : 25;
  return required ? 55 : 50;
}

bool PoIInterpreter::IsAvailable(const PoI* p) const {
  return mOwner != nullptr && GetPriority(p) > mOwner->CalculateCurrentPriority();
}

bool PoIInterpreter::CanSwitchPoIs() const {
  if (mCurrent == nullptr) return true;
  if (mUsing) return mUsingTime > mUninterruptibleUsage;
  return mInterestedTime > mUninterruptibleInterested;
}

// Returns 0 for a point the kid may not or will not take now. A tie goes to the current point, so
// equal scores do not make the kid switch. The filter is tested last and its result kept in the
// memory, so later calls reuse it.
unsigned char PoIInterpreter::CalculateDesirability(const PoI* p) {
  if (!CanSwitchPoIs()) return 0;
  const unsigned char d = GetDesirability(p);
  if (mCurrent != nullptr && mCurrentDesirability >= d) return 0;
  PoIMemory& m = Memory(p);
  if (m.mBoredom > 0) return 0;
  if (!p->CheckInterestProximity(mOwner)) return 0;
  if (!m.mFilterTested) {
    m.mFilterPassed = p->CheckFilterCriteria(mOwner);
    m.mFilterTested = true;
  }
  return m.mFilterPassed ? d : 0;
}

// Releases the old root before mRoot is overwritten, as the cleanup works on that member. With
// null it only releases.
void PoIInterpreter::AssignPoI(PoI* p) {
  CleanupRootPoI();
  mRoot = p;
  if (p != nullptr) {
    p->SetInterested(mOwner);
    p->mSinceInterest = 0;
  }
  AssignCurrentPoI(p);
}

// Also used for a step along a chain, so it leaves the root and its claim alone.
void PoIInterpreter::AssignCurrentPoI(PoI* p) {
  CleanupCurrentPoI();
  mCurrent = p;
  if (p != nullptr) {
    p->PickTagPoint();
    p->mSinceInterest = 0;
    mCurrentDesirability = GetDesirability(p);
    mUninterruptibleInterested = p->GetUninterruptibleInterestedTime();
    mUninterruptibleUsage = p->GetUninterruptibleUsageTime();
  }
  mInterestedTime = mUsingTime = 0;
}

void PoIInterpreter::CleanupCurrentPoI() {
  mCurrent = nullptr;
  mCurrentDesirability = 0;
  mUsing = false;
  mInterestedTime = mUsingTime = 0;
}

void PoIInterpreter::CleanupRootPoI() {
  CleanupCurrentPoI();
  if (mRoot != nullptr) {
    // Only a root that was used brings boredom and recharge; one given up on the way can be chosen
    // again at once.
    if (mUsed) {
      SetBoredom(mRoot);
      mRoot->mRechargeLeft = mRoot->GetRandomRecharge();
    }
    mRoot->ClearInterested(mOwner);
  }
  mRoot = nullptr;
  mUsed = false;
}

// mUsing ends with the current point, while mUsed lasts until the root is released, so one used
// link marks the whole chain.
void PoIInterpreter::SetUsingPoI(const PoI* p) {
  mUsed = mUsing = true;
  if (p != nullptr) Memory(p).mSinceUsed = 0;
}

// A report for anything but the current point is ignored, because a drive may report the same
// point twice. Returns the new current point, which may be the default, or null.
PoI* PoIInterpreter::SetPoIFinished(const PoI* p) {
  if (p == nullptr || p != mCurrent) return nullptr;
  if (PoI* n = GetNextChainedPoI()) {
    AssignCurrentPoI(n);
  } else {
    CleanupRootPoI();
    if (mDefault != nullptr) AssignPoI(mDefault);
  }
  return mCurrent;
}

void PoIInterpreter::SetBoredom(const PoI* p) {
  if (p != nullptr) Memory(p).mBoredom = static_cast<unsigned int>(p->GetRandomBoredom());
}

Compulsion* PoIInterpreter::GeneratePoICompulsion(const PoI* p, unsigned char priority) {
  // The type number decides the cast, so it has to match the class that returns it.
  switch (p->GetType()) {
    case 0:
      if (auto* c = NewCompulsion<ActionPoICompulsion>(mOwner, priority)) {
        c->Initialize(this, static_cast<const ActionPoI*>(p));
        return c;
      }
      return nullptr;
    case 1:
      if (auto* c = NewCompulsion<TalkPoICompulsion>(mOwner, priority)) {
        c->Initialize(this, static_cast<const TalkPoI*>(p));
        return c;
      }
      return nullptr;
    default: return nullptr;
  }
}

void PoIInterpreter::UpdatePoIMemory(int ms) {
  const unsigned int step = ms > 0 ? static_cast<unsigned int>(ms) : 0u;
  for (PoIMemory& m : mMemories) {
    // Boredom is unsigned, so it is compared before the subtraction; otherwise it would wrap to a
    // huge value.
    m.mBoredom = m.mBoredom > step ? m.mBoredom - step : 0u;
    m.mSinceUsed = std::min(m.mSinceUsed + ms, PoIMemory::kMaxSinceUsed);
  }
}

void PoIInterpreter::ForgetPoIs() {
  CleanupRootPoI();
  mDefault = nullptr;
  mWalkingBackwards = false;
}

// A group that allows waiting may be incomplete, and one that forces the finish may become so
// during use.
bool PoIInterpreter::CheckGroupValidity() const {
  const PoIGroup* g = mCurrent != nullptr ? mCurrent->mGroup : nullptr;
  if (g == nullptr || g->mAllowWait) return true;
  if (mUsing && g->mForceFinish) return true;
  return g->IsSatisfied();
}

PoI* PoIInterpreter::GetNextChainedPoI() {
  if (mRoot == nullptr || mCurrent == nullptr || !mRoot->mChained) return nullptr;
  int next = mWalkingBackwards ? mCurrent->mPrevious : mCurrent->mNext;
  if (next == 0) {
    // An id of 0 marks the end of the chain. Type 1 turns round: with A, B, C the kid goes from C
    // back to B, and from A forward to B again. Type 2 starts over at the root.
    switch (mRoot->GetDatabaseEnum(PoI::kChainType)) {
      case 1:
        mWalkingBackwards = !mWalkingBackwards;
        next = mWalkingBackwards ? mCurrent->mPrevious : mCurrent->mNext;
        break;
      case 2: next = mRoot->mId; break;
      default: break;
    }
  }
  PoIManager* m = Manager();
  PoI* n = next != 0 && m != nullptr ? m->GetPoI(next) : nullptr;
  if (n == nullptr || !n->mActive || n->IsRecharging()) return nullptr;
  if (AIRand(0, 100) > n->GetDatabaseUInt8(PoI::kChainContinueChance)) return nullptr;
  // The current point is cleared first, or its uninterruptible time and its score could make
  // CalculateDesirability refuse the next link.
  CleanupCurrentPoI();
  return CalculateDesirability(n) == 0 ? nullptr : n;
}

Compulsion* PoIInterpreter::Think(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) {
  if (depth == AI_DEPTH_NONE) return nullptr;
  UpdatePoIMemory(ms);
  if (mCurrent == nullptr) {
    if (mDefault == nullptr) return nullptr;
    AssignPoI(mDefault);
  }
  if (mUsing) {
    mUsingTime += ms;
  } else {
    mInterestedTime += ms;
    const int expiry = mCurrent->GetDatabaseInt32(PoI::kExpiry);
    if (expiry > 0 && mInterestedTime > expiry) {
      // Marked as used although it was not, so the cleanup sets boredom and recharge and the kid
      // does not go straight back to a point it failed to reach in time.
      mUsed = true;
      CleanupRootPoI();
      return nullptr;
    }
  }
  mCurrent->mSinceInterest = 0;
  if (mRoot != nullptr) mRoot->mSinceInterest = 0;
  if (lod == AI_LOD_CRITICAL && !mCurrent->IsCritical()) return nullptr;
  if (!CheckGroupValidity()) {
    CleanupRootPoI();
    return nullptr;
  }
  // Scored again because the kid has moved; rivals are compared with this value.
  mCurrentDesirability = GetDesirability(mCurrent);
  const unsigned char p = GetPriority(mCurrent);
  return priority < p ? GeneratePoICompulsion(mCurrent, p) : nullptr;
}
