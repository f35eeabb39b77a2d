/*
 * Passes each drawing moment and time step on to a short list of registered effects, and
 * implements a fade to a colour as one of them. A scene draws the manager's entities, and each
 * entity calls back into the manager, which walks the list. The fade keeps its opacity in a
 * LinearBlend that Update advances and the draw calls read, so a fade stands still unless Update
 * is called.
 */
#include "engine/render/fullscreeneffectsmanager.h"

#include <cstring>
#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/system/halxmath.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"

namespace Ren {

FullScreenEffectsManager* FullScreenEffectsManager::sFSEffectInstance = nullptr;

// The corners are in triangle-strip order, so the two triangles share the edge between corners 1
// and 2.
const float sFullScreenCoords[4][3] = {{0, 0, -2}, {1, 0, -2}, {0, 1, -2}, {1, 1, -2}};

// Call it after the drawer's Init and before Begin. With the depth test always passing, nothing
// drawn earlier can hide the overlay, and with depth writes off the overlay cannot hide what is
// drawn later.
void SetOverlayState(VornGL::DrawImmediate& drawer) {
  // The drawer's own state is the extended one.
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(drawer.GetState());
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  state->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
  state->SetZWritesEnable(false);
}

// ---- LinearBlend -------------------------------------------------------------

void LinearBlend::Start(float from, float to, int duration) {
  mStart = from;
  mEnd = to;
  mElapsed = 0;
  mDuration = duration;
}

// An elapsed count of 0 gives the start, even when the duration is 0 as well. From 0 to 1 over
// 500, an elapsed count of 125 gives 0.25.
float LinearBlend::GetCurrentValue() const {
  if (mElapsed == 0) return mStart;
  if (mElapsed >= mDuration) return mEnd;
  return mStart + (mEnd - mStart) * static_cast<float>(mElapsed) / static_cast<float>(mDuration);
}

// ---- FullScreenEffectsManager ------------------------------------------------

FullScreenEffectsManager* FullScreenEffectsManager::Create() {
  void* p = MemMgr::Alloc(sizeof(FullScreenEffectsManager), MemMgr::REN_POOL, MemMgr::ALLOC_BOTTOM,
                          "FullScreenEffectsManager::sFSEffectInstance");
  if (p == nullptr) return nullptr;
  // The pool hands out raw memory, so the constructor is run in place; Destroy correspondingly
  // calls the destructor before freeing the block.
  sFSEffectInstance = new (p) FullScreenEffectsManager;
  return sFSEffectInstance;
}

void FullScreenEffectsManager::Destroy() {
  if (sFSEffectInstance == nullptr) return;
  sFSEffectInstance->~FullScreenEffectsManager();
  MemMgr::Free(sFSEffectInstance);
  sFSEffectInstance = nullptr;
}

// The entities point back at this object, so a manager must stay at the address where it was
// constructed.
FullScreenEffectsManager::FullScreenEffectsManager() : mpEffects{}, mNumEffects(0), mbDialogUp(false) {
  for (int i = 0; i < NUM_ENTITY_TYPES; ++i) {
    mEntities[i].mpManager = this;
    mEntities[i].mType = static_cast<EffectEntityType>(i);
  }
}

// The manager stores the bare pointer and does not delete it, so an effect must be removed before
// it is destroyed. Duplicates are not looked for: an effect added twice is updated and drawn
// twice.
void FullScreenEffectsManager::AddEffect(FullScreenEffect* effect) {
  if (mNumEffects < kMaxEffects) mpEffects[mNumEffects++] = effect;
}

// Takes out the first match and closes the gap. An effect that is not registered changes nothing.
void FullScreenEffectsManager::RemoveEffect(FullScreenEffect* effect) {
  for (int i = 0; i < mNumEffects; ++i) {
    if (mpEffects[i] != effect) continue;
    for (int j = i + 1; j < mNumEffects; ++j) mpEffects[j - 1] = mpEffects[j];
    mpEffects[--mNumEffects] = nullptr;
    return;
  }
}

// An effect must not remove itself from within this loop or the drawing loops below, because the
// next effect would slide into its slot and be passed over.
void FullScreenEffectsManager::Update(int ms) {
  for (int i = 0; i < mNumEffects; ++i) mpEffects[i]->Update(ms);
}

void FullScreenEffectsManager::DrawPostWorldCallback(SceneContext& context) {
  for (int i = 0; i < mNumEffects; ++i) mpEffects[i]->DrawPostWorld(context);
}

void FullScreenEffectsManager::DrawPreHUDCallback(SceneContext& context) {
  for (int i = 0; i < mNumEffects; ++i) mpEffects[i]->DrawPreHUD(context);
}

void FullScreenEffectsManager::DrawPostHUDCallback(SceneContext& context) {
  for (int i = 0; i < mNumEffects; ++i) mpEffects[i]->DrawPostHUD(context);
}

void FullScreenEffectsManager::FullScreenEffectsManagerEntity::Draw(SceneContext& context) {
  switch (mType) {
    case POST_WORLD:
      mpManager->DrawPostWorldCallback(context);
      break;
    case PRE_HUD:
      mpManager->DrawPreHUDCallback(context);
      // With a dialog up, the post-HUD drawing happens here and the POST_HUD entity leaves it out,
      // so it is done once per frame as long as the flag does not change between the two entities.
      if (mpManager->mbDialogUp) mpManager->DrawPostHUDCallback(context);
      break;
    case POST_HUD:
      if (!mpManager->mbDialogUp) mpManager->DrawPostHUDCallback(context);
      break;
    default:
      break;
  }
}

// ---- FadeToColourEffect ------------------------------------------------------

void FadeToColourEffect::SetFadeColour(const hmVector3& rgb) {
  mColour[0] = rgb.x;
  mColour[1] = rgb.y;
  mColour[2] = rgb.z;
}

void FadeToColourEffect::Start(float from, float to, int ms) {
  // A length of 0 becomes a fade of 1 ms from the target to the target. The value is right at
  // once, and IsFinished turns true after a later update has counted that millisecond.
  if (ms == 0) {
    from = to;
    ms = 1;
  }
  mPendingStart = from;
  mPendingEnd = to;
  mPendingDuration = ms;
  mbPendingStart = true;
  // Starting the blend here as well as in Update lets GetAlpha show the new start value before the
  // next update.
  mBlend.Start(from, to, ms);
}

void FadeToColourEffect::StartFadeIn(int ms) { Start(0.0f, 1.0f, ms); }
void FadeToColourEffect::StartFadeOut(int ms) { Start(1.0f, 0.0f, ms); }

void FadeToColourEffect::Update(int ms) {
  mBlend.mElapsed += ms;
  // Stopping exactly at the duration is what lets IsFinished compare for equality.
  if (mBlend.mElapsed > mBlend.mDuration) mBlend.mElapsed = mBlend.mDuration;
  // A fade counts from the update after the one it was started before.
  if (mbPendingStart) {
    // The step just added is dropped. After StartFadeIn(500), a first Update(16) leaves the
    // elapsed count at 0, and the second brings it to 16, an alpha of 0.032.
    mBlend.Start(mPendingStart, mPendingEnd, mPendingDuration);
    mbPendingStart = false;
  }
}

// The two flags are independent; with both set, the overlay is blended twice and looks denser.
void FadeToColourEffect::DrawPreHUD(SceneContext& context) {
  if (mbDrawBeforeUI) DrawOverlay(context);
}

void FadeToColourEffect::DrawPostHUD(SceneContext& context) {
  if (mbDrawAfterUI) DrawOverlay(context);
}

void FadeToColourEffect::DrawOverlay(SceneContext& context) const {
  const float alpha = mBlend.GetCurrentValue();
  // A fully transparent overlay, or a NaN value, costs no drawing.
  if (!(alpha > 0.0f)) return;
  VornGL::ViewPort* const vp = context.GetViewPort();
  if (vp == nullptr) return;
  const VornGL::Colour colour(VornGL::FloatColour(mColour[0], mColour[1], mColour[2], alpha));

  // The quad is given in view space, so the model matrix undoes the view.
  VornGL::Transform view;
  view.BuildMatrix(&vp->GetViewMatrix());
  VornGL::Transform model;
  VornGL::Transform::Invert(view, model);

  float x = 0, y = 0, w = 0, h = 0, minDepth = 0, maxDepth = 0;
  vp->GetShape(x, y, w, h, minDepth, maxDepth);

  VornGL::DrawGouraud drawer;
  drawer.Init(4);
  SetOverlayState(drawer);
  drawer.SetModelMatrix(*model.AsMatrix());
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (const float* uv : sFullScreenCoords) {
    // For a viewport at 0, 0 of 640 by 448, the last corner becomes (640, 448, -2).
    drawer.AddVertex(COORD3(x + uv[0] * w, y + uv[1] * h, uv[2]), colour);
  }
  drawer.End();
}

}  // namespace Ren
