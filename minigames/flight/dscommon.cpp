/*
 * Thin helpers between the shootout and the engine's managers. Each looks its manager up at the
 * time of the call and does nothing, or returns a null, zero or bad value, when there is none, so
 * callers need no checks of their own. Models, physics slots and bodies come in pairs of load and
 * free calls, and the free calls reset the caller's handle so that it cannot be used again by
 * mistake.
 */
#include "minigames/flight/dscommon.h"

#include <cstdio>

#include "audio/game/Audio.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "input/controller.h"
#include "minigames/flight/dstypes.h"
#include "minigames/flight/mgdartshootout.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/worldcameraview.h"

PhysicsManager* DSPhysics() {
  const MGDartShootout* game = MGDartShootout::Get();
  return game != nullptr ? game->mPhysicsManager : nullptr;
}

void DSRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) {
  // The cast changes only the type, so mBriskoWorld must really point at a World.
  const World* walkable = gWorld != nullptr ? reinterpret_cast<const World*>(gWorld->mBriskoWorld) : nullptr;
  if (walkable == nullptr || walkable->mAreaManager == nullptr) {
    pos = p;
    up = hmVector3(0.0f, 1.0f, 0.0f);
    return;
  }
  walkable->mAreaManager->CalcRenderingPosUp(p, pos, up);
}

void DSRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) { WorldCameraView::CalcRenderingModelMatrix(p, m); }

// Row 3 of the matrix holds the position. It is taken out and cleared so that the product applies
// the rotation first and then the bent place; left in, the unbent position would be added as well.
hmMatrix4 DSBodyRenderMatrix(const PhysicsRigidBody& body) {
  hmMatrix4 rotation = body.GetMat();
  const hmVector3 at(rotation(3, 0), rotation(3, 1), rotation(3, 2));
  rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
  hmMatrix4 place, out;
  DSRenderingModelMatrix(at, place);
  hmMult(rotation, place, out);
  return out;
}

void DSPlaySfx(int sfx, int azimuth) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(sfx), azimuth, 100);
}
void DSStartSfx(int sfx) {
  if (Audio* audio = Audio::Instance()) audio->StartSFX(static_cast<AUDIOKRENTBESFX>(sfx), 0, 100);
}
void DSStopSfx(int sfx) {
  if (Audio* audio = Audio::Instance()) audio->StopSFX(static_cast<AUDIOKRENTBESFX>(sfx));
}
void DSPlayHudSfx(int sfx) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sfx), 0, 100);
}
void DSPlaySpeaker(int player, int sfx) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(player, static_cast<AUDIOWIIMOTESFX>(sfx), 4096);
}
int DSAzimuth(const hmVector3& p) { return Audio::Instance() != nullptr ? Audio::GetAzimuth(p) : 0; }

void DSRumble(int player, int ms, float strength) {
  if (Controller* c = Controller::Get(player)) c->StartRumble(ms, strength);
}

// A GUID_BAD from here can be kept and passed on, since the other effect calls ignore it.
GUID DSCreateFx(const char* name, const hmVector3& pos) {
  return gPartFxManager != nullptr ? gPartFxManager->CreatePartFx(name, pos) : GUID_BAD;
}
void DSDestroyFx(GUID fx, int ms) {
  if (gPartFxManager != nullptr && fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, ms);
}
void DSDisableAndDestroyFx(GUID fx, int ms) {
  if (gPartFxManager != nullptr && fx != GUID_BAD) gPartFxManager->DisableAndDestroyPartFx(fx, ms);
}
void DSMoveFx(GUID fx, const hmVector3& pos) {
  if (gPartFxManager == nullptr || fx == GUID_BAD) return;
  // The lookup may find nothing for an effect that no longer exists, hence the second test.
  if (PartFx* p = gPartFxManager->GetPartFx(fx)) p->SetPos(pos);
}
void DSShowFx(GUID fx, bool shown) {
  if (gPartFxManager == nullptr || fx == GUID_BAD) return;
  if (PartFx* p = gPartFxManager->GetPartFx(fx)) p->mEnabled = shown;
}

