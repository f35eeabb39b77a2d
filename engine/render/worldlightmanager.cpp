#include "engine/render/worldlightmanager.h"

#include "foundation/base/MemMgr.h"

namespace Ren {

WorldLightManager* WorldLightManager::sInstance = nullptr;

WorldLightManager* WorldLightManager::Create() {
  if (sInstance == nullptr) sInstance = new ("WorldLightManager", MemMgr::REN_POOL, MemMgr::ALLOC_BOTTOM) WorldLightManager();
  return sInstance;
}

void WorldLightManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

}  // namespace Ren
