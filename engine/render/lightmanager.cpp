/*
 * Builds the one light manager in pool memory and tears it down again.
 */
#include "engine/render/lightmanager.h"

#include <new>

#include "foundation/base/MemMgr.h"

namespace Ren {

LightManager* LightManager::sInstance = nullptr;

LightManager* LightManager::Create() {
  // A repeated call returns the existing instance, so a single Destroy ends it however often
  // Create was called.
  if (sInstance != nullptr) return sInstance;
  void* p = MemMgr::Alloc(sizeof(LightManager), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Ren::LightManager");
  if (p == nullptr) return nullptr;
  sInstance = new (p) LightManager;
  return sInstance;
}

void LightManager::Destroy() {
  if (sInstance == nullptr) return;
  sInstance->~LightManager();
  MemMgr::Free(sInstance);
  sInstance = nullptr;
}

}  // namespace Ren
