// Scenes: up to four viewports over one render context and up to eight layers
// of drawable entities. A draw lets every entity of the chosen layers draw at
// once or queue entries in a 256-entry order table, which is then drawn from
// far to near, so transparent and fading things come after the opaque ones.
#pragma once

#include <cstdint>

#include "engine/render/frustumtest.h"
#include "foundation/math/mat4math.h"
#include "graphics/runtime/colour.h"

namespace VornGL {
class RenderContextBase;
class ViewPort;
}  // namespace VornGL

namespace Ren {

class Scene;
class SceneContext;

// One viewport's settings.
struct SceneOptions {
  enum Type : int32_t { TYPE_SCREEN_SPACE = 0, TYPE_ORTHOGRAPHIC = 1, TYPE_PERSPECTIVE = 2 };

  int32_t mType = TYPE_PERSPECTIVE;
  float mX = 0.0f;
  float mY = 0.0f;
  float mWidth = 640.0f;
  float mHeight = 448.0f;
  float mNear = 1.0f;
  float mFar = 500.0f;
  float mFieldOfView = 60.0f;  // degrees
  float mAspect = 1.33333f;
  int32_t mNumLayers = 1;
  VornGL::Colour mBackgroundColour;
  int32_t mCameraSlot = 0;  // the camera manager's slot this viewport shows
};

// Anything drawable in a scene layer. An entity is in at most one layer list.
class Entity {
 public:
  Entity() = default;
  virtual ~Entity() = default;
  virtual void Draw(SceneContext& context) = 0;

  Entity* mpNextEntity = nullptr;
};

struct SceneOrderTableEntry;
using SceneOrderTableCallback = void (*)(SceneContext& context, SceneOrderTableEntry& entry);

// A deferred draw.
struct SceneOrderTableEntry {
  SceneOrderTableCallback mCallback = nullptr;
  void* mpUser1 = nullptr;  // as a rule the object to draw
  void* mpUser2 = nullptr;
  float mDepth = 0.0f;      // set by AddOrderTableEntry
};

// One draw of one viewport.
class SceneContext {
 public:
  static constexpr int kMaxOrderTableEntries = 256;

  SceneContext(Scene* scene, VornGL::ViewPort* viewport, int viewportIndex, VornGL::RenderContextBase* context);

  // Queues a copy of the entry at the squared distance of the position from
  // the default camera's rendering position; beyond 256 entries it is dropped.
  void AddOrderTableEntry(const SceneOrderTableEntry& entry, const hmVector3& position);
  VornGL::ViewPort* GetViewPort() const { return mpViewPort; }
  int GetViewPortIndex() const { return mViewPortIndex; }
  Scene* GetScene() const { return mpScene; }
  VornGL::RenderContextBase* GetRenderContext() const { return mpRenderContext; }
  int GetNumEntries() const { return mNumEntries; }

  // Sorts far to near and calls every entry's callback.
  void DrawOrderTable();

 private:
  Scene* mpScene;
  VornGL::RenderContextBase* mpRenderContext;
  VornGL::ViewPort* mpViewPort;
  int mViewPortIndex;
  SceneOrderTableEntry mEntries[kMaxOrderTableEntries];
  SceneOrderTableEntry* mpSorted[kMaxOrderTableEntries];
  int mNumEntries;
};

class Scene {
 public:
  static constexpr int kMaxViewPorts = 4;
  static constexpr int kMaxLayers = 8;

  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void Initialize(VornGL::RenderContextBase* context, const SceneOptions& options);
  void InitializeBase(VornGL::RenderContextBase* context, const SceneOptions& options);
  void UnInitialize();
  bool IsInitialised() const { return mbInitialised; }

  // Reshapes one viewport; a perspective one only on a scene made perspective.
  void SetViewPort(int slot, const SceneOptions& options);
  VornGL::ViewPort* GetViewPort(int slot) const;
  const SceneOptions& GetSceneOptions(int slot) const;
  void SetNumActiveViewPorts(int n);
  int GetNumActiveViewPorts() const { return mNumActiveViewPorts; }
  int GetNumLayers() const { return mNumLayers; }

  void SetViewMatrix(const hmMatrix4& view, int slot);
  const hmMatrix4& GetViewMatrix(int slot) const;
  const hmMatrix4& GetInverseViewMatrix(int slot) const;
  FrustumTest* GetFrustumTest(int slot) const;

  // 2 atan(4/3 tan(fov / 2)), in degrees.
  static float CalcWidescreenFOV(float fieldOfView);

  void AddEntity(int layer, Entity* entity);
  void RemoveEntity(int layer, Entity* entity);
  Entity* GetFirstEntity(int layer) const;

  // firstLayer -1 draws every layer below the layer count; lastLayer -1 or
  // equal to firstLayer only firstLayer; else the range, both included.
  void Draw(int slot, bool clearColourAndDepth, bool clearDepth, int firstLayer, int lastLayer,
            bool viewOpenedByCaller);

  // The draw in progress, null between draws.
  static SceneContext* mActiveSceneContext;

 private:
  // What the frustum test reads of one viewport slot.
  class FrustumView : public FrustumViewport {
   public:
    void GetShape(float* x, float* y, float* width, float* height) const override;
    void GetFrustum(float* fovDegrees, float* aspect, float* nearZ, float* farZ) const override;
    const hmMatrix4& GetViewMatrix() const override;

    const Scene* mpScene = nullptr;
    int mSlot = 0;
  };

  void SetProjection(int slot, const SceneOptions& options, bool initialising);
  bool ValidSlot(int slot) const { return slot >= 0 && slot < kMaxViewPorts; }
  static bool ValidLayer(int layer) { return layer >= 0 && layer < kMaxLayers; }

  VornGL::RenderContextBase* mpRenderContext;
  VornGL::ViewPort* mpViewPorts[kMaxViewPorts];
  FrustumTest* mpFrustumTests[kMaxViewPorts];
  hmMatrix4 mViewMatrices[kMaxViewPorts];
  hmMatrix4 mInverseViewMatrices[kMaxViewPorts];
  SceneOptions mOptions[kMaxViewPorts];
  int mNumActiveViewPorts;
  Entity* mpLayerHeads[kMaxLayers];
  Entity* mpLayerTails[kMaxLayers];
  int mNumLayers;
  bool mbInitialised;
  FrustumView mFrustumViews[kMaxViewPorts];
};

}  // namespace Ren
