// The scene entities that draw a kid: its skinned model in the world scene
// and the same skinning on its shadow model in the shadow scene, both with an
// alpha that can fade; and the entities of the props a kid holds.
#pragma once

#include "engine/render/cachedmodel.h"
#include "engine/render/frustumtest.h"
#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

struct CharacterAssetBundle;
namespace VornGL {
class GeoPrimState;
}

class CharacterRenderEntity : public Ren::Entity {
 public:
  CharacterRenderEntity() { hmSetIdentity(mRenderMatrix); }
  ~CharacterRenderEntity() override = default;
  virtual void Update(int ms);
  virtual void SetNearPlaneFadeEnabled(bool on) { mNearPlaneFadeEnabledBase = on; }
  void SetAlphaFade(float alpha, int ms);
  float GetAlpha() const { return mAlpha; }

  Ren::CachedAnimatedModel mModel;
  hmMatrix4 mRenderMatrix;
  bool mVisible = false;
  Ren::BoundingBox* mBoundingBox = nullptr;
  int mSpecularMode = 0;
  // 2 shows a hit; drawn as 0 until the renderer gives it a look of its own.
  int mDrawMode = 0;
  float mAlpha = 1.0f;
  float mFadeStart = 1.0f, mFadeTarget = 1.0f;
  int mFadeElapsed = 0, mFadeDuration = 0;
  bool mFading = false;
  bool mMirrored = false;
  bool mNearPlaneFadeEnabledBase = true;
};

class NPCRenderEntity : public CharacterRenderEntity {
 public:
  enum NearPhase : int { NEAR_OPAQUE = 0, NEAR_FADING_OUT = 1, NEAR_HIDDEN = 2, NEAR_FADING_IN = 3 };
  static constexpr int kNearFadeMs = 100;

  NPCRenderEntity(CharacterAssetBundle* bundle, Ren::BoundingBox* box, int boneCount, int variant);
  ~NPCRenderEntity() override;
  NPCRenderEntity(const NPCRenderEntity&) = delete;
  NPCRenderEntity& operator=(const NPCRenderEntity&) = delete;
  void Load();
  void Update(int ms) override;
  void Draw(Ren::SceneContext& context) override;
  static void DrawCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry);
  void DrawImmediate(Ren::SceneContext& context);
  float CalcNearPlaneFade(const Ren::SceneContext& context);
  // The phase step for this frame's near-plane test.
  float StepNearPlaneFade(bool intersecting);
  void SetTextures();
  // The "_v<digits>" that ends an image name, null when it does not end so.
  static const char* VariantSuffix(const char* name);
  void SetNearPlaneFadeEnabled(bool on) override { mNearPlaneFadeEnabled = on; }

  VornGL::GeoPrimState* mRenderState = nullptr;
  bool mPartVisible[64];
  int mDrawDelay = 0;
  bool mDrawDelayFlag = false;
  CharacterAssetBundle* mBundle;
  int mTextureVariant;
  int mBoneCount;
  int mNearPhase = NEAR_OPAQUE;
  int mNearTimer = 0;
  float mDrawAlpha = 1.0f;
  bool mNearPlaneFadeEnabled = true;
  // Draws that went straight out and through the far-to-near table.
  int mImmediateDraws = 0, mQueuedDraws = 0;
  // The texture slots SetTextures gave an image ("_v<n>" or plain).
  int mVariantTextures = 0, mPlainTextures = 0;
};

class ShadowRenderEntity : public CharacterRenderEntity {
 public:
  ShadowRenderEntity(CharacterAssetBundle* bundle, Ren::BoundingBox* box, int boneCount)
      : mBundle(bundle), mBoneCount(boneCount) {
    mBoundingBox = box;
  }
  void Load();
  void Draw(Ren::SceneContext& context) override;
  bool TestVisibility(Ren::SceneContext& context) const;

  CharacterAssetBundle* mBundle;
  int mBoneCount;
};

class CharacterPropRenderEntity : public Ren::Entity {
 public:
  CharacterPropRenderEntity() { hmSetIdentity(mMatrix); }
  void Draw(Ren::SceneContext&) override {
    if (mVisible && mModel != nullptr) mModel->Draw(mMatrix, true);
  }
  Ren::CachedModel* mModel = nullptr;
  hmMatrix4 mMatrix;
  bool mVisible = false;
};

using CharacterPropShadowRenderEntity = CharacterPropRenderEntity;
