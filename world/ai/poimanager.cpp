/*
 * Builds the points and groups of one area in slot pools, then matches free points to kids by how
 * much each kid wants each point. A point's index in mPoIs is also the low part of its identifier,
 * its row in the table and its place in the owner array, so indices must stay dense until the area
 * unloads. Think fills the table from the interpreters, lets points compete for kids, moves kids
 * off groups that cannot be completed and hands the results back through AssignPoI. Interpreters
 * are registered by character slot and are not owned here.
 */
#include "world/ai/poimanager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/attribclass.h"
#include "core/db.h"
#include "core/enums.h"
#include "foundation/base/MemMgr.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/ai/aiworld.h"

namespace {

// The mask keeps the low 20 bits, and the area step 0x200000 lies above them. Point 7 of area 3
// has the identifier 0x50000000 + 0x600000 + 7 = 0x50600007, which masks back to 7.
int IndexOf(int id) { return id & 0xFFFFF; }

// Every collection of a class in the class's order, "base" left out.
template <typename F>
void ForEachCollection(uint64_t classKey, F f) {
  Attrib::Class* cls = bkIDatabase::GetClass(classKey);
  if (cls == nullptr) return;
  const uint64_t base = bkIDatabase::GetKey("base");
  for (uint64_t key = cls->GetFirstCollection(); key != 0; key = cls->GetNextCollection(key))
    if (key != base) f(key);
}

}  // namespace

PoIManager::PoIManager() {
  // Both kinds of point share one pool, so a slot must hold the larger.
  mPoIPool.Initialize(static_cast<int>(std::max(sizeof(ActionPoI), sizeof(TalkPoI))), kMaxPoIs, "AI::PoIs");
  mGroupPool.Initialize(sizeof(PoIGroup), kMaxGroups, "AI::PoIGroups");
}

PoIManager::~PoIManager() {
  // Points and groups live in the pools' memory, so they are destroyed before the pools go.
  UnloadArea();
  mPoIPool.UnInitialize();
  mGroupPool.UnInitialize();
}

void PoIManager::AddInterpreter(PoIInterpreter* i) {
  const int slot = i != nullptr ? i->GetIndex() : -1;
  if (slot >= 0 && slot < kSlots) mInterpreters[slot] = i;
}

void PoIManager::RemoveInterpreter(PoIInterpreter* i) {
  const int slot = i != nullptr ? i->GetIndex() : -1;
  // Clears the slot only if it still holds this interpreter; another one registered since for the
  // same slot stays.
  if (slot >= 0 && slot < kSlots && mInterpreters[slot] == i) mInterpreters[slot] = nullptr;
}

PoI* PoIManager::GetPoI(int id) const {
  if (id == 0) return nullptr;
  const int i = IndexOf(id);
  // An identifier past the loaded points names none.
  return i < mNumPoIs ? mPoIs[i] : nullptr;
}

PoI* PoIManager::GetPoIFromKey(Key key) const {
  if (key == 0) return nullptr;
  for (int i = 0; i < mNumPoIs; ++i)
    if (mPoIs[i]->mKey == key) return mPoIs[i];
  return nullptr;
}

void PoIManager::LoadArea(Enums::AreaType area) {
  mArea = area;
  ForEachCollection(PoI::sClassKeyPoIs, [this](uint64_t key) { AddPoI(key); });
  // Chains are linked after the whole class is read, since a point may name a previous one that
  // comes later in the order.
  ResolvePoIChains();
  ForEachCollection(PoIGroup::sClassKeyPoIGroups, [this](uint64_t key) { AddPoIGroup(key); });
}

void PoIManager::AddPoI(Key key) {
  if (PoI::GetPoIAreaFromDatabase(key) != mArea || mNumPoIs >= kMaxPoIs) return;
  // mNumPoIs grows only once a point is built, so a rejected type or a full pool leaves no gap in
  // the indices.
  const int id = kIdBase + mArea * kIdAreaStep + mNumPoIs;
  const int type = PoI::GetPoITypeFromDatabase(key);
  if (type != 0 && type != 1) return;
  void* slot = mPoIPool.Malloc();
  if (slot == nullptr) return;
  PoI* p = type == 0 ? static_cast<PoI*>(new (slot) ActionPoI(id, key)) : new (slot) TalkPoI(id, key);
  mPoIs[mNumPoIs++] = p;
  // Later chain points and default points are loaded but kept out of the candidates, so Think does
  // not hand them out. Critical points past the fifth stay ordinary candidates.
  if (p->GetDatabaseRefSpecKey(PoI::kChainPrevious) == 0 && !p->IsDefault()) {
    if (mNumCandidates < kMaxPoIs) mCandidates[mNumCandidates++] = p;
    if (p->IsCritical() && mNumCritical < kMaxCritical) mCritical[mNumCritical++] = p;
  }
}

