/*
 * Draws a kid's model and its shadow with an alpha that can fade over time. Update advances the
 * timers, while Draw works out visibility and the final alpha. For the kid itself, a second fade
 * hides it while its box touches the near plane, and the two alphas are multiplied. An opaque kid
 * is drawn at once; a translucent one is queued in the scene's order table and drawn later through
 * DrawCallback. Both ways end in DrawImmediate, which sets shared engine state and puts it back
 * after the model is drawn.
 */
#include "world/characterrenderentity.h"

#include <cstdio>
#include <cstring>

#include "engine/render/engine.h"
#include "engine/render/worldlightmanager.h"
#include "foundation/system/creates.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "world/charactermanager.h"

// A fade starts from the current alpha, so one that interrupts another does not jump. A time below
// 1 ms sets the alpha directly, which also keeps a zero duration out of the division in Update.
void CharacterRenderEntity::SetAlphaFade(float alpha, int ms) {
  if (ms < 1) {
    mAlpha = alpha;
    mFading = false;
    return;
  }
  mFadeStart = mAlpha;
  mFadeTarget = alpha;
  mFadeElapsed = 0;
  mFadeDuration = ms;
  mFading = true;
}

void CharacterRenderEntity::Update(int ms) {
  if (!mFading) return;
  mFadeElapsed += ms;
  // The last step lands exactly on the target, however far the frame overshoots the duration.
  if (mFadeElapsed >= mFadeDuration) {
    mAlpha = mFadeTarget;
    mFading = false;
  } else {
    // From 1 to 0 over 200 ms, the alpha after 50 ms is 0.75.
    mAlpha = mFadeStart + (mFadeTarget - mFadeStart) * static_cast<float>(mFadeElapsed) / mFadeDuration;
  }
}

NPCRenderEntity::NPCRenderEntity(CharacterAssetBundle* bundle, Ren::BoundingBox* box, int boneCount, int variant)
    : mBundle(bundle), mTextureVariant(variant), mBoneCount(boneCount) {
  mBoundingBox = box;
  for (bool& v : mPartVisible) v = true;
}

// Only the last "_v" counts, and digits must follow it to the end: "shirt_v2_v13" gives "_v13",
// while "arm_vest" and "arm_v" give null. The result points into the name, so it lives no longer
// than the name does.
const char* NPCRenderEntity::VariantSuffix(const char* name) {
  const char* v = nullptr;
  for (const char* p = std::strstr(name, "_v"); p != nullptr; p = std::strstr(p + 1, "_v")) v = p;
  if (v == nullptr || v[2] == '\0') return nullptr;
  for (const char* d = v + 2; *d != '\0'; ++d)
    if (*d < '0' || *d > '9') return nullptr;
  return v;
}

// Defined here because the header only declares GeoPrimState, and delete needs the full type.
// Copying is disabled, so the state has one owner.
NPCRenderEntity::~NPCRenderEntity() { delete mRenderState; }

void NPCRenderEntity::SetTextures() {
  // The counts describe the latest call only and stay zero when the bundle has no model or texture
  // file.
  mVariantTextures = mPlainTextures = 0;
  if (mBundle == nullptr || mBundle->mModel == nullptr || mBundle->mTexture == nullptr) return;
  // Slots are named by the images' long names: every plain image goes to its
  // slot first, then an image named "<slot>_v<variant>" replaces it, so a
  // slot without a variant image keeps the plain one.
  void* file = mBundle->mTexture;
  const int count = SHAPE_count(file);
  char suffix[16];
  // Variant 3 gives "_v3"; the comparison is of text, so an image ending in "_v03" does not match
  // it.
  std::snprintf(suffix, sizeof suffix, "_v%d", mTextureVariant);
  const size_t suffixLength = std::strlen(suffix);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      SHAPE* image = SHAPE_image(file, i);
      const char* name = image != nullptr ? SHAPE_longname(image) : nullptr;
      if (name == nullptr) continue;
      const char* v = VariantSuffix(name);
      const bool variant = v != nullptr;
      if (pass == 0 && !variant) {
        mBundle->mModel->SetTexture(name, image);
        ++mPlainTextures;
      } else if (pass == 1 && variant && std::strlen(v) == suffixLength && std::strcmp(v, suffix) == 0) {
        char slot[128];
        const size_t n = static_cast<size_t>(v - name);
        // A name that is nothing but the suffix has no slot, and one too long for the buffer with
        // its terminator is skipped; the plain image then stays.
        if (n == 0 || n >= sizeof slot) continue;
        std::memcpy(slot, name, n);
        slot[n] = '\0';
        mBundle->mModel->SetTexture(slot, image);
        ++mVariantTextures;
      }
    }
  }
}

