#include "engine/render/lightmanager.h"

#include "foundation/base/MemMgr.h"

namespace Ren {

LightManager* LightManager::sInstance = nullptr;

LightManager* LightManager::Create() {
  if (sInstance == nullptr) sInstance = new ("LightManager", MemMgr::REN_POOL, MemMgr::ALLOC_BOTTOM) LightManager();
  return sInstance;
}

void LightManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

}  // namespace Ren
