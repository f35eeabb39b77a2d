/*
 * Loads three sky models and draws them around one position, with the clouds given an extra turn
 * about the vertical axis. CreateSkyDome makes the single instance and loads it, Update advances
 * the cloud angle, and Draw combines that angle with the shared world matrix.
 */
#include "engine/render/skydome.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"

SkyDome* gSkyDome = nullptr;

namespace {

struct SkyPart {
  const char* model;
  const char* texture;
  const char* archive;
};
// Indexed by SkyDome::Part, so the rows must keep the enum's order.
constexpr SkyPart kParts[SkyDome::NUM_PARTS] = {
    {"skybox.o", "skybox.gsh", "data\\placeables\\skybox.viv"},
    {"skybox_mountain_city_ring.o", "skybox_mountain_city_ring.gsh", "data\\placeables\\skybox_mountain_city_ring.viv"},
    {"skybox_clouds.o", "skybox_clouds.gsh", "data\\placeables\\skybox_clouds.viv"},
};
constexpr float kTwoPi = 6.28318530718f;

// A plain byte copy, which relies on both matrix types having the same layout.
MATRIX4 AsMatrix4(const hmMatrix4& m) {
  MATRIX4 out;
  std::memcpy(&out, &m, sizeof out);
  return out;
}

}  // namespace

SkyDome::SkyDome() : mModels{}, mPosition(0.0f, 0.0f, 0.0f), mCloudAngle(0.0f) {
  hmSetIdentity(mWorldMatrix);
  for (int i = 0; i < NUM_PARTS; ++i) mModelIndex[i] = mTextureIndex[i] = -1;
}

void SkyDome::Initialise() { SetPos(hmVector3(0.0f, 0.0f, 0.0f)); }

void SkyDome::LoadGeometry() {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr) return;
  for (int i = 0; i < NUM_PARTS; ++i) {
    am->LoadTexture(kParts[i].texture, kParts[i].archive, &mTextureIndex[i], nullptr);
    mModels[i] = am->LoadModelTextured(kParts[i].model, kParts[i].archive, kParts[i].texture, &mModelIndex[i]);
  }
  // Drops any earlier translation from the matrix, so a position must be set after loading.
  hmSetIdentity(mWorldMatrix);
}

void SkyDome::SetPos(const hmVector3& position) {
  mPosition = position;
  hmMatrix4FromTranslation(position, mWorldMatrix);
}

void SkyDome::Update(int ms) {
  // 1000 ms adds 0.012 radians, a full turn in about 524 seconds. fmod keeps the sign, so a
  // negative angle is raised by one turn.
  mCloudAngle += kCloudRate * static_cast<float>(ms) / 1000.0f;
  mCloudAngle = std::fmod(mCloudAngle, kTwoPi);
  if (mCloudAngle < 0.0f) mCloudAngle += kTwoPi;
}

void SkyDome::Draw(Ren::SceneContext&) {
  hmMatrix4 turn, clouds;
  hmMatrix4RotationY(mCloudAngle, turn);
  // The turn comes first, then the translation, so the clouds spin about the dome's own centre
  // rather than the world origin.
  hmMult(turn, mWorldMatrix, clouds);
  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine != nullptr) engine->mAlphaScale = kDrawAlphaScale;
  const MATRIX4 world = AsMatrix4(mWorldMatrix);
  if (mModels[SKY_BOX] != nullptr) mModels[SKY_BOX]->Draw(world);
  if (mModels[MOUNTAIN_CITY_RING] != nullptr) mModels[MOUNTAIN_CITY_RING]->Draw(world);
  if (mModels[CLOUDS] != nullptr) mModels[CLOUDS]->Draw(AsMatrix4(clouds));
  // Resets the scale to 255, not to the value found on entry.
  if (engine != nullptr) engine->mAlphaScale = 255;
}

// A later call keeps the object but resets its position and loads the parts again.
void CreateSkyDome() {
  if (gSkyDome == nullptr) {
    void* p = MemMgr::Alloc(sizeof(SkyDome), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "gSkyDome");
    if (p == nullptr) return;
    gSkyDome = new (p) SkyDome;
  }
  gSkyDome->Initialise();
  gSkyDome->LoadGeometry();
}

void DestroySkyDome() {
  if (gSkyDome == nullptr) return;
  gSkyDome->~SkyDome();
  MemMgr::Free(gSkyDome);
  gSkyDome = nullptr;
}
