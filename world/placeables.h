// The objects the database places in the walkable world beside the area
// models: gate doors, benches, signs and the like. One asset is loaded per
// distinct asset name and shared; each placeable has its own matrix, fade,
// area list and (for animated assets) its own animation and skinned models.
// The manager draws them in the 3D scene and their shadows in the shadow scene.
#pragma once

#include <cstdint>
#include <string>

#include "core/enums.h"
#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class AreaManager;
class AnimationState;
class AuPlaceableSoundObject;
class Marker;
struct AnimationAssets;
struct MarkerSetAsset;
namespace Ren {
class CachedModel;
class CachedAnimatedModel;
}  // namespace Ren
namespace VornGL {
class Model;
}
namespace VornGLAnim {
class Skeleton;
}

// How an asset is drawn, from its name.
enum PlaceableDrawKind : int { PLACEABLE_DRAW_OPAQUE = 0, PLACEABLE_DRAW_BLEND = 1, PLACEABLE_DRAW_ADD = 2,
                               PLACEABLE_DRAW_GODRAYS = 3 };
int PlaceableDrawKindFromName(const char* name);
// Which kinds go through the depth-sorted order table.
extern const bool gPlaceableTypeRequiresSorting[4];

struct PlaceableAsset {
  std::string mName;
  VornGL::Model* mModel = nullptr;
  int mModelSlot = -1;
  VornGL::Model* mShadowModel = nullptr;  // animated assets
  int mShadowModelSlot = -1;
  VornGLAnim::Skeleton* mSkeleton = nullptr;  // animated assets
  int mSkeletonSlot = -1;
  int* mTextureAnimData = nullptr;  // palette indices
  int mTextureAnimCount = 0;
  int mTextureAnimSlot = -1;  // the CSV they came from
  Ren::CachedModel* mCachedModel = nullptr;  // static assets
  AnimationAssets* mAnimationAssets = nullptr;  // animated assets
  int mAnimBankSlot = -1;  // the archive's reference to the bank
  void* mTexture = nullptr;
  int mTextureSlot = -1;
  int mMarkerSetSlot = -1;
  int mDrawKind = PLACEABLE_DRAW_OPAQUE;

  bool IsAnimated() const { return mAnimationAssets != nullptr; }
};

class Placeable {
 public:
  enum FadeState : int32_t { FADE_FADING = 0, FADE_NOT_VISIBLE = 1 };
  static constexpr int kMaxActiveAreas = 9;
  static constexpr int kMaxMarkers = 4;
  static constexpr int kMaxEffects = 4;

  Placeable();
  ~Placeable();
  Placeable(const Placeable&) = delete;
  Placeable& operator=(const Placeable&) = delete;

  bool IsActive(Enums::AreaType area) const;
  void SetRotation(float radians);
  float GetRotationDegrees() const { return mRotation; }
  // Ignored at or past the asset's texture-animation count.
  void SetTextureMatrix(int i, const hmMatrix4& m);
  void SetFadeState(FadeState state, float value);
  void Update(int ms);

  const char* GetId() const { return mId.c_str(); }
  const char* GetAssetName() const { return mAssetName.c_str(); }
  const hmVector3& GetPosition() const { return mPosition; }
  const hmMatrix4& GetWorldMatrix() const { return mWorldMatrix; }
  const hmMatrix4& GetRenderMatrix() const { return mRenderMatrix; }
  FadeState GetFadeState() const { return mFadeState; }
  float GetCurrentAlpha() const { return mCurrentAlpha; }
  float GetTargetAlpha() const { return mTargetAlpha; }
  PlaceableAsset* GetAsset() const { return mAsset; }
  int GetActiveAreaCount() const { return mNumActiveAreas; }
  int GetMarkerCount() const { return mNumMarkers; }
  int GetCollisionSlot() const { return mCollisionSlot; }
  bool IsDefaultVisible() const { return mDefaultVisible; }
  // A minigame that brings its own version of a prop hides the world's.
  void SetDefaultVisible(bool visible) { mDefaultVisible = visible; }
  bool IsFadeable() const { return mFadeable; }
  AnimationState* GetAnimationState() const { return mAnimationState; }
  void SetAlphaMultiplier(float a) { mAlphaMultiplier = a; }
  const hmMatrix4* GetTextureMatrix(int i) const;
  // Null when it has none (no "has_animtriggeredaudio", no range, or no audio).
  AuPlaceableSoundObject* GetSoundObject() const { return mSoundObject; }
  // The particle effects that live and die with the placeable: an identifier
  // kept here is destroyed at tear-down. Slots at or past 4 are ignored.
  void SetParticleEffect(int i, GUID id);
  GUID GetParticleEffect(int i) const;