void PoIManager::ResolvePoIChains() {
  for (int i = 0; i < mNumPoIs; ++i) {
    PoI* p = mPoIs[i];
    if (!p->mChained) continue;
    PoI* prev = GetPoIFromKey(p->GetDatabaseRefSpecKey(PoI::kChainPrevious));
    if (prev == nullptr) continue;
    // The data names only the previous point; this fills in both directions. A chain's head gets
    // mChained here, and if the loop reaches it afterwards the lookup of its previous point finds
    // none and it is skipped.
    prev->mChained = true;
    prev->mNext = p->mId;
    p->mPrevious = prev->mId;
  }
}

void PoIManager::AddPoIGroup(Key key) {
  if (PoIGroup::GetPoIAreaFromDatabase(key) != mArea || mNumGroups >= kMaxGroups) return;
  void* slot = mGroupPool.Malloc();
  if (slot == nullptr) return;
  mGroups[mNumGroups++] = new (slot) PoIGroup(key);
}

void PoIManager::UnloadArea() {
  // -1 marks that no area is loaded, so a repeated unload does nothing.
  if (mArea == -1) return;
  // No kid may keep a point past its area.
  for (PoIInterpreter* in : mInterpreters)
    if (in != nullptr) in->ForgetPoIs();
  for (int i = 0; i < mNumPoIs; ++i) {
    mPoIs[i]->~PoI();
    mPoIPool.Free(mPoIs[i]);
    mPoIs[i] = nullptr;
  }
  mNumPoIs = mNumCandidates = mNumCritical = 0;
  mArea = -1;
  for (int i = 0; i < mNumGroups; ++i) {
    mGroups[i]->~PoIGroup();
    mGroupPool.Free(mGroups[i]);
    mGroups[i] = nullptr;
  }
  mNumGroups = 0;
}

void PoIManager::Think(int ms, AIThinkDepth depth) {
  // Time from calls with no depth is kept for the next evaluation: 16 ms skipped and then 17 ms
  // gives the points 33 ms.
  mAccumulated += ms;
  if (depth == AI_DEPTH_NONE) return;
  if (depth == AI_DEPTH_EVALUATE)
    for (int i = 0; i < mNumPoIs; ++i) mPoIs[i]->Think(mAccumulated);
  PoI* const* candidates = depth == AI_DEPTH_EVALUATE ? mCandidates : mCritical;
  const int numCandidates = depth == AI_DEPTH_EVALUATE ? mNumCandidates : mNumCritical;

  // One block holds 120 flags, then 29 assignments (slot to point), then 120 owners (point to
  // slot). As 120 is a multiple of 4, four-byte ints placed after the flags stay aligned.
  auto* scratch = static_cast<unsigned char*>(MemMgr::Alloc(
      kMaxPoIs + sizeof(int) * (kSlots + kMaxPoIs), MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, "PoIManager::TmpBuffer"));
  if (scratch == nullptr) {
    mAccumulated = 0;
    return;
  }
  bool* wanted = reinterpret_cast<bool*>(scratch);
  int* assignment = reinterpret_cast<int*>(scratch + kMaxPoIs);
  int* owner = assignment + kSlots;
  std::memset(mTable, 0, sizeof mTable);
  std::memset(wanted, 0, kMaxPoIs);

  CharacterManager* cm = aiworld::Characters();
  for (int c = 0; c < numCandidates; ++c) {
    PoI* p = candidates[c];
    if (!p->mActive || p->IsRecharging() || p->IsBeingUsed()) continue;
    if (p->mGroup != nullptr && p->mGroup->IsBeingUsed()) continue;
    const int index = IndexOf(p->mId);
    if (cm == nullptr) continue;
    for (int k = 0; k < CharacterManager::kMaxCharacters; ++k) {
      Character* kid = cm->GetCharacter(k);
      if (kid == nullptr) continue;
      const int slot = kid->GetID().GetSlot();
      PoIInterpreter* in = slot < kSlots ? mInterpreters[slot] : nullptr;
      if (in == nullptr || !in->IsAvailable(p)) continue;
      const int r = AIRand(0, 100);
      // A roll above the interest chance goes to the kid's boredom and leaves the table entry at
      // 0, which the steps below read as not wanted.
      if (r > p->GetDatabaseUInt8(PoI::kInterestChance)) {
        in->SetBoredom(p);
      } else {
        mTable[index][slot] = in->CalculateDesirability(p);
        wanted[index] = true;
      }
    }
  }

  for (int s = 0; s < kSlots; ++s) assignment[s] = -1;
  for (int i = 0; i < kMaxPoIs; ++i) owner[i] = -1;
  for (int i = 0; i < kMaxPoIs; ++i)
    if (wanted[i]) AssignBestCharacterToPoI(mTable, i, owner, assignment);

  for (int s = 0; s < kSlots; ++s) {
    // Each failed group check zeroes one table entry, so the kid runs out of choices and the loop
    // ends. The next choice is claimed in owner at once, so a later kid cannot pick it too.
    while (assignment[s] != -1) {
      const int point = assignment[s];
      if (VerifyPoIGroup(point, owner)) {
        if (mInterpreters[s] != nullptr && point < mNumPoIs) mInterpreters[s]->AssignPoI(mPoIs[point]);
        break;
      }
      mTable[point][s] = 0;
      owner[point] = -1;
      assignment[s] = GetNextBestPoI(mTable, s, owner);
      if (assignment[s] != -1) owner[assignment[s]] = s;
    }
  }
  MemMgr::Free(scratch);
  mAccumulated = 0;
}