void NPCRenderEntity::Load() {
  SetTextures();
  // A repeated Load keeps the render state it already has, but sets up the textures and model
  // again.
  if (mRenderState == nullptr) {
    auto* state = new VornGL::GeoPrimState;
    if (state != nullptr) {
      state->SetTextureEnable(true);
      state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
      state->SetAlphaTestEnable(true);
      state->SetAlphaTestMethod(VornGL::DEPTH_GREATER);
      state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
      state->SetDepthTestMethod(VornGL::DEPTH_LESS);
      state->SetPrimitiveType(VornGL::PRIM_TRIANGLE_STRIP);
    }
    mRenderState = state;
  }
  mModel.Initialize(mBoneCount, 1, nullptr);
  if (mBundle != nullptr && mBundle->mModel != nullptr) mModel.SetModel(mBundle->mModel, 0);
  for (bool& v : mPartVisible) v = true;
}

void NPCRenderEntity::Update(int ms) {
  CharacterRenderEntity::Update(ms);
  // The timer runs in every phase; StepNearPlaneFade resets it on leaving the opaque or hidden
  // phase, so time spent there does not count towards a fade.
  mNearTimer += ms;
}

// Steps the phase once per call and returns the alpha factor for this draw. Time comes from
// mNearTimer, which Update advances, so calls alone do not move a fade along.
float NPCRenderEntity::StepNearPlaneFade(bool intersecting) {
  if (!mNearPlaneFadeEnabled) return 1.0f;
  switch (mNearPhase) {
    case NEAR_OPAQUE:
      if (intersecting) {
        mNearPhase = NEAR_FADING_OUT;
        mNearTimer = 0;
      }
      return 1.0f;
    case NEAR_FADING_OUT:
      if (!intersecting) {
        mNearPhase = NEAR_FADING_IN;
        // Mirrors the timer so the alpha carries on from where it was: 30 ms into fading out it is
        // 0.7, and the timer becomes 70, which is 0.7 when fading in.
        mNearTimer = kNearFadeMs - mNearTimer;
        return static_cast<float>(mNearTimer) / kNearFadeMs;
      }
      if (mNearTimer > kNearFadeMs - 1) {
        mNearPhase = NEAR_HIDDEN;
        mNearTimer = 0;
        return 0.0f;
      }
      return 1.0f - static_cast<float>(mNearTimer) / kNearFadeMs;
    case NEAR_HIDDEN:
      if (!intersecting) {
        mNearPhase = NEAR_FADING_IN;
        mNearTimer = 0;
      }
      // Still hidden on the frame the box comes clear; the fade in shows from the next step.
      return 0.0f;
    // This is NEAR_FADING_IN, the reverse of the fade out, with the same mirroring of the timer
    // when the box touches the plane again.
    default:
      if (intersecting) {
        mNearPhase = NEAR_FADING_OUT;
        mNearTimer = kNearFadeMs - mNearTimer;
        return 1.0f - static_cast<float>(mNearTimer) / kNearFadeMs;
      }
      if (mNearTimer > kNearFadeMs - 1) {
        mNearPhase = NEAR_OPAQUE;
        mNearTimer = 0;
        return 1.0f;
      }
      return static_cast<float>(mNearTimer) / kNearFadeMs;
  }
}