 private:
  friend class PlaceableManager;
  void RebuildWorldMatrix();
  // The asset's own draw with the render matrix (palette, bones).
  void DrawModel();

  std::string mAssetName;
  std::string mId;
  FadeState mFadeState = FADE_NOT_VISIBLE;
  float mCurrentAlpha = 0.0f;
  float mTargetAlpha = 0.0f;
  bool mFadeable = false;
  hmMatrix4 mWorldMatrix;
  hmMatrix4 mRenderMatrix;
  PlaceableAsset* mAsset = nullptr;
  Ren::CachedAnimatedModel* mAnimatedModel = nullptr;
  Ren::CachedAnimatedModel* mAnimatedShadowModel = nullptr;
  AnimationState* mAnimationState = nullptr;
  bool mDefaultVisible = false;
  hmMatrix4* mTextureMatrices = nullptr;
  Marker* mMarkers = nullptr;
  int mNumMarkers = 0;
  GUID mParticleEffects[kMaxEffects] = {GUID_BAD, GUID_BAD, GUID_BAD, GUID_BAD};
  int mActiveAreas[kMaxActiveAreas] = {};
  int mNumActiveAreas = 0;
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mRotation = 0.0f;  // degrees
  float mAlphaMultiplier = 1.0f;
  AuPlaceableSoundObject* mSoundObject = nullptr;
  int mCollisionSlot = -1;
  bool mHasCollisions = false;
};

class PlaceableManager : public Ren::Entity {
 public:
  static constexpr int kMaxPlaceables = 128;

  explicit PlaceableManager(AreaManager* area) : mAreaManager(area), mShadowEntity(this) {}
  ~PlaceableManager() override;
  PlaceableManager(const PlaceableManager&) = delete;
  PlaceableManager& operator=(const PlaceableManager&) = delete;

  void Initialize();
  void UnInitialize();
  void Update(int ms);
  void Draw(Ren::SceneContext& context) override;
  void SetCurrentArea(Enums::AreaType area) { mCurrentArea = area; }
  Enums::AreaType GetCurrentArea() const { return mCurrentArea; }
  // The first placeable with this id; null when none.
  Placeable* GetPlaceable(const char* id) const;

  void SetDraw(bool on) { mDraw = on; }
  bool GetDraw() const { return mDraw; }
  int GetNumPlaceables() const { return mNumPlaceables; }
  int GetNumAssets() const { return mNumAssets; }
  Placeable* GetPlaceableByIndex(int i) const { return i >= 0 && i < mNumPlaceables ? &mPlaceables[i] : nullptr; }

  // Draws the animated placeables' shadow models in the shadow scene.
  class PlaceableShadowEntity : public Ren::Entity {
   public:
    explicit PlaceableShadowEntity(PlaceableManager* owner) : mOwner(owner) {}
    void Draw(Ren::SceneContext& context) override;

   private:
    PlaceableManager* mOwner;
  };

 private:
  PlaceableAsset* FindOrLoadAsset(const char* name);
  void LoadAsset(PlaceableAsset& asset, const char* name);
  void FreeAsset(PlaceableAsset& asset);
  void SetUpPlaceable(Placeable& p);
  void FreePlaceable(Placeable& p);
  // The render matrix for this frame: false when it is not to be drawn.
  void UpdateRenderMatrix(Placeable& p) const;
  static void PlaceableOrderTableCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry);

  AreaManager* mAreaManager;
  Placeable* mPlaceables = nullptr;
  int mNumPlaceables = 0;
  PlaceableAsset* mAssets = nullptr;
  int mNumAssets = 0;
  Enums::AreaType mCurrentArea = Enums::AREA_SCHOOL;
  bool mDraw = false;
  bool mInitialized = false;
  bool mShadowEntityAdded = false;
  PlaceableShadowEntity mShadowEntity;
};
