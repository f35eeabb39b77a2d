#include "world/marbleshadowrenderentity.h"

#include <cstring>

#include "graphics/runtime/model.h"
#include "world/areamanager.h"

MarbleShadowRenderEntity::MarbleShadowRenderEntity(VornGL::Model* model) : mModel(model) {
  COORD3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
  if (mModel != nullptr) mModel->GetBoundingBox(lo, hi);
  mBoundingBox.InitCoords(lo, hi);
}

void MarbleShadowRenderEntity::SetMarbles(const BriskoWorld::Marble* marbles, int count) {
  mMarbles = marbles;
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
  hmMult(scale, bend, m);
  return m;
}

bool MarbleShadowRenderEntity::IsInView(const hmMatrix4& modelView) const {
  for (int c = 0; c < 8; ++c) {
    const hmVector4 corner = mBoundingBox.GetCorner(c);
    hmVector3 v;
    hmMult(hmVector3(corner.x, corner.y, corner.z), modelView, v);
    if (v.x >= -1.0f && v.x <= 1.0f && v.y >= -1.0f && v.y <= 1.0f) return true;
  }
  return false;
}

void MarbleShadowRenderEntity::Draw(Ren::SceneContext& context) {
  mLastDrawn = 0;
  if (mModel == nullptr) return;
  Ren::Scene* scene = context.GetScene();
  const int slot = context.GetViewPortIndex() >= 0 ? context.GetViewPortIndex() : 0;
  for (int i = 0; i < mCount; ++i) {
    const BriskoWorld::Marble& marble = mMarbles[i];
    if (marble.mCollected) continue;
    const hmMatrix4 model = ModelMatrix(marble.mPosition);
    hmMatrix4 modelView = model;
    if (scene != nullptr) hmMult(model, scene->GetViewMatrix(slot), modelView);
    if (!IsInView(modelView)) continue;
    // The model applies the viewport's view itself.
    MATRIX4 world;
    std::memcpy(&world, &model, sizeof world);
    mModel->Draw(world);
    ++mLastDrawn;
  }
}
