// The AI system: one instance owning the point-of-interest manager, the slot
// pools that entities, interpreters and compulsions are built in, and the
// list of live brains.
#pragma once

#include "foundation/base/slotpool.h"

namespace Enums {
enum AreaType : int;
}
class Character;

class AIEntity;
class Compulsion;
class PoIInterpreter;
class PoIManager;

class ZizizurEvor {
 public:
  static constexpr int kMaxEntities = 29;
  static constexpr int kMaxCompulsions = 30;

  // Each brain class and each drive class registers its size with one of
  // these at start-up; the pools' slots fit the largest.
  struct AIEntitySizeTracker {
    explicit AIEntitySizeTracker(int size) {
      if (size > mMaxSize) mMaxSize = size;
    }
    static inline int mMaxSize = 0;
  };
  struct CompulsionSizeTracker {
    explicit CompulsionSizeTracker(int size) {
      if (size > mMaxSize) mMaxSize = size;
    }
    static inline int mMaxSize = 0;
  };

  static ZizizurEvor* Create();
  static void Destroy();
  static ZizizurEvor* Get() { return sZizizurEvorInstance; }

  virtual ~ZizizurEvor();
  ZizizurEvor(const ZizizurEvor&) = delete;
  ZizizurEvor& operator=(const ZizizurEvor&) = delete;

  void Update(int ms);
  void LoadArea(Enums::AreaType area);
  void UnloadArea();

  // Memory for a brain; construct it there, then AddAIEntity.
  void* AllocateAIEntity() { return mEntityPool.Malloc(); }
  // Appends e; false (nothing kept) when the list is full.
  bool AddAIEntity(AIEntity* e);
  void DestroyAIEntity(AIEntity* e);
  PoIInterpreter* CreatePoIInterpreter(AIEntity* e);
  void DestroyPoIInterpreter(PoIInterpreter* i);
  // Memory for a drive; construct it there. Null when the pool is exhausted.
  void* AllocateCompulsion() { return mCompulsionPool.Malloc(); }
  void DestroyCompulsion(Compulsion* c);

  PoIManager* GetPoIManager() const { return mPoIManager; }
  int GetNumEntities() const { return mNumEntities; }
  AIEntity* GetEntity(int i) const { return i >= 0 && i < mNumEntities ? mEntities[i] : nullptr; }
  const SlotPool& GetCompulsionPool() const { return mCompulsionPool; }
  const SlotPool& GetEntityPool() const { return mEntityPool; }

  bool mWorldAIEnabled = true;

 private:
  ZizizurEvor();
  static ZizizurEvor* sZizizurEvorInstance;

  PoIManager* mPoIManager = nullptr;
  AIEntity* mEntities[kMaxEntities] = {};
  int mNumEntities = 0;
  SlotPool mEntityPool;
  SlotPool mInterpreterPool;
  SlotPool mCompulsionPool;
};

// Builds a drive of type T in the compulsion pool; null when it is exhausted.
template <typename T, typename... Args>
T* NewCompulsion(Args&&... args) {
  ZizizurEvor* ai = ZizizurEvor::Get();
  // A class whose size was not registered does not fit the slots.
  if (ai == nullptr || static_cast<int>(sizeof(T)) > ai->GetCompulsionPool().GetSlotSize()) return nullptr;
  void* slot = ai->AllocateCompulsion();
  return slot != nullptr ? new (slot) T(static_cast<Args&&>(args)...) : nullptr;
}

// Builds a brain of type T in the entity pool and registers it; null when
// the pool or the list is full.
template <typename T>
T* NewAIEntity(Character* c) {
  ZizizurEvor* ai = ZizizurEvor::Get();
  if (ai == nullptr || static_cast<int>(sizeof(T)) > ai->GetEntityPool().GetSlotSize()) return nullptr;
  void* slot = ai->AllocateAIEntity();
  if (slot == nullptr) return nullptr;
  T* e = new (slot) T(c);
  if (!ai->AddAIEntity(e)) {
    ai->DestroyAIEntity(e);
    return nullptr;
  }
  return e;
}
