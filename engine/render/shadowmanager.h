// Minimal form of the shadow manager, to be replaced when shadows land: it
// keeps the view mode, the light-position override and each mode's view
// options, and draws no shadow.
#pragma once

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

namespace Ren {

struct ShadowViewOptions {
  ShadowViewOptions() = default;
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mDirection{0.0f, 0.0f, 0.0f};
  float mWidth = 0.0f;
  float mLength = 0.0f;
  float mOffset = 0.0f;
};

class ShadowManager : public Entity {
 public:
  enum ShadowViewMode : int { SHADOW_NONE = -1, SHADOW_WORLD = 0, NUM_SHADOW_VIEW_MODES = 1 };

  static ShadowManager* Create();
  static void Destroy();
  static ShadowManager* Get() { return sInstance; }

  void Initialize() {}
  void Update() { ++mUpdates; }
  void SetViewport(ShadowViewMode mode, const ShadowViewOptions& options);
  void Draw(SceneContext&) override {}

  int mActiveViewMode = SHADOW_NONE;
  bool mLightPositionOverrideSet = false;
  hmVector3 mLightPositionOverride{0.0f, 0.0f, 0.0f};
  ShadowViewOptions mViewOptions[NUM_SHADOW_VIEW_MODES];
  int mUpdates = 0;

 private:
  static ShadowManager* sInstance;
};

}  // namespace Ren