float NPCRenderEntity::CalcNearPlaneFade(const Ren::SceneContext& context) {
  if (!mNearPlaneFadeEnabled) return 1.0f;
  bool intersecting = false;
  if (Ren::Scene* scene = context.GetScene(); scene != nullptr && mBoundingBox != nullptr) {
    // A negative viewport index means every active viewport is tested, and touching the near plane
    // in one is enough. Without a scene or box the kid counts as clear of the plane.
    const int index = context.GetViewPortIndex();
    const int first = index >= 0 ? index : 0;
    const int last = index >= 0 ? index : scene->GetNumActiveViewPorts() - 1;
    for (int v = first; v <= last && !intersecting; ++v)
      if (const Ren::FrustumTest* f = scene->GetFrustumTest(v))
        intersecting = f->IsBoundingBoxIntersectingNearPlane(*mBoundingBox, mRenderMatrix);
  }
  return StepNearPlaneFade(intersecting);
}

namespace {

bool InAnyView(const Ren::SceneContext& context, const Ren::BoundingBox* box, const hmMatrix4& m) {
  Ren::Scene* scene = context.GetScene();
  // Whatever can't be tested counts as in view, here and for a missing frustum below, so a kid is
  // drawn rather than lost.
  if (scene == nullptr || box == nullptr) return true;
  const int index = context.GetViewPortIndex();
  const int first = index >= 0 ? index : 0;
  const int last = index >= 0 ? index : scene->GetNumActiveViewPorts() - 1;
  for (int v = first; v <= last; ++v)
    if (const Ren::FrustumTest* f = scene->GetFrustumTest(v); f == nullptr || f->IsBoundingBoxInView(*box, m))
      return true;
  return false;
}

}  // namespace

void NPCRenderEntity::Draw(Ren::SceneContext& context) {
  // Runs before the visibility tests so the near-plane phase keeps stepping while the kid is
  // hidden or out of view.
  const float f = CalcNearPlaneFade(context);
  if (!mVisible || f <= 0.0f || !InAnyView(context, mBoundingBox, mRenderMatrix)) return;
  // The delay counts draws that would have shown the kid, not frames: with 2, two are skipped and
  // the third goes out.
  if (mDrawDelayFlag && mDrawDelay > 0) {
    --mDrawDelay;
    return;
  }
  mDrawDelayFlag = false;
  // Kept in a member because a queued draw reads it later, from DrawCallback.
  mDrawAlpha = mAlpha * f;
  if (mDrawAlpha <= 0.0f) return;
  if (mDrawAlpha < 1.0f) {
    Ren::SceneOrderTableEntry entry;
    entry.mCallback = &NPCRenderEntity::DrawCallback;
    // The table holds a bare pointer, so the entity must outlive the queued entry. The matrix's
    // translation gives the position for sorting.
    entry.mpUser1 = this;
    context.AddOrderTableEntry(entry, hmVector3(mRenderMatrix.m[12], mRenderMatrix.m[13], mRenderMatrix.m[14]));
    ++mQueuedDraws;
  } else {
    DrawImmediate(context);
  }
}

void NPCRenderEntity::DrawCallback(Ren::SceneContext& context, Ren::SceneOrderTableEntry& entry) {
  static_cast<NPCRenderEntity*>(entry.mpUser1)->DrawImmediate(context);
}

