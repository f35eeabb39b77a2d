// The projected shadow texture the world's shadow-receiving render methods
// sample. Every frame the shadow casters of the manager's private scene are
// drawn from a light above a focus point, with an orthographic view oriented
// along the camera's direction, into the top-left 512 by 448 pixels of the
// frame buffer before the visible frame is drawn; that is copied into a
// texture, softened by mixing two smaller copies back in, faded at its far
// edge, and published with its matrices and colour under fixed link names.
#pragma once

#include <cstdint>

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"
#include "graphics/runtime/colour.h"

struct SHAPE;
namespace VornGL {
class TAR;
class ViewPort;
}  // namespace VornGL

namespace Ren {

extern const float gShadowWidth;
extern const float gShadowHeight;
// Red, green, blue, alpha.
extern const float gShadowColour[4];
// Degrees: about z, then about y.
extern const float gShadowLightAngles[2];

struct ShadowViewOptions {
  ShadowViewOptions();
  hmVector3 mFocusPoint;     // where the light looks
  hmVector3 mUpDirection;    // the ground direction that is "up" in the texture
  float mWidthExtent;        // half-sizes of the light's view
  float mLengthExtent;
  float mLengthOffset;       // its shift along the up direction
  hmVector3 mColourGBA;      // green, blue, alpha
  float mColourR;
};

class ShadowManager : public Entity {
 public:
  enum ShadowViewMode : int {
    SHADOW_NONE = -1,
    SHADOW_WORLD = 0,  // the walkable world's, set every frame by the game core
    SHADOW_VIEW_1 = 1,
    SHADOW_VIEW_2 = 2,
    NUM_SHADOW_VIEW_MODES = 3,
  };
  static constexpr int kNumLevels = 3;
  static constexpr float kLightDistance = 12.0f;

  struct Level {
    void* mBlock = nullptr;  // the image's memory, pool 2
    SHAPE* mShape = nullptr;
    VornGL::TAR* mTexture = nullptr;
    VornGL::ViewPort* mViewPort = nullptr;
    int mWidth = 0;
    int mHeight = 0;
  };

  // From the default pool; null when there is no room or one exists.
  static ShadowManager* Create();
  static void Destroy();
  static ShadowManager* Get() { return sShadowManagerInstance; }

  ShadowManager();
  ~ShadowManager() override;

  void Initialize();
  void UnInitialize();
  void SetViewport(ShadowViewMode mode, const ShadowViewOptions& options);
  void OverrideLightPos(bool on, const hmVector3* point);
  void Update();
  // The casters go into layer 0 of this scene.
  Scene* GetShadowScene() const { return mpShadowScene; }
  VornGL::TAR* GetShadowTexture(int level) const { return mLevels[level].mTexture; }
  const hmMatrix4& GetLightViewMatrix() const { return mLightViewMatrix; }
  VornGL::Colour GetShadowColour() const { return mShadowColour; }
  void Draw(SceneContext&) override {}

  Scene* mpShadowScene;
  VornGL::Colour mShadowColour;  // "shadowcolour"
  Level mLevels[kNumLevels];
  float mProjection[4];          // "shadowprojection"
  hmMatrix4 mLightViewMatrix;    // "shadowview"
  bool mLightPositionOverrideSet;
  hmVector3 mLightPositionOverride;
  ShadowViewOptions mViewOptions[NUM_SHADOW_VIEW_MODES];
  int32_t mActiveViewMode;

  static ShadowManager* sShadowManagerInstance;

 private:
  void UpdateViewport(const ShadowViewOptions& options);
  void DrawLevelQuad(int level, VornGL::TAR* texture, int alpha) const;
  void DrawOutline() const;
  void DrawFarFade() const;
  void CopyLevel(int level, bool wait) const;
};

// The frame-buffer copy format for an image's type byte.
int GetGXTextureFormat(const SHAPE* image);

}  // namespace Ren
