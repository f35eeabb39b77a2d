/*
 * Loads the placeables named in the database, keeps them animated and faded, and draws them and
 * their shadows. Initialize reads the records, shares one PlaceableAsset among placeables with the
 * same asset name, and gives each placeable its own animation, markers, texture matrices, sound
 * and collision. Each frame Draw sets a placeable's render matrix and target alpha, Update moves
 * the current alpha toward that target, and translucent ones are drawn later through the order
 * table. Pointers to the placeables are handed out, so their array stays in place until
 * UnInitialize, which frees placeables before the assets they were built from.
 */
#include "world/placeables.h"

#include <cstring>
#include <new>

#include "audio/game/Audio.h"
#include "audio/game/AuSoundObject.h"
#include "core/attribclass.h"
#include "core/db.h"
#include "engine/animstate/animationmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/animstate/marker.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/csvparser.h"
#include "foundation/math/hmgeometry.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "animation/Skeleton.h"
#include "effects/partfxmanager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/contextview.h"
#include "world/placeableanimationevents.h"

// Indexed by an asset's draw kind; a true entry sends the placeable through the order table even
// at full alpha.
const bool gPlaceableTypeRequiresSorting[4] = {false, true, true, true};

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// A full change of alpha from 0 to 1 takes 250 ms, so a 25 ms update moves it by 0.1.
constexpr float kFadeMsPerUnit = 250.0f;

// Null while there is no world or no Brisko world; the callers then skip loading or unloading
// collisions.
PhysicsManager* WorldPhysics() {
  return gWorld != nullptr && gWorld->mBriskoWorld != nullptr ? gWorld->mBriskoWorld->mPhysicsManager : nullptr;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Clamps at the target instead of overshooting: from 0.95 toward 1 with 50 ms the step is 0.2, and
// the result is 1, not 1.15.
void MoveToward(float& current, float target, int ms) {
  const float step = static_cast<float>(ms) / kFadeMsPerUnit;
  if (current < target) current = current + step > target ? target : current + step;
  else if (current > target) current = current - step < target ? target : current - step;
}

bool MinigameRunningOrPending() {
  return gWorld != nullptr && (gWorld->mMinigameRunning || gWorld->mMinigamePending);
}

// The texture-matrix palette entries a placeable's texture animation names get
// its matrices for one draw, and the identity back after it.
class TextureMatrixBinding {
 public:
  TextureMatrixBinding(const PlaceableAsset& asset, const hmMatrix4* matrices) : mAsset(asset) {
    // With no matrices nothing is bound, and mBound stays false so that the destructor leaves the
    // palette alone.
    if (matrices == nullptr) return;
    for (int i = 0; i < asset.mTextureAnimCount; ++i)
      Ren::gRenTextureMatrixPalette.Set(asset.mTextureAnimData[i], &matrices[i]);
    mBound = true;
  }
  // The palette is global and placeables of one asset name the same entries, so each draw has to
  // clear its own before the next one starts.
  ~TextureMatrixBinding() {
    if (!mBound) return;
    for (int i = 0; i < mAsset.mTextureAnimCount; ++i) Ren::gRenTextureMatrixPalette.Set(mAsset.mTextureAnimData[i], nullptr);
  }
  TextureMatrixBinding(const TextureMatrixBinding&) = delete;
  TextureMatrixBinding& operator=(const TextureMatrixBinding&) = delete;

 private:
  const PlaceableAsset& mAsset;
  bool mBound = false;
};

}  // namespace

PlaceableAnimationEventHandler sPlaceableAnimationEventHandler;

// The user pointer is the Placeable that SetUpPlaceable registered along with this handler. The
// event name has to match exactly, and a placeable without a sound object is passed over without
// being counted.
void PlaceableAnimationEventHandler::HandleEvent(const CString& name, void* user) {
  auto* p = static_cast<Placeable*>(user);
  if (p == nullptr || std::strcmp(name.c_str(), "SFX_ANIM") != 0) return;
  if (MinigameRunningOrPending() || p->GetSoundObject() == nullptr) return;
  p->GetSoundObject()->Play();
  ++mSoundsPlayed;
}