void NPCRenderEntity::DrawImmediate(Ren::SceneContext&) {
  // Counts draws called back from the order table as well as direct ones, even if there is no
  // model to draw.
  ++mImmediateDraws;
  if (mModel.GetPartCount() == 0 || mBundle == nullptr || mBundle->mModel == nullptr) return;
  // Kids of one type share the model, so each gives it its own texture
  // variant before it draws.
  SetTextures();
  Ren::Engine* engine = Ren::Engine::GetInstance();
  VornGL::RenderContext* context = engine != nullptr ? engine->GetRenderContext() : nullptr;
  Ren::WorldLightManager* lights = Ren::WorldLightManager::Get();
  // A mirrored model winds the other way, so its back faces are culled by
  // the opposite rule while it draws.
  const bool clockwise = VornGL::GeoPrimStateExtension::gCullClockwise;
  if (mMirrored && context != nullptr)
    context->SetCullDirection(clockwise ? VornGL::CULL_COUNTER_CLOCKWISE : VornGL::CULL_CLOCKWISE);
  // Saved because specular mode 1 turns the engine's culling off; it is put back after the draw.
  const int culling = engine != nullptr ? engine->mCullingEnabled : 1;
  if (mSpecularMode == 1) {
    if (engine != nullptr) engine->mCullingEnabled = 0;
    if (lights != nullptr) lights->SetSpecmapColour(Ren::SPECMAP_PURPLE);
  } else if (mSpecularMode == 2) {
    if (lights != nullptr) lights->SetSpecmapColour(Ren::SPECMAP_RED);
  }
  // The alpha is cut to whole steps of 1/255 after the 0.99 factor: 0.5 becomes 126/255, and even
  // a full alpha gives 252/255.
  if (engine != nullptr) engine->SetGlobalAlphaScale(static_cast<float>(static_cast<int>(255.0f * 0.99f * mDrawAlpha)) / 255.0f);
  mModel.DrawAll(mRenderMatrix);
  // The scale is global to the engine, so leaving it set would fade whatever is drawn next.
  if (engine != nullptr) engine->SetGlobalAlphaScale(1.0f);
  if (mSpecularMode == 1 || mSpecularMode == 2) {
    if (lights != nullptr) lights->SetSpecmapColour(Ren::SPECMAP_NORMAL);
    if (engine != nullptr) engine->mCullingEnabled = culling;
  }
  if (mMirrored && context != nullptr)
    context->SetCullDirection(clockwise ? VornGL::CULL_CLOCKWISE : VornGL::CULL_COUNTER_CLOCKWISE);
}

void ShadowRenderEntity::Load() {
  mModel.Initialize(mBoneCount, 1, nullptr);
  if (mBundle != nullptr && mBundle->mShadowModel != nullptr) mModel.SetModel(mBundle->mShadowModel, 0);
}

// Takes each corner of the box through the render matrix and then the view matrix, and passes at
// the first whose x and y both lie within -1 to 1. Depth is not tested. A negative viewport index
// uses viewport 0.
bool ShadowRenderEntity::TestVisibility(Ren::SceneContext& context) const {
  Ren::Scene* scene = context.GetScene();
  if (scene == nullptr || mBoundingBox == nullptr) return true;
  const hmMatrix4& view = scene->GetViewMatrix(context.GetViewPortIndex() >= 0 ? context.GetViewPortIndex() : 0);
  for (int i = 0; i < 8; ++i) {
    const hmVector4 c4 = mBoundingBox->GetCorner(i);
    hmVector3 world, w;
    hmMult(hmVector3(c4.x, c4.y, c4.z), mRenderMatrix, world);
    hmMult(world, view, w);
    if (w.x >= -1.0f && w.x <= 1.0f && w.y >= -1.0f && w.y <= 1.0f) return true;
  }
  return false;
}

void ShadowRenderEntity::Draw(Ren::SceneContext& context) {
  if (!mVisible || !TestVisibility(context)) return;
  if (mBundle == nullptr || mBundle->mShadowModel == nullptr) return;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  // The shadow follows the timed fade only, not the near-plane one; 0.5 becomes 127/255.
  if (engine != nullptr) engine->SetGlobalAlphaScale(static_cast<float>(static_cast<int>(mAlpha * 255.0f)) / 255.0f);
  mModel.DrawAll(mRenderMatrix);
  if (engine != nullptr) engine->SetGlobalAlphaScale(1.0f);
}
