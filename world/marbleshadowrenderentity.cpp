/*
 * Draws one shadow for each uncollected marble whose placed box passes the corner test. Draw
 * builds the marble's model matrix, joins it with the viewport's view-projection for IsInView
 * alone, and hands the model matrix to the model. SetMarbles stores the pointer, so changes to the
 * records show in the next Draw.
 */
#include "world/marbleshadowrenderentity.h"

#include <cstring>

#include "graphics/runtime/model.h"
#include "graphics/runtime/viewport.h"
#include "world/areamanager.h"

MarbleShadowRenderEntity::MarbleShadowRenderEntity(VornGL::Model* model) : mModel(model) {
  COORD3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
  if (mModel != nullptr) mModel->GetBoundingBox(lo, hi);
  mBoundingBox.InitCoords(lo, hi);
}

void MarbleShadowRenderEntity::SetMarbles(const BriskoWorld::Marble* marbles, int count) {
  mMarbles = marbles;
  // A null array forces the count to 0, which lets Draw index without testing the pointer.
  mCount = marbles != nullptr && count > 0 ? count : 0;
}

hmMatrix4 MarbleShadowRenderEntity::ModelMatrix(const hmVector3& position) const {
  hmMatrix4 bend;
  if (mAreaManager != nullptr)
    mAreaManager->CalcRenderingModelMatrix(position, bend);
  else
    hmMatrix4FromTranslation(position, bend);
  hmMatrix4 scale;
  hmSetIdentity(scale);
  scale(0, 0) = scale(1, 1) = scale(2, 2) = kShadowScale;
  hmMatrix4 m;
  // Vectors are rows here, so the left factor applies first. Swapped, the scale would also stretch
  // the position: on a flat world a marble at x = 10 would get its shadow at 18.
  hmMult(scale, bend, m);
  return m;
}

bool MarbleShadowRenderEntity::IsInView(const hmMatrix4& toClip) const {
  for (int c = 0; c < 8; ++c) {
    const hmVector4 p = mBoundingBox.GetCorner(c);
    float v[4];
    for (int j = 0; j < 4; ++j) v[j] = p.x * toClip(0, j) + p.y * toClip(1, j) + p.z * toClip(2, j) + toClip(3, j);
    // Behind the eye nothing is in view.
    if (!(v[3] > 0.0f)) continue;
    const float x = v[0] / v[3], y = v[1] / v[3];
    if (x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f) return true;
  }
  return false;
}

void MarbleShadowRenderEntity::Draw(Ren::SceneContext& context) {
  // Reset ahead of the early return, so a skipped draw reports 0.
  mLastDrawn = 0;
  const VornGL::ViewPort* viewport = context.GetViewPort();
  if (mModel == nullptr || viewport == nullptr) return;
  hmMatrix4 viewProjection;
  // Copied as raw bytes between two matrix types, which must agree in size and element order.
  std::memcpy(&viewProjection, &viewport->GetViewProjectionMatrix(), sizeof viewProjection);
  for (int i = 0; i < mCount; ++i) {
    const BriskoWorld::Marble& marble = mMarbles[i];
    if (marble.mCollected) continue;
    const hmMatrix4 model = ModelMatrix(marble.mPosition);
    hmMatrix4 toClip;
    hmMult(model, viewProjection, toClip);
    if (!IsInView(toClip)) continue;
    // The model applies the viewport's view itself.
    MATRIX4 world;
    std::memcpy(&world, &model, sizeof world);
    mModel->Draw(world);
    ++mLastDrawn;
  }
}
