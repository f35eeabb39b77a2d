/*
 * Creates and tears down the AI system and manages the lifetime of the objects in its pools.
 * Entities, interpreters and compulsions are built in place, so each destroy method calls the
 * destructor itself and then returns the slot. The size trackers must have run before Create,
 * because the constructor fixes the slot sizes.
 */
#include "world/ai/zizizurevor.h"

#include <algorithm>
#include <new>

#include "core/enums.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "world/ai/aientity.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/ai/poimanager.h"

ZizizurEvor* ZizizurEvor::sZizizurEvorInstance = nullptr;

ZizizurEvor* ZizizurEvor::Create() {
  // The pointer is set after the constructor returns, so Get gives null while the system is being
  // built.
  if (sZizizurEvorInstance == nullptr)
    sZizizurEvorInstance = new ("AI::ZizizurEvor", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) ZizizurEvor;
  return sZizizurEvorInstance;
}

void ZizizurEvor::Destroy() {
  delete sZizizurEvorInstance;
  sZizizurEvorInstance = nullptr;
}

ZizizurEvor::ZizizurEvor() {
  mPoIManager = new ("AI::PoIManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PoIManager;
  PoI::InitializeDatabaseKeys();
  PoIGroup::InitializeDatabaseKeys();
  const int entitySize = std::max(AIEntitySizeTracker::mMaxSize, static_cast<int>(sizeof(AIEntity)));
  const int compulsionSize =
      std::max(CompulsionSizeTracker::mMaxSize, static_cast<int>(sizeof(PoIInterpreter)));
  mEntityPool.Initialize(entitySize, kMaxEntities, "AI::AIEntities");
  mInterpreterPool.Initialize(sizeof(PoIInterpreter), kMaxEntities, "AI::PoIInterpreters");
  mCompulsionPool.Initialize(compulsionSize, kMaxCompulsions, "AI::Compulsions");
}

ZizizurEvor::~ZizizurEvor() {
  // The manager goes first: its destructor unloads the area, which calls into the registered
  // interpreters and destroys the points, so the interpreter pool must still be there.
  delete mPoIManager;
  mPoIManager = nullptr;
  PoI::UnInitializeDatabaseKeys();
  PoIGroup::UnInitializeDatabaseKeys();
  mEntityPool.UnInitialize();
  mInterpreterPool.UnInitialize();
  mCompulsionPool.UnInitialize();
}

void ZizizurEvor::Update(int ms) {
  if (mWorldAIEnabled && mPoIManager != nullptr) mPoIManager->Think(ms, AI_DEPTH_EVALUATE);
}

void ZizizurEvor::LoadArea(Enums::AreaType area) {
  if (mPoIManager != nullptr) mPoIManager->LoadArea(area);
}

void ZizizurEvor::UnloadArea() {
  if (mPoIManager != nullptr) mPoIManager->UnloadArea();
}

bool ZizizurEvor::AddAIEntity(AIEntity* e) {
  if (e == nullptr) return false;
  if (mNumEntities >= kMaxEntities) {
    PRINT_string("ZizizurEvor: no room for another AI entity\n");
    return false;
  }
  e->mListIndex = mNumEntities;
  mEntities[mNumEntities++] = e;
  return true;
}

void ZizizurEvor::DestroyAIEntity(AIEntity* e) {
  if (e == nullptr) return;
  const int i = e->mListIndex;
  // The last entry fills the gap, so order is not kept: removing 1 of 4 moves entry 3 to index 1
  // and updates its mListIndex. The check lets a brain that AddAIEntity turned away be destroyed
  // without touching the list.
  if (i >= 0 && i < mNumEntities && mEntities[i] == e) {
    mEntities[i] = mEntities[mNumEntities - 1];
    mEntities[i]->mListIndex = i;
    mEntities[--mNumEntities] = nullptr;
  }
  e->~AIEntity();
  mEntityPool.Free(e);
}

PoIInterpreter* ZizizurEvor::CreatePoIInterpreter(AIEntity* e) {
  void* slot = mInterpreterPool.Malloc();
  if (slot == nullptr) return nullptr;
  auto* i = new (slot) PoIInterpreter(e);
  // Registered once built, because the manager asks the interpreter for its index.
  if (mPoIManager != nullptr) mPoIManager->AddInterpreter(i);
  return i;
}

void ZizizurEvor::DestroyPoIInterpreter(PoIInterpreter* i) {
  if (i == nullptr) return;
  // Unregistered while still alive, because the manager asks it for its index to find the slot.
  if (mPoIManager != nullptr) mPoIManager->RemoveInterpreter(i);
  i->~PoIInterpreter();
  mInterpreterPool.Free(i);
}

void ZizizurEvor::DestroyCompulsion(Compulsion* c) {
  if (c == nullptr) return;
  c->~Compulsion();
  mCompulsionPool.Free(c);
}
