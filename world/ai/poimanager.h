// The points of interest and groups of the loaded area, and once a frame the
// assignment of free points to the kids that want them most: groups only when
// they can be completed, displaced kids to their next best choice.
#pragma once

#include <cstdint>

#include "foundation/base/slotpool.h"
#include "world/ai/aientity.h"

namespace Enums {
enum AreaType : int;
}
class PoI;
class PoIGroup;
class PoIInterpreter;

class PoIManager {
 public:
  using Key = uint64_t;
  static constexpr int kMaxPoIs = 120;
  static constexpr int kMaxCritical = 5;
  static constexpr int kMaxGroups = 20;
  static constexpr int kSlots = 29;
  static constexpr int kIdBase = 0x50000000;
  static constexpr int kIdAreaStep = 0x200000;
  using Table = unsigned char[kMaxPoIs][kSlots];

  PoIManager();
  virtual ~PoIManager();
  PoIManager(const PoIManager&) = delete;
  PoIManager& operator=(const PoIManager&) = delete;

  void LoadArea(Enums::AreaType area);
  void UnloadArea();
  void Think(int ms, AIThinkDepth depth);
  void AddInterpreter(PoIInterpreter* i);
  void RemoveInterpreter(PoIInterpreter* i);
  // Null for 0 and for an index that names no loaded point.
  PoI* GetPoI(int id) const;
  PoI* GetPoIFromKey(Key key) const;
  void AddPoI(Key key);
  void ResolvePoIChains();
  void AddPoIGroup(Key key);
  void AssignBestCharacterToPoI(Table& table, int point, int* owner, int* assignment) const;
  bool VerifyPoIGroup(int point, const int* owner) const;
  int GetNextBestPoI(const Table& table, int slot, const int* owner) const;

  int GetLoadedArea() const { return mArea; }
  int GetNumPoIs() const { return mNumPoIs; }
  int GetNumCandidates() const { return mNumCandidates; }
  int GetNumCritical() const { return mNumCritical; }
  int GetNumGroups() const { return mNumGroups; }
  PoI* GetPoIAt(int i) const { return i >= 0 && i < mNumPoIs ? mPoIs[i] : nullptr; }
  PoIGroup* GetGroup(int i) const { return i >= 0 && i < mNumGroups ? mGroups[i] : nullptr; }
  PoIInterpreter* GetInterpreter(int slot) const { return slot >= 0 && slot < kSlots ? mInterpreters[slot] : nullptr; }
  const Table& GetTable() const { return mTable; }

 private:
  int mArea = -1;
  int mAccumulated = 0;
  PoIInterpreter* mInterpreters[kSlots] = {};
  PoI* mPoIs[kMaxPoIs] = {};
  int mNumPoIs = 0;
  PoI* mCandidates[kMaxPoIs] = {};
  int mNumCandidates = 0;
  PoI* mCritical[kMaxCritical] = {};
  int mNumCritical = 0;
  PoIGroup* mGroups[kMaxGroups] = {};
  int mNumGroups = 0;
  Table mTable = {};
  SlotPool mPoIPool;
  SlotPool mGroupPool;
};