// The point takes the kid that rates it highest among those that are free or rate it above the
// point they hold. If kid 4 holds point 0 at 50 and rates point 1 at 80, point 1 takes the kid and
// point 0 goes round again. Between equal kids the lowest slot wins, and a kid keeps its point on
// a tie.
void PoIManager::AssignBestCharacterToPoI(Table& table, int i, int* owner, int* assignment) const {
  // A displaced point looks for another kid; each pass moves a kid to a
  // point it rates strictly higher, so the passes end.
  while (i >= 0) {
    int best = -1;
    unsigned char bestValue = 0;
    for (int s = 0; s < kSlots; ++s) {
      const unsigned char v = table[i][s];
      if (v == 0 || v <= bestValue) continue;
      if (assignment[s] != -1 && v <= table[assignment[s]][s]) continue;
      best = s;
      bestValue = v;
    }
    if (best < 0) return;
    const int previous = assignment[best];
    assignment[best] = i;
    owner[i] = best;
    if (previous == -1) return;
    owner[previous] = -1;
    i = previous;
  }
}

// Unless the group allows waiting, each required member must have an owner and the owned members
// must reach mMinCharacters. With a minimum of 2, one owned member fails the check even if it is
// the only required one.
bool PoIManager::VerifyPoIGroup(int i, const int* owner) const {
  const PoI* p = i >= 0 && i < mNumPoIs ? mPoIs[i] : nullptr;
  if (p == nullptr || p->mGroup == nullptr || p->mGroup->mAllowWait) return true;
  const PoIGroup* g = p->mGroup;
  int owned = 0;
  for (int m = 0; m < g->mNumMembers; ++m) {
    const PoI* member = g->mMembers[m];
    const bool has = member != nullptr && owner[IndexOf(member->mId)] != -1;
    if (g->mRequired[m] && !has) return false;
    if (has) ++owned;
  }
  return owned >= g->mMinCharacters;
}

// Looks at unowned points only, and the lowest index wins a tie. A rating of 0 cannot beat the
// starting value, so -1 comes back when nothing wanted is left.
int PoIManager::GetNextBestPoI(const Table& table, int s, const int* owner) const {
  int best = -1;
  unsigned char bestValue = 0;
  for (int i = 0; i < kMaxPoIs; ++i)
    if (owner[i] == -1 && table[i][s] > bestValue) {
      best = i;
      bestValue = table[i][s];
    }
  return best;
}
