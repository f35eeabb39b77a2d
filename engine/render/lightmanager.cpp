#include "engine/render/lightmanager.h"

namespace Ren {

LightManager* LightManager::sInstance = nullptr;

LightManager* LightManager::Create() {
  if (sInstance == nullptr) sInstance = new LightManager();
  return sInstance;
}

void LightManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

}  // namespace Ren
