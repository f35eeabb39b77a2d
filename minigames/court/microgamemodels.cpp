/*
 * Turns models the asset manager has already loaded into drawable wrappers, and gives them shadows
 * and a place on the curved world. A shadow entity draws the bare model with whatever matrix was
 * last set on it, so its owner has to refresh that matrix whenever the object moves. The matrix
 * helpers ask the current world's area manager for the bend and fall back to a plain translation.
 */
#include "minigames/court/microgamemodels.h"

#include <cstring>

#include "engine/render/cachedmodel.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "world/WorldManager.h"
#include "world/World.h"
#include "world/areamanager.h"

void MicroGameShadowRenderEntity::Draw(Ren::SceneContext&) {
  if (mModel == nullptr || mHidden) return;
  MATRIX4 world;
  std::memcpy(&world, &mMatrix, sizeof world);
  mModel->Draw(world);
}

Ren::CachedModel* LoadMicroGameModel(const char* modelFile, const char* textureFile, int* modelSlot,
                                     int* textureSlot) {
  *modelSlot = -1;
  // Both slots are reset before the first early return, so a failed load never leaves an old slot
  // number with the caller.
  if (textureSlot != nullptr) *textureSlot = -1;
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr) return nullptr;
  VornGL::Model* model = am->GetLoadedModel(modelFile, modelSlot, 0);
  if (model == nullptr) return nullptr;
  // A missing texture file is no failure: the model is then returned with the textures it already
  // has.
  if (textureFile != nullptr && textureSlot != nullptr) {
    if (void* texture = am->GetLoadedTexture(textureFile, textureSlot))
      model->SetTextures(static_cast<const char*>(texture));
  }
  auto* cached = new ("Ren::CachedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
  if (cached == nullptr) return nullptr;
  cached->mModel = model;
  cached->SetScaleMatrix();
  return cached;
}

Ren::Scene* MicroGameShadowScene() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  return shadows != nullptr ? shadows->GetShadowScene() : nullptr;
}

void AddMicroGameShadow(Ren::Entity* shadow) {
  if (Ren::Scene* scene = MicroGameShadowScene(); scene != nullptr && shadow != nullptr) scene->AddEntity(0, shadow);
}

void RemoveMicroGameShadow(Ren::Entity* shadow) {
  if (Ren::Scene* scene = MicroGameShadowScene(); scene != nullptr && shadow != nullptr)
    scene->RemoveEntity(0, shadow);
}

void MicroGameRenderingMatrix(const hmVector3& position, hmMatrix4& out) {
  const World* world = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  if (world != nullptr && world->mAreaManager != nullptr) world->mAreaManager->CalcRenderingModelMatrix(position, out);
  else hmMatrix4FromTranslation(position, out);
}

void MicroGameRenderingMatrix(const hmMatrix4& m, const hmVector3& p, hmMatrix4& out) {
  hmMatrix4 rotation = m;
  // Row 3 holds the translation. It is cleared because p alone decides the place; otherwise m's
  // own offset would be added to it.
  rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
  hmMatrix4 place;
  MicroGameRenderingMatrix(p, place);
  hmMult(rotation, place, out);
}
