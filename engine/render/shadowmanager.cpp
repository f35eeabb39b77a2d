#include "engine/render/shadowmanager.h"

namespace Ren {

ShadowManager* ShadowManager::sInstance = nullptr;

ShadowManager* ShadowManager::Create() {
  if (sInstance == nullptr) sInstance = new ShadowManager();
  return sInstance;
}

void ShadowManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

void ShadowManager::SetViewport(ShadowViewMode mode, const ShadowViewOptions& options) {
  if (mode >= 0 && mode < NUM_SHADOW_VIEW_MODES) mViewOptions[mode] = options;
}

}  // namespace Ren