// The first match decides, so the order of the tests matters: a name with both "_shad" and "_add"
// blends. "godrays" counts only together with "_add", and a null name gives the opaque kind.
int PlaceableDrawKindFromName(const char* name) {
  const std::string s = name != nullptr ? name : "";
  if (Contains(s, "_blend")) return PLACEABLE_DRAW_BLEND;
  if (Contains(s, "_shad")) return PLACEABLE_DRAW_BLEND;
  if (Contains(s, "_add")) return Contains(s, "godrays") ? PLACEABLE_DRAW_GODRAYS : PLACEABLE_DRAW_ADD;
  // "_groundadd" does not contain "_add" but does contain "_ground", so it has to be tested before
  // the plain ground case.
  if (Contains(s, "_groundadd")) return PLACEABLE_DRAW_ADD;
  if (Contains(s, "_ground")) return PLACEABLE_DRAW_BLEND;
  return PLACEABLE_DRAW_OPAQUE;
}

// --- Placeable ----------------------------------------------------------------

Placeable::Placeable() {
  hmSetIdentity(mWorldMatrix);
  hmSetIdentity(mRenderMatrix);
}

Placeable::~Placeable() = default;

// An empty area list means active everywhere, not nowhere.
bool Placeable::IsActive(Enums::AreaType area) const {
  if (mNumActiveAreas == 0) return true;
  for (int i = 0; i < mNumActiveAreas; ++i)
    if (mActiveAreas[i] == area) return true;
  return false;
}

// Turns about the placeable's own origin first and then moves it, which leaves the position in
// elements 12 to 14. Code that writes mPosition or mRotation directly has to call this afterwards.
void Placeable::RebuildWorldMatrix() {
  hmMatrix4 turn, move;
  hmMatrix4RotationY(mRotation * kDegToRad, turn);
  hmMatrix4FromTranslation(mPosition, move);
  hmMult(turn, move, mWorldMatrix);
}

void Placeable::SetRotation(float radians) {
  // mRotation is kept in degrees, as the database gives it, so half of pi is stored as 90.
  mRotation = radians / kDegToRad;
  RebuildWorldMatrix();
}

// The valid indices are those of the asset's texture animation list, which also sets the length of
// the matrix array. Other indices are ignored.
void Placeable::SetTextureMatrix(int i, const hmMatrix4& m) {
  if (mAsset == nullptr || mTextureMatrices == nullptr || i < 0 || i >= mAsset->mTextureAnimCount) return;
  mTextureMatrices[i] = m;
}

// Points into the placeable's own array, so the result lasts only until FreePlaceable; null for a
// bad index or without texture animation.
const hmMatrix4* Placeable::GetTextureMatrix(int i) const {
  if (mAsset == nullptr || mTextureMatrices == nullptr || i < 0 || i >= mAsset->mTextureAnimCount) return nullptr;
  return &mTextureMatrices[i];
}

// An effect still held here is destroyed by FreePlaceable. Overwriting a slot does not destroy the
// effect it held, so ending that one is up to the caller.
void Placeable::SetParticleEffect(int i, GUID id) {
  if (i >= 0 && i < kMaxEffects) mParticleEffects[i] = id;
}

GUID Placeable::GetParticleEffect(int i) const { return i >= 0 && i < kMaxEffects ? mParticleEffects[i] : GUID_BAD; }

void Placeable::SetFadeState(FadeState state, float value) {
  // Coming into view snaps to the given alpha, so a placeable doesn't fade in each time the camera
  // turns to it. Once visible, only the target changes and Update does the fading.
  if (mFadeState == FADE_NOT_VISIBLE) {
    mCurrentAlpha = mTargetAlpha = value;
  } else if (state == FADE_NOT_VISIBLE) {
    mCurrentAlpha = mTargetAlpha = 0.0f;
  } else {
    mTargetAlpha = value;
  }
  mFadeState = state;
}

