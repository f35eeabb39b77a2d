#include "engine/render/worldlightmanager.h"

namespace Ren {

WorldLightManager* WorldLightManager::sInstance = nullptr;

WorldLightManager* WorldLightManager::Create() {
  if (sInstance == nullptr) sInstance = new WorldLightManager();
  return sInstance;
}

void WorldLightManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

}  // namespace Ren