bool DSLoadModelFile(const char* base, const char* suffix, DSModelFile& out, bool textured) {
  // Overwrites the old contents without freeing them, so a file that is already loaded must go
  // through DSFreeModelFile first.
  out = DSModelFile{};
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr) return false;
  char archive[128], texture[96], model[96];
  // With base "kid" and suffix "_a" the names are "kid.viv" in the archive folder, "kid.gsh" and
  // "kid_a.o"; the suffix touches only the model. Names too long for the buffers are cut short.
  std::snprintf(archive, sizeof archive, "%s%s.viv", kDSArchiveFolder, base);
  std::snprintf(texture, sizeof texture, "%s.gsh", base);
  std::snprintf(model, sizeof model, "%s%s.o", base, suffix);
  // Loaded before the model, which takes the texture as an argument. A texture that fails to load
  // is no error: the model is then loaded without one.
  if (textured) out.mTexture = am->LoadTexture(texture, archive, &out.mTextureSlot, nullptr);
  VornGL::Model* first = out.mTexture != nullptr
                             ? am->LoadModelTextured(model, archive, static_cast<const char*>(out.mTexture),
                                                     &out.mModelSlot)
                             : am->LoadModel(model, archive, &out.mModelSlot, 0);
  if (first == nullptr) {
    PRINT_string("DartShootout: no model %s in %s\n", model, archive);
    // Gives back the texture that may already be loaded and leaves the slots at -1.
    DSFreeModelFile(out);
    return false;
  }
  for (int i = 0; i < DSModelFile::kMaxModels; ++i) {
    // The load call returned model 0; the others are fetched by index until one is missing or five
    // are reached.
    VornGL::Model* m = i == 0 ? first : am->GetLoadedModel(model, nullptr, i);
    if (m == nullptr) break;
    // Model 0 got its texture while loading, so only the later ones need it set.
    if (i > 0 && out.mTexture != nullptr) m->SetTextures(static_cast<const char*>(out.mTexture));
    auto* cached = new ("Ren::CachedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
    // Failing here still returns true with fewer models, so callers must go by mCount.
    if (cached == nullptr) break;
    cached->mModel = m;
    cached->SetScaleMatrix();
    out.mModels[out.mCount++] = cached;
  }
  return true;
}

void DSFreeModelFile(DSModelFile& file) {
  // Taken by reference so that the null is stored in the array. The cached models go before the
  // model slot they point into, and a second call finds only nulls and -1 slots and does nothing.
  for (Ren::CachedModel*& m : file.mModels) {
    delete m;
    m = nullptr;
  }
  file.mCount = 0;
  if (AssetManager* am = AssetManager::sAssetManagerInstance) {
    if (file.mModelSlot >= 0) am->FreeModel(file.mModelSlot);
    if (file.mTextureSlot >= 0) am->FreeTexture(file.mTextureSlot);
  }
  file.mModelSlot = file.mTextureSlot = -1;
  file.mTexture = nullptr;
}

int DSLoadPhysics(const char* name, unsigned filterInfo, bool addToWorld) {
  PhysicsManager* physics = DSPhysics();
  if (physics == nullptr) return -1;
  hmMatrix4 identity;
  hmSetIdentity(identity);
  return physics->LoadPhysics(name, &identity, filterInfo, addToWorld);
}

void DSUnloadPhysics(int& slot, bool removeFromWorld) {
  if (PhysicsManager* physics = DSPhysics(); physics != nullptr && slot >= 0) physics->UnloadPhysics(slot, removeFromWorld);
  // Cleared even without a physics world, so a slot is given up once at most.
  slot = -1;
}

// A null result is normal when the data was not loaded: the -1 from DSLoadPhysics can be passed
// straight in.
PhysicsRigidBody* DSCloneBody(int slot, unsigned filterInfo, const PhysicsUserData& tag) {
  PhysicsManager* physics = DSPhysics();
  if (physics == nullptr || slot < 0) return nullptr;
  PhysicsRigidBody* body = physics->GenerateRigidBodyFromPhysicsSystem(slot, filterInfo, 0);
  if (body != nullptr) body->SetUserData(&tag);
  return body;
}

void DSDestroyBody(PhysicsRigidBody*& body) {
  if (body == nullptr) return;
  // Bodies come only from the running game's physics world, which outlives them.
  if (PhysicsManager* physics = DSPhysics()) {
    // Removal comes before destruction, so the world does not keep a body that is gone.
    physics->RemovePhysicsRigidBodyFromWorld(body);
    physics->DestroyPhysicsRigidBody(body);
  }
  body = nullptr;
}

Ren::Scene* DSShadowScene() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  return shadows != nullptr ? shadows->GetShadowScene() : nullptr;
}
