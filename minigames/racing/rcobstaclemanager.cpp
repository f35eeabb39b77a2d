/*
 * Loads one shared model and can draw obstacles with it at the places of their physics bodies;
 * Populate leaves the list empty, so Update and Render have nothing to go through.
 */
#include "minigames/racing/rcobstaclemanager.h"

#include <cstdio>

#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "minigames/racing/rcworldbend.h"

const char* const RcObstacleFilenames[1] = {"garbagecan"};

void RcObstacle::UnInitialize() {
  if (mBody != nullptr) {
    mBody->UnInitialize();
    delete mBody;
    mBody = nullptr;
  }
  // Just dropped, because the model is shared and the manager deletes it.
  mModel = nullptr;
  mActive = false;
}

void RcObstacle::Render() const {
  if (!mActive || mBody == nullptr || mModel == nullptr) return;
  hmMatrix4 m = mBody->GetMat();
  hmMatrix4 place;
  RcRenderingModelMatrix(mBody->GetPos(), place);
  // The rotation comes from the physics body, the translation in row 3 from
  // RcRenderingModelMatrix, so the obstacle is drawn where that function puts the body's position.
  m(3, 0) = place(3, 0);
  m(3, 1) = place(3, 1);
  m(3, 2) = place(3, 2);
  mModel->Draw(m, true);
}

RcObstacleManager::~RcObstacleManager() {
  if (mInitialized) UnInitialize();
}

void RcObstacleManager::Initialize(hmVector3) {
  if (AssetManager* assets = AssetManager::sAssetManagerInstance) {
    char file[40];
    std::snprintf(file, sizeof file, "%s.gsh", RcObstacleFilenames[0]);
    void* textures = assets->GetLoadedTexture(file, nullptr);
    std::snprintf(file, sizeof file, "%s.o", RcObstacleFilenames[0]);
    if (VornGL::Model* model = assets->GetLoadedModel(file, nullptr, 0)) {
      if (textures != nullptr) model->SetTextures(static_cast<const char*>(textures));
      mModel = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM)
          Ren::CachedModel;
      if (mModel != nullptr) {
        mModel->mModel = model;
        mModel->SetScaleMatrix();
      }
    }
  }
  mCount = 0;
  // Set even if no model was loaded, so a later UnInitialize still runs; deleting a null mModel
  // does nothing.
  mInitialized = true;
}

void RcObstacleManager::UnInitialize() {
  // Active obstacles let go of the shared model before it is deleted below.
  for (RcObstacle& o : mObstacles)
    if (o.mActive) o.UnInitialize();
  mCount = 0;
  delete mModel;
  mModel = nullptr;
  mInitialized = false;
}

void RcObstacleManager::Populate(const MarkerSetAsset*, hmVector3) { mCount = 0; }

void RcObstacleManager::Update(int ms) {
  for (int i = 0; i < mCount; ++i) mObstacles[i].Update(ms);
}

void RcObstacleManager::Render() const {
  for (int i = 0; i < mCount; ++i) mObstacles[i].Render();
}
