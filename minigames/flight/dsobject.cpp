/*
 * Places, updates and draws the course's cans and health objects, draws its static prop set, and
 * keeps shadow casters in the shadow scene. Models and physics are loaded once per type and
 * shared, while each object clones its own body from the loaded slot, so LoadModels has to come
 * before Initialize. A first hit through SetCollided starts a remove timer; Update runs it down
 * and marks the object, and the manager then releases it in the same pass. Objects stay at their
 * array index for life, because their physics body carries a pointer back to them.
 */
#include "minigames/flight/dsobject.h"

#include <cstdio>

#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "minigames/flight/mgdartshootout.h"

// ---- Shadows -----------------------------------------------------------------

void DSShadowEntity::Draw(Ren::SceneContext&) {
  if (mModel != nullptr) mModel->Draw(mMatrix, false);
}

DSShadowEntity* DSShadowEntity::Create(Ren::CachedModel* model) {
  auto* shadow = new ("DSShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DSShadowEntity(model);
  if (shadow != nullptr)
    if (Ren::Scene* scene = DSShadowScene()) scene->AddEntity(0, shadow);
  // Without a caster scene the shadow is still returned, but stands in no scene.
  return shadow;
}

void DSShadowEntity::Destroy(DSShadowEntity*& shadow) {
  if (shadow == nullptr) return;
  // The scene holds a pointer to the shadow, so it must let go before the delete. Clearing the
  // caller's pointer makes a second call do nothing.
  if (Ren::Scene* scene = DSShadowScene()) scene->RemoveEntity(0, shadow);
  delete shadow;
  shadow = nullptr;
}

// ---- Objects -----------------------------------------------------------------

const char* const DSObject::DSObjectFilenames[NUM_DS_OBJECT_TYPES] = {"ds_object_can", "ds_object_health"};
DSObject::Assets DSObject::mAssets[NUM_DS_OBJECT_TYPES];
bool DSObject::mLoaded = false;

void DSObject::LoadModels() {
  for (int t = 0; t < NUM_DS_OBJECT_TYPES; ++t) {
    DSLoadModelFile(DSObjectFilenames[t], "", mAssets[t].mModel);
    // Unloading passes the same last flag as loading did, here false and for the prop set true.
    mAssets[t].mPhysicsSlot = DSLoadPhysics(DSObjectFilenames[t], kDSLayerObject, false);
  }
  mLoaded = true;
}

void DSObject::UnloadModels() {
  for (Assets& a : mAssets) {
    DSFreeModelFile(a.mModel);
    DSUnloadPhysics(a.mPhysicsSlot, false);
  }
  mLoaded = false;
}

void DSObject::Initialize(const hmVector3& position, DSObjectType type) {
  mPos = position;
  mType = type;
  // The tag lets a physics contact find its way back to this object.
  const PhysicsUserData tag(kDSTagObject, this);
  mBody = DSCloneBody(mAssets[type].mPhysicsSlot, kDSLayerObject, tag);
  if (mBody != nullptr) {
    mBody->SetPos(position);
    if (PhysicsManager* physics = DSPhysics()) physics->AddPhysicsRigidBodyToWorld(mBody);
  }
  mCollided = false;
  // -1 means the timer is not running; Update leaves it alone and the object is drawn at full
  // alpha.
  mRemoveTimer = -1;
  mPendingDestruction = false;
  mActive = true;
}

void DSObject::UnInitialize() {
  DSDestroyBody(mBody);
  mPendingDestruction = false;
  mActive = false;
}

bool DSObject::SetCollided() {
  // Only the first hit counts. The body stays in the world while the timer runs, so later contacts
  // can still arrive and must not add health again.
  if (mCollided) return false;
  if (mType == DS_OBJECT_HEALTH) {
    MGDartShootout* game = MGDartShootout::Get();
    if (game != nullptr) game->SetTeamHealth(game->GetTeamHealth() + kHealthGain);
    DSPlayHudSfx(78);
    for (int p = 0; game != nullptr && p < game->mPlayerCount && p < kDSMaxPlayers; ++p) DSPlaySpeaker(p, 40);
  }
  mCollided = true;
  mRemoveTimer = kRemoveMs;
  return true;
}

void DSObject::Update(int ms) {
  if (mRemoveTimer > 0) {
    mRemoveTimer -= ms;
    if (mRemoveTimer <= 0) mPendingDestruction = true;
  }
}

int DSObject::GetDrawAlpha() const {
  // With 1000 ms left the ratio is 5, cut to 1 for alpha 255; at 100 ms it is 0.5, giving 127. A
  // timer that ran below zero is not drawn at 255, because the manager's Update has already
  // removed the object.
  if (mRemoveTimer < 0) return 255;
  float f = static_cast<float>(mRemoveTimer) / static_cast<float>(kFadeMs);
  f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  return static_cast<int>(255.0f * f);
}

void DSObject::Render() {
  Ren::CachedModel* model = mAssets[mType].mModel.mModels[0];
  if (model == nullptr) return;
  hmMatrix4 world;
  if (mBody != nullptr)
    world = DSBodyRenderMatrix(*mBody);
  else
    DSRenderingModelMatrix(mPos, world);
  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine != nullptr) engine->mAlphaScale = GetDrawAlpha();
  model->Draw(world, false);
  if (engine != nullptr) engine->mAlphaScale = 255;
}

