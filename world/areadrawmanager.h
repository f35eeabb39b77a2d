// Draws the walkable world's static models: the low-detail set of the whole
// world, always, and the current area's high-detail set. Each set has opaque,
// alpha-blended and two kinds of fadeable geometry; fadeable geometry turns
// see-through when it stands between the hinge camera and what it looks at,
// and vanishes when it cuts the near plane, so walls and trees never hide the
// player or clip through the screen.
#pragma once

#include <cstdint>

#include "engine/render/scene.h"
#include "foundation/math/hmgeometry.h"
#include "foundation/math/mat4math.h"

class AreaManager;
namespace VornGL {
class Model;
struct Geometry;
}  // namespace VornGL

class AreaDrawManager : public Ren::Entity {
 public:
  static constexpr int kNumSets = 5;  // 0-3 the physical areas, 4 the low-detail world
  static constexpr int kLowDetailSet = 4;
  enum ContainerKind : int { CONTAINER_REGULAR = 0, CONTAINER_ALPHA = 1, CONTAINER_FADE = 2, CONTAINER_ALPHA_FADE = 3,
                             NUM_CONTAINERS = 4 };
  enum GeometryFadeState : int32_t { FADE_FADING = 0, FADE_NOT_VISIBLE = 1 };
  static constexpr float kHiddenByCameraAlpha = 0.25f;
  static constexpr float kFadeMsPerUnit = 250.0f;

  struct FadeableGeometry {
    VornGL::Geometry* mGeometry = nullptr;
    hmMatrix4 mBoxMatrix;         // rows 0-2 the axes, row 3 the centre
    hmMatrix4 mInverseBoxMatrix;  // its rigid inverse
    hmOBB mBox;
    GeometryFadeState mFadeState = FADE_NOT_VISIBLE;
    float mCurrentAlpha = 0.0f;
    float mTargetAlpha = 0.0f;
  };

  struct ModelContainer {
    VornGL::Model* mModel = nullptr;
    int mModelSlot = -1;
    FadeableGeometry* mFadeables = nullptr;  // fade and alpha-fade containers only
    int mGeometryCount = 0;
  };

  explicit AreaDrawManager(AreaManager* area) : mAreaManager(area) {}
  ~AreaDrawManager() override;
  AreaDrawManager(const AreaDrawManager&) = delete;
  AreaDrawManager& operator=(const AreaDrawManager&) = delete;

  void Initialize();
  void UnInitialize();
  // index 0 to 4; any other is refused with a line.
  void LoadModelSet(const char* name, int index);
  void UnLoadModelSet(int index);
  void SetTextureData(char* shape) { mWorldTexture = shape; }

  void Draw(Ren::SceneContext& context) override;
  void Update(int ms) { UpdateFadeables(ms); }

  void SetCurrentArea(int area) { mCurrentArea = area; }
  int GetCurrentArea() const { return mCurrentArea; }
  void SetOverrideVisibilityLine(const hmVector3& a, const hmVector3& b);
  void ClearOverrideVisibilityLine() { mOverrideLineActive = false; }
  void SetDraw(bool on) { mDraw = on; }
  bool GetDraw() const { return mDraw; }
  bool IsInitialized() const { return mInitialized; }
  bool IsSetLoaded(int index) const { return index >= 0 && index < kNumSets && mSetLoaded[index]; }
  const ModelContainer& GetContainer(int set, int kind) const { return mSets[set][kind]; }
  FadeableGeometry* GetFadeable(int set, int kind, int geometry) const;

  static void SetFadeState(FadeableGeometry& g, GeometryFadeState state, float value);

  static void AlphaDrawCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry);
  static void FadedDrawCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry);
  static void AlphaFadedDrawCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry);

 private:
  void LoadFadeables(ModelContainer& c, const char* boxFile);
  void UpdateFadeables(int ms);
  void DrawSet(Ren::SceneContext& context, int set);
  void DrawFadeContainer(Ren::SceneContext& context, ModelContainer& c, bool alphaKind);
  bool IsGeometryVisible(Ren::SceneContext& context, const VornGL::Geometry* g) const;
  static bool IsGeometryIntersectingLine(const FadeableGeometry& g, const hmVector3& a, const hmVector3& b);

  AreaManager* mAreaManager;
  char* mWorldTexture = nullptr;
  int mCurrentArea = 0;
  ModelContainer mSets[kNumSets][NUM_CONTAINERS];
  bool mSetLoaded[kNumSets] = {};
  bool mOverrideLineActive = false;
  hmVector3 mOverrideLine[2];
  bool mInitialized = false;
  bool mDraw = false;
};

// The fade boxes of a set's geometries from their table (one record per
// geometry, in order); the records read, at most count.
int ReadFadeBoxes(char* csv, int size, AreaDrawManager::FadeableGeometry* out, int count);

// Developer switch: when false, no area model is drawn.
extern bool gRenderWorld;