void Placeable::Update(int ms) {
  if (mFadeState == FADE_FADING) MoveToward(mCurrentAlpha, mTargetAlpha, ms);
}

void Placeable::DrawModel() {
  if (mAsset == nullptr) return;
  // Lives until the end of the function, so the palette entries hold for whichever of the two
  // draws runs.
  const TextureMatrixBinding palette(*mAsset, mTextureMatrices);
  // Both the animated model and its state are needed. When the state could not be set up, an
  // animated asset has no cached model to fall back on and nothing is drawn.
  if (mAnimatedModel != nullptr && mAnimationState != nullptr) {
    mAnimatedModel->SetBoneMatrices(mAnimationState->GetBoneMatrices());
    mAnimatedModel->DrawAll(mRenderMatrix);
  } else if (mAsset->mCachedModel != nullptr) {
    mAsset->mCachedModel->Draw(mRenderMatrix, false);
  }
}

// --- PlaceableManager -------------------------------------------------------

PlaceableManager::~PlaceableManager() { UnInitialize(); }

void PlaceableManager::Initialize() {
  // Initializing again first releases the earlier load, so assets and collision slots are not held
  // twice.
  if (mInitialized) UnInitialize();
  mDraw = true;
  mInitialized = true;
  Attrib::Class* cls = bkIDatabase::GetClass("placeables");
  if (cls == nullptr) return;
  const bkIDatabase::Key base = bkIDatabase::GetKey("base");
  // The keys are gathered first so that both arrays can be allocated once at their final size; the
  // "base" record is left out.
  bkIDatabase::Key keys[kMaxPlaceables];
  int count = 0;
  int skipped = 0;
  for (bkIDatabase::Key k = cls->GetFirstCollection(); k != 0; k = cls->GetNextCollection(k)) {
    if (k == base) continue;
    if (count < kMaxPlaceables) keys[count++] = k;
    else ++skipped;
  }
  if (skipped > 0)
    PRINT_string("PlaceableManager: %d placeables past the first %d are left out\n", skipped, kMaxPlaceables);
  if (count == 0) return;
  // One asset per placeable is the most that can be needed, so FindOrLoadAsset cannot run past the
  // end even if no two placeables share one.
  mAssets = new ("PlaceableManager::PlaceableAsset", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PlaceableAsset[count];
  mPlaceables = new ("PlaceableManager::Placeable", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Placeable[count];
  if (mAssets == nullptr || mPlaceables == nullptr) {
    PRINT_string("PlaceableManager: no memory for %d placeables\n", count);
    UnInitialize();
    // UnInitialize has just cleared the flag; the manager then counts as initialized but empty.
    mInitialized = true;
    return;
  }
  for (int i = 0; i < count; ++i) {
    bkDBCollection* rec = bkIDatabase::GetCollection(cls, keys[i]);
    if (rec == nullptr) continue;
    // The count grows only for records that could be read, so the array has no gaps.
    Placeable& p = mPlaceables[mNumPlaceables++];
    const char* id = rec->GetString("id");
    const char* asset = rec->GetString("asset_name");
    p.mId = id != nullptr ? id : "";
    p.mAssetName = asset != nullptr ? asset : "";
    rec->GetVector3FromArray("position", 0, p.mPosition);
    p.mRotation = static_cast<float>(rec->GetInt16FromArray("orientation", 0));
    // Has to come before SetUpPlaceable, which loads the collisions with this matrix.
    p.RebuildWorldMatrix();
    p.mDefaultVisible = rec->GetBoolFromArray("default_visible", 0);
    p.mFadeable = rec->GetBoolFromArray("is_fadeable", 0);
    // Starting as not visible makes the first SetFadeState from Draw take its alpha at once.
    p.mFadeState = Placeable::FADE_NOT_VISIBLE;
    p.mCurrentAlpha = p.mTargetAlpha = 0.0f;
    if (rec->GetBoolFromArray("active_areas_enabled", 0)) {
      const int n = rec->GetArrayCount("active_areas");
      if (n > Placeable::kMaxActiveAreas)
        PRINT_string("PlaceableManager: %s lists %d active areas; the first %d are kept\n", p.GetId(), n,
                     Placeable::kMaxActiveAreas);
      p.mNumActiveAreas = n < Placeable::kMaxActiveAreas ? n : Placeable::kMaxActiveAreas;
      for (int a = 0; a < p.mNumActiveAreas; ++a) p.mActiveAreas[a] = rec->GetInt32FromArray("active_areas", a);
    }
    if (rec->GetBoolFromArray("has_animtriggeredaudio", 0)) {
      // The sound's loudness divides by its range: without one there is no sound.
      const float range = rec->GetFloatFromArray("audio_range", 0);
      // Written as a negated comparison so that a NaN range is turned away along with zero and
      // negative ones.
      if (!(range > 0.0f))
        PRINT_string("PlaceableManager: %s has animation sounds but no audio_range; it stays silent\n", p.GetId());
      else if (Audio* audio = Audio::Instance())
        p.mSoundObject = audio->CreatePlaceableSoundObject(AUDIOSOUNDOBJECT_PLACEABLE, p.mPosition, range);
    }
    p.mHasCollisions = rec->GetBoolFromArray("has_collisions", 0);
    bkIDatabase::DestroyCollection(rec);
    p.mAsset = FindOrLoadAsset(p.GetAssetName());
    SetUpPlaceable(p);
  }
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get())
    if (Ren::Scene* scene = shadows->GetShadowScene()) {
      scene->AddEntity(0, &mShadowEntity);
      // Remembered so that UnInitialize removes the entity only if it was added; the early returns
      // above leave it false.
      mShadowEntityAdded = true;
    }
}

PlaceableAsset* PlaceableManager::FindOrLoadAsset(const char* name) {
  for (int i = 0; i < mNumAssets; ++i)
    if (mAssets[i].mName == name) return &mAssets[i];
  // The entry stays even if its files could not be loaded, so later placeables with that name
  // share the empty asset instead of trying again.
  PlaceableAsset& asset = mAssets[mNumAssets++];
  LoadAsset(asset, name);
  return &asset;
}

// Builds every file name from the asset name: "fan" reads data/placeables/fan.viv and then looks
// for fan.o, fan.gsh and so on. An empty name leaves the asset without a model, and Draw then
// skips its placeables.
void PlaceableManager::LoadAsset(PlaceableAsset& asset, const char* name) {
  asset.mName = name;
  asset.mDrawKind = PlaceableDrawKindFromName(name);
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr || name[0] == '\0') return;
  const std::string n = name;
  const std::string archive = "data/placeables/" + n + ".viv";
  // Has to run before the lookups below, which ask for resources that are already loaded. The
  // slots they fill in are what FreeAsset later releases.
  am->LoadEverythingInBigfile(archive.c_str(), false, MemMgr::DEF_POOL);
  asset.mModel = am->GetLoadedModel((n + ".o").c_str(), &asset.mModelSlot, 0);
  asset.mTexture = am->GetLoadedTexture((n + ".gsh").c_str(), &asset.mTextureSlot);
  if (asset.mModel != nullptr && asset.mTexture != nullptr)
    asset.mModel->SetTextures(static_cast<const char*>(asset.mTexture));
  // The animation bank decides whether the skeleton, animation assets and shadow model are looked
  // for at all, so a still placeable gets no shadow model.
  if (am->GetLoadedAnimBank((n + "_anims.anm").c_str(), &asset.mAnimBankSlot) != nullptr) {
    asset.mSkeleton = am->GetLoadedSkeleton((n + "_skel.ske").c_str(), &asset.mSkeletonSlot);
    // When both refer to the same bank slot, the asset's own slot is cleared below so that
    // FreeAsset doesn't release the bank a second time.
    asset.mAnimationAssets = AnimationManager::LoadAnimationAssets(name);
    // The animation assets release the archive's reference to the bank.
    if (asset.mAnimationAssets != nullptr && asset.mAnimationAssets->mBankSlot == asset.mAnimBankSlot)
      asset.mAnimBankSlot = -1;
    asset.mShadowModel = am->GetLoadedModel((n + "_shadow.o").c_str(), &asset.mShadowModelSlot, 0);
    if (asset.mShadowModel != nullptr && asset.mTexture != nullptr)
      asset.mShadowModel->SetTextures(static_cast<const char*>(asset.mTexture));
  }
  // A still model has no state of its own per placeable, so one cached model serves all that share
  // the asset. Animated ones get theirs in SetUpPlaceable.
  if (!asset.IsAnimated() && asset.mModel != nullptr) {
    asset.mCachedModel = new ("Ren::CachedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
    if (asset.mCachedModel != nullptr) {
      asset.mCachedModel->mModel = asset.mModel;
      asset.mCachedModel->SetScaleMatrix();
    }
  }
  int size = 0;
  if (char* csv = static_cast<char*>(am->GetLoadedCSV((n + "_tanim.csv").c_str(), &size, &asset.mTextureAnimSlot))) {
    int records = 0;
    {
      // The file is parsed twice: this pass only counts the records to size the array, and a
      // second parser starts over to read them.
      cCSVParser counter(csv, size);
      while (counter.NextRecord()) ++records;
    }
    if (records > 0) {
      asset.mTextureAnimData = new ("PlaceableAsset::TextureAnimData", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) int[records];
      if (asset.mTextureAnimData != nullptr) {
        cCSVParser reader(csv, size);
        for (int i = 0; i < records && reader.NextRecord(); ++i) {
          int index = 0;
          reader.GetIntField("PALETTE_INDEX", index);
          asset.mTextureAnimData[i] = index;
          // Raised with each record read, so the count never covers an entry that was not filled
          // in.
          asset.mTextureAnimCount = i + 1;
        }
      }
    }
  }
}

// Gives a placeable what it can't share with others of the same asset. Missing pieces leave null
// pointers, which the drawing and update code test for.
void PlaceableManager::SetUpPlaceable(Placeable& p) {
  PlaceableAsset* asset = p.mAsset;
  if (asset == nullptr) return;
  AssetManager* am = AssetManager::sAssetManagerInstance;
  MarkerSetAsset* markers =
      am != nullptr ? am->GetLoadedMarkerSet((asset->mName + ".mkr").c_str(), &asset->mMarkerSetSlot) : nullptr;
  // Each placeable has its own models and animation state, so two with the same asset can be at
  // different points of their animation.
  if (asset->IsAnimated() && asset->mSkeleton != nullptr) {
    const int bones = asset->mSkeleton->GetNumBones();
    p.mAnimatedModel = new ("Ren::CachedAnimatedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedAnimatedModel;
    p.mAnimatedShadowModel =
        new ("Ren::CachedAnimatedModel", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Ren::CachedAnimatedModel;
    if (p.mAnimatedModel != nullptr) {
      p.mAnimatedModel->Initialize(bones, 1, nullptr);
      p.mAnimatedModel->SetModel(asset->mModel, 0);
    }
    if (p.mAnimatedShadowModel != nullptr) {
      p.mAnimatedShadowModel->Initialize(bones, 1, nullptr);
      p.mAnimatedShadowModel->SetModel(asset->mShadowModel, 0);
    }
    p.mAnimationState = new ("AnimationState", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) AnimationState;
    if (p.mAnimationState != nullptr) {
      if (!p.mAnimationState->Initialize(asset->mAnimationAssets, asset->mSkeleton)) {
        // A state that failed to initialize is dropped, so Update, DrawModel and the shadow pass
        // all see null and skip it.
        delete p.mAnimationState;
        p.mAnimationState = nullptr;
      } else {
        // The address of p is kept as the event's user data, which is one reason the placeable
        // array must not move.
        p.mAnimationState->AddEventHandler(&sPlaceableAnimationEventHandler, &p);
        if (markers != nullptr) p.mAnimationState->InitializeMarkers(markers);
      }
    }
  } else if (markers != nullptr && markers->mCount > 0) {
    int n = markers->mCount;
    if (n > Placeable::kMaxMarkers) {
      PRINT_string("PlaceableManager: %s has %d markers; the first %d are kept\n", asset->mName.c_str(), n,
                   Placeable::kMaxMarkers);
      n = Placeable::kMaxMarkers;
    }
    // The array has the full kMaxMarkers entries even for fewer markers; mNumMarkers tells how
    // many were set up.
    p.mMarkers = new ("Marker", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Marker[Placeable::kMaxMarkers];
    if (p.mMarkers != nullptr) {
      for (int i = 0; i < n; ++i) {
        hmMatrix4 m;
        // Flattens the 4 by 4 matrix row by row: k = 6 reads row 1, column 2.
        for (int k = 0; k < 16; ++k) m.m[k] = markers->mMatrix[i][k / 4][k % 4];
        p.mMarkers[i].Initialize(markers->mValue2[i], markers->mValue1[i], m);
        p.mMarkers[i].Update(nullptr);
      }
      p.mNumMarkers = n;
    }
  }
  // The matrices start as identity, so a texture that nobody animates is drawn unchanged.
  if (asset->mTextureAnimCount > 0) {
    p.mTextureMatrices = new ("Placeable::mTextureMatrices", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
        hmMatrix4[asset->mTextureAnimCount];
    if (p.mTextureMatrices != nullptr)
      for (int i = 0; i < asset->mTextureAnimCount; ++i) hmSetIdentity(p.mTextureMatrices[i]);
  }
  if (p.mHasCollisions)
    if (PhysicsManager* physics = WorldPhysics())
      p.mCollisionSlot = physics->LoadPhysics(p.GetAssetName(), &p.mWorldMatrix, 1, true);
}

// Releases what SetUpPlaceable and Initialize gave the placeable, but not its asset, which others
// may share. Each handle is reset afterwards, so a second call finds nothing to free.
void PlaceableManager::FreePlaceable(Placeable& p) {
  if (p.mCollisionSlot >= 0)
    if (PhysicsManager* physics = WorldPhysics()) physics->UnloadPhysics(p.mCollisionSlot, true);
  p.mCollisionSlot = -1;
  if (p.mSoundObject != nullptr)
    if (Audio* audio = Audio::Instance()) audio->DeletePlaceableSoundObject(p.mSoundObject);
  p.mSoundObject = nullptr;
  for (GUID& fx : p.mParticleEffects) {
    // GUID_BAD marks an empty slot, so only effects that were set are destroyed.
    if (fx != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(fx, 0);
    fx = GUID_BAD;
  }
  delete[] p.mMarkers;
  p.mMarkers = nullptr;
  p.mNumMarkers = 0;
  delete p.mAnimatedModel;
  delete p.mAnimatedShadowModel;
  delete p.mAnimationState;
  p.mAnimatedModel = p.mAnimatedShadowModel = nullptr;
  p.mAnimationState = nullptr;
  delete[] p.mTextureMatrices;
  p.mTextureMatrices = nullptr;
}

// Releases the loaded files by slot, where a negative slot means nothing is held. It must run
// after FreePlaceable has dealt with every placeable using the asset.
void PlaceableManager::FreeAsset(PlaceableAsset& a) {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am != nullptr) {
    if (a.mModelSlot >= 0) am->FreeModel(a.mModelSlot);
    if (a.mShadowModelSlot >= 0) am->FreeModel(a.mShadowModelSlot);
    if (a.mSkeletonSlot >= 0) am->FreeSkeleton(a.mSkeletonSlot);
    if (a.mTextureSlot >= 0) am->FreeTexture(a.mTextureSlot);
    if (a.mTextureAnimSlot >= 0) am->FreeCSV(a.mTextureAnimSlot);
    if (a.mMarkerSetSlot >= 0) am->FreeMarkerSet(a.mMarkerSetSlot);
  }
  if (a.mAnimationAssets != nullptr) AnimationManager::UnLoadAssets(a.mAnimationAssets);
  // Reached with a slot only if the animation assets did not take over the bank in LoadAsset.
  if (a.mAnimBankSlot >= 0 && am != nullptr) am->FreeAnimBank(a.mAnimBankSlot);
  delete a.mCachedModel;
  delete[] a.mTextureAnimData;
  // Drops the freed pointers and old slots along with the name.
  a = PlaceableAsset{};
}

void PlaceableManager::UnInitialize() {
  // Placeables go first: their animation states and models were built from the skeletons and
  // models that FreeAsset releases.
  for (int i = 0; i < mNumPlaceables; ++i) FreePlaceable(mPlaceables[i]);
  for (int i = 0; i < mNumAssets; ++i) FreeAsset(mAssets[i]);
  delete[] mPlaceables;
  delete[] mAssets;
  mPlaceables = nullptr;
  mAssets = nullptr;
  mNumPlaceables = mNumAssets = 0;
  // The shadow manager may be gone by now, so it is fetched again instead of being kept from
  // Initialize.
  if (mShadowEntityAdded)
    if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get())
      if (Ren::Scene* scene = shadows->GetShadowScene()) scene->RemoveEntity(0, &mShadowEntity);
  mShadowEntityAdded = false;
  mInitialized = false;
}

// Compares the whole id; with duplicate ids the first record loaded wins. The pointer holds until
// UnInitialize.
Placeable* PlaceableManager::GetPlaceable(const char* id) const {
  if (id == nullptr) return nullptr;
  for (int i = 0; i < mNumPlaceables; ++i)
    if (mPlaceables[i].mId == id) return &mPlaceables[i];
  return nullptr;
}

void PlaceableManager::Update(int ms) {
  for (int i = 0; i < mNumPlaceables; ++i) {
    Placeable& p = mPlaceables[i];
    // Placeables of other areas are frozen: neither their animation nor their fade moves on until
    // their area is current again.
    if (!p.IsActive(mCurrentArea)) continue;
    // The animation takes seconds while the fade takes milliseconds: 50 ms goes in as 0.05 here.
    if (p.mAnimationState != nullptr) p.mAnimationState->Update(static_cast<float>(ms) / 1000.0f, true, false);
    p.Update(ms);
  }
}

void PlaceableManager::UpdateRenderMatrix(Placeable& p) const {
  hmMatrix4 turn = p.mWorldMatrix;
  // The second matrix already carries the position, so it is removed from the first; at x = 10
  // without an area manager the model would otherwise land at x = 20.
  turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
  hmMatrix4 bend;
  if (mAreaManager != nullptr) mAreaManager->CalcRenderingModelMatrix(p.mPosition, bend);
  else hmMatrix4FromTranslation(p.mPosition, bend);
  hmMult(turn, bend, p.mRenderMatrix);
}

// Chooses for each placeable between drawing now and drawing later through the order table. It
// also sets the fade targets that the next Update works toward.
void PlaceableManager::Draw(Ren::SceneContext& context) {
  if (!mDraw) return;
  for (int i = 0; i < mNumPlaceables; ++i) {
    Placeable& p = mPlaceables[i];
    if (!p.IsActive(mCurrentArea)) continue;
    // Done before the visibility test, so hidden placeables of the current area have an up-to-date
    // render matrix as well.
    UpdateRenderMatrix(p);
    if (!p.mDefaultVisible || p.mAsset == nullptr || p.mAsset->mModel == nullptr) continue;
    COORD3 lo, hi;
    p.mAsset->mModel->GetBoundingBox(lo, hi);
    const hmVector3 min(lo.x, lo.y, lo.z), max(hi.x, hi.y, hi.z);
    if (!IsBoxInContextView(context, min, max, p.mRenderMatrix)) {
      // Out of view the alpha drops to 0 at once, and the next time in view it snaps to its target
      // instead of fading.
      p.SetFadeState(Placeable::FADE_NOT_VISIBLE, 0.0f);
      continue;
    }
    float target = 1.0f;
    // A fadeable placeable that the near plane cuts through fades away instead of showing its
    // inside; others keep a target of 1.
    if (p.mFadeable && IsBoxCuttingContextNearPlane(context, min, max, p.mRenderMatrix, hmOBB(min, max, p.mRenderMatrix)))
      target = 0.0f;
    p.SetFadeState(Placeable::FADE_FADING, target);
    const int kind = p.mAsset->mDrawKind;
    // The range check guards the table lookup; a kind outside 0 to 3 counts as unsorted.
    const bool sorted = kind >= 0 && kind < 4 && gPlaceableTypeRequiresSorting[kind];
    // An opaque placeable halfway through a fade also goes this way, because only the callback
    // applies its alpha.
    if (sorted || p.mAlphaMultiplier < 1.0f || p.mCurrentAlpha < 1.0f) {
      Ren::SceneOrderTableEntry entry;
      entry.mCallback = &PlaceableOrderTableCallback;
      // The callback runs later and reads the alpha and matrix from the placeable then, so the
      // placeable has to outlive the order table.
      entry.mpUser1 = &p;
      context.AddOrderTableEntry(entry, hmVector3(p.mRenderMatrix.m[12], p.mRenderMatrix.m[13], p.mRenderMatrix.m[14]));
    } else {
      p.DrawModel();
    }
  }
}

void PlaceableManager::PlaceableOrderTableCallback(Ren::SceneContext&, Ren::SceneOrderTableEntry& entry) {
  Placeable* p = static_cast<Placeable*>(entry.mpUser1);
  if (p == nullptr) return;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  // The whole part of 255 x alpha, as the alpha scale takes it.
  const int scale = static_cast<int>(255.0f * p->mCurrentAlpha * p->mAlphaMultiplier);
  // An alpha of 0.5 with a multiplier of 1 gives 127.5, cut to 127.
  if (engine != nullptr) engine->mAlphaScale = scale;
  p->DrawModel();
  // The scale belongs to the engine as a whole, so it goes back to 255 or whatever is drawn next
  // would be faded too.
  if (engine != nullptr) engine->mAlphaScale = 255;
}

// Draws the shadow models of animated placeables only. It is called through the shadow scene, so
// it tests visibility against that scene's view and not the main camera's.
void PlaceableManager::PlaceableShadowEntity::Draw(Ren::SceneContext& context) {
  PlaceableManager& m = *mOwner;
  if (!m.mDraw) return;
  Ren::Scene* scene = context.GetScene();
  // A negative viewport index falls back to the first view matrix.
  const int slot = context.GetViewPortIndex() >= 0 ? context.GetViewPortIndex() : 0;
  for (int i = 0; i < m.mNumPlaceables; ++i) {
    Placeable& p = m.mPlaceables[i];
    if (!p.IsActive(m.mCurrentArea) || !p.mDefaultVisible || p.mAnimatedShadowModel == nullptr ||
        p.mAnimationState == nullptr || p.mAsset == nullptr || p.mAsset->mShadowModel == nullptr)
      continue;
    // Worked out here again, so the shadow doesn't depend on the main Draw having run first.
    m.UpdateRenderMatrix(p);
    hmMatrix4 toView = p.mRenderMatrix;
    if (scene != nullptr) hmMult(p.mRenderMatrix, scene->GetViewMatrix(slot), toView);
    COORD3 lo, hi;
    p.mAsset->mShadowModel->GetBoundingBox(lo, hi);
    bool seen = false;
    // The three bits of c pick the corner: 5 takes the high x, low y and high z. One corner within
    // -1 to 1 in x and y is enough, and depth is not tested.
    for (int c = 0; c < 8 && !seen; ++c) {
      const hmVector3 corner(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
      hmVector3 v;
      hmMult(corner, toView, v);
      seen = v.x >= -1.0f && v.x <= 1.0f && v.y >= -1.0f && v.y <= 1.0f;
    }
    if (!seen) continue;
    // Uses the same bone matrices as DrawModel, so the shadow keeps to the model's pose.
    p.mAnimatedShadowModel->SetBoneMatrices(p.mAnimationState->GetBoneMatrices());
    p.mAnimatedShadowModel->DrawAll(p.mRenderMatrix);
  }
}