void DSObjectManager::Initialize() {
  mLiveCount = 0;
  const MGDartShootout* game = MGDartShootout::Get();
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (game != nullptr && am != nullptr) {
    char name[64], archive[128], file[72];
    std::snprintf(name, sizeof name, "ds_%s_propset", game->GetCourseName().c_str());
    std::snprintf(file, sizeof file, "%s.mkr", name);
    std::snprintf(archive, sizeof archive, "%s%s.viv", kDSArchiveFolder, name);
    int slot = -1;
    const MarkerSetAsset* markers = am->LoadMarkerSet(file, archive, &slot);
    Populate(markers);
    // Populate copies what it needs from the markers, so the set can be freed straight away. The
    // slot stays at -1 if the load did not set it.
    if (slot >= 0) am->FreeMarkerSet(slot);
  }
  mInitialized = true;
}

void DSObjectManager::Populate(const MarkerSetAsset* markers) {
  mLiveCount = 0;
  if (markers == nullptr) return;
  for (int i = 0; i < markers->mCount && i < MarkerSetAsset::kMaxMarkers; ++i) {
    const int id = markers->mValue2[i];
    // Other markers are skipped without using up an object: ids 0, 5, 1 give a can at index 0 and
    // a health object at index 1.
    if (id != DSObject::kMarkerIDs[DS_OBJECT_CAN] && id != DSObject::kMarkerIDs[DS_OBJECT_HEALTH]) continue;
    if (mLiveCount >= kMaxObjects) break;
    const hmVector3 at(markers->mMatrix[i][3][0], markers->mMatrix[i][3][1], markers->mMatrix[i][3][2]);
    mObjects[mLiveCount++].Initialize(at, id == DSObject::kMarkerIDs[DS_OBJECT_CAN] ? DS_OBJECT_CAN : DS_OBJECT_HEALTH);
  }
}

void DSObjectManager::Update(int ms) {
  for (DSObject& o : mObjects)
    if (o.mActive) o.Update(ms);
  // Removal leaves a gap and does not move the objects behind it, so mLiveCount is a count and not
  // a bound for indices after this.
  for (DSObject& o : mObjects)
    if (o.mActive && o.mPendingDestruction) {
      o.UnInitialize();
      --mLiveCount;
    }
}

void DSObjectManager::Render() {
  for (DSObject& o : mObjects)
    if (o.mActive) o.Render();
}

void DSObjectManager::UnInitialize() {
  for (DSObject& o : mObjects)
    if (o.mActive) o.UnInitialize();
  mLiveCount = 0;
  mInitialized = false;
}

// ---- The prop set ------------------------------------------------------------

DSPropSet::Assets DSPropSet::mAssets;
bool DSPropSet::mLoaded = false;

void DSPropSet::LoadModels(const char* course) {
  char name[64];
  // Without a course name the set of course00 is loaded.
  std::snprintf(name, sizeof name, "ds_%s_propset", course != nullptr ? course : "course00");
  DSLoadModelFile(name, "", mAssets.mModel);
  mAssets.mPhysicsSlot = DSLoadPhysics(name, kDSLayerLevel, true);
  mLoaded = true;
}

void DSPropSet::UnloadModels() {
  DSFreeModelFile(mAssets.mModel);
  DSUnloadPhysics(mAssets.mPhysicsSlot, true);
  mLoaded = false;
}

void DSPropSet::Render() {
  Ren::CachedModel* model = mAssets.mModel.mModels[0];
  if (!mActive || model == nullptr) return;
  hmMatrix4 world;
  // The prop set is modelled in course coordinates, so it is placed at the origin.
  DSRenderingModelMatrix(hmVector3(0.0f, 0.0f, 0.0f), world);
  model->Draw(world, false);
}
