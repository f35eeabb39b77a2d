/*
 * Keeps the kids in a fixed slot array and ties each one's lifetime to the resources it borrows.
 * Initialize sets up the control pool, the archives, the player animations and the bundle buffers;
 * InitializeBE adds the empty slot table and the local controls, and SpawnCharacter calls it when
 * needed. A spawn reads the kid's database record, takes a reference to a shared model bundle,
 * builds the animation state and the kid, and hands it a control. Despawning marks the kid and
 * unbinds its player; RemoveCharacter then gives everything back and drops the bundle reference.
 */
#include "world/charactermanager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/db.h"
#include "engine/animstate/animationmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/render/engine.h"
#include "engine/render/tarmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/printstr.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/characteranimationevents.h"
#include "world/localcharactercontrol.h"

namespace {

constexpr int kControlSlotSize = 256;
// Both control types are built by placement new in pool slots, so one that outgrows 256 bytes must
// fail the build rather than run into the next slot.
static_assert(sizeof(LocalCharacterControl) <= kControlSlotSize);
static_assert(sizeof(AICharacterControl) <= kControlSlotSize);

AssetManager* Assets() { return AssetManager::sAssetManagerInstance; }

// Waits until the renderer has finished its draws, so that a kid deleted right afterwards is no
// longer being read by them. Without an engine there is nothing to wait for.
void WaitForDraws() {
  if (Ren::Engine* e = Ren::Engine::GetInstance()) e->WaitForDrawsToComplete();
}

}  // namespace

CharacterManager::CharacterManager() {
  mIndicatorTextures = new ("NpcIndicator Tar", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) TarManager;
}

// UnInitialize leaves the bundle array and its buffers allocated, so they are freed here, after
// the kids and the assets registered in them are gone.
CharacterManager::~CharacterManager() {
  if (mInitialized) UnInitialize();
  if (mBundles != nullptr) {
    for (int i = 0; i < kNumBundleSlots; ++i)
      if (mBundles[i].mOwnsBuffer && mBundles[i].mData != nullptr) MemMgr::Free(mBundles[i].mData);
    delete[] mBundles;
    mBundles = nullptr;
  }
  delete mIndicatorTextures;
}

// A second call returns at once. File access and the asset manager are both optional: without them
// the related handles stay at -1 or null and the rest is still set up.
void CharacterManager::Initialize() {
  if (mInitialized) return;
  mControlPool.Initialize(kControlSlotSize, kControlSlots, "Characters::mCharacterControlPool");
  for (int p = 0; p < kMaxPlayers; ++p) mPlayerBindings[p] = -1, mLocalControls[p] = nullptr;
  mBundlesInUse = 0;
  mLargestEntry = 0;
  if (bkIO::mInstance != nullptr) {
    mCharacterArchive = bkIO::mInstance->AddBigFileMem(kCharacterArchive, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM);
    // A zero handle means the archive was not added. It is stored as -1, the value tested before
    // the archive is used or deleted.
    if (mCharacterArchive == 0) mCharacterArchive = -1;
  }
  if (AssetManager* am = Assets()) mShadowModel = am->LoadModel("shadow_shadow.o", kShadowArchive, &mShadowModelSlot, 0);
  LoadPlayerAnimations();
  if (mBundles == nullptr) {
    if (mCharacterArchive != -1) {
      // Each buffer must be able to hold whichever type is loaded into its slot, so all get the
      // size of the largest entry: entries of 10, 40 and 25 KB give 40 KB per slot.
      const int n = bkIO::mInstance->GetBigFileEntryCount(mCharacterArchive);
      for (int i = 0; i < n; ++i)
        mLargestEntry = std::max(mLargestEntry, bkIO::mInstance->GetBigFileEntrySize(mCharacterArchive, i));
    }
    mBundles = new CharacterAssetBundleInternal[kNumBundleSlots];
    // Only the first 14 slots get a buffer here; the last two stay without one until
    // AllocateAdditionalCharacterSlots.
    for (int i = 0; i < kBaseBundleSlots; ++i) {
      mBundles[i].mData = mLargestEntry > 0 ? MemMgr::Alloc(mLargestEntry, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0,
                                                            "CharacterAssetBundleInternal::mAssetData")
                                            : nullptr;
      mBundles[i].mOwnsBuffer = true;
    }
  }
  mBundleSlotCount = kBaseBundleSlots;
  CString textures(kIndicatorTextures);
  if (Assets() != nullptr) mIndicatorTextures->Initialize(textures);
  mInitialized = true;
}

// Reads the whole archive into one block and registers its contents in place, so the block has to
// outlive every asset taken from it.
void CharacterManager::LoadPlayerAnimations() {
  AssetManager* am = Assets();
  if (am == nullptr || bkIO::mInstance == nullptr) return;
  const int size = bkIO::mInstance->FileSize(kPlayerAnims);
  if (size <= 0) return;
  mAnimBlock = MemMgr::Alloc(size, MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "CharacterManager::AnimAssets");
  if (mAnimBlock == nullptr) return;
  int read = 0;
  // A failed read gives the block back and leaves the pointer null, which the later release and
  // movie calls take to mean that no animations are loaded.
  if (bkIO::mInstance->LoadFile(kPlayerAnims, mAnimBlock, size, &read, false) == nullptr) {
    MemMgr::Free(mAnimBlock);
    mAnimBlock = nullptr;
    return;
  }
  mAnimBlockSize = read;
  RegisterPlayerAnimations();
}

void CharacterManager::RegisterPlayerAnimations() {
  AssetManager* am = Assets();
  if (am == nullptr || mAnimBlock == nullptr) return;
  mAnimRecord = am->LoadEverythingInBigfileInPlace(kPlayerAnims, mAnimBlock, mAnimBlockSize, true);
  mSkeleton = am->GetLoadedSkeleton("player_skel.ske", &mSkeletonSlot);
  // The second set is derived from the first, so it is loaded after it and only if the first
  // exists. Either entry may therefore be null, and callers of GetAnimationAssets have to check.
  mAnimationAssets[0] = AnimationManager::LoadAnimationAssets("player");
  if (mAnimationAssets[0] != nullptr)
    mAnimationAssets[1] = AnimationManager::LoadAnimationAssets(mAnimationAssets[0], "player_female");
}

// Gives up the animation sets before the archive contents they were made from, and leaves the
// block itself to the caller. The skeleton pointer is cleared too, since it points into those
// contents.
void CharacterManager::ReleasePlayerAnimations() {
  for (AnimationAssets*& a : mAnimationAssets) {
    if (a != nullptr) AnimationManager::UnLoadAssets(a);
    a = nullptr;
  }
  if (AssetManager* am = Assets(); am != nullptr && mAnimRecord >= 0) am->DeleteEverythingLoadedFromBigfile(mAnimRecord);
  mAnimRecord = -1;
  mSkeleton = nullptr;
  mSkeletonSlot = mMarkerSetSlot = -1;
}

// The assets are released first because they live inside the block that is freed next.
void CharacterManager::UnloadPlayerAnimations() {
  ReleasePlayerAnimations();
  if (mAnimBlock != nullptr) MemMgr::Free(mAnimBlock);
  mAnimBlock = nullptr;
}

void CharacterManager::UnInitialize() {
  if (!mInitialized) return;
  // The kids go first: they still use the models, animations and pool controls that the rest of
  // this method releases.
  if (mInitializedBE) UnInitializeBE();
  mIndicatorTextures->UnInitialize();
  if (mCharacterArchive != -1 && bkIO::mInstance != nullptr) bkIO::mInstance->DelBigFile(mCharacterArchive);
  mCharacterArchive = -1;
  if (AssetManager* am = Assets(); am != nullptr && mShadowModelSlot >= 0) am->FreeModel(mShadowModelSlot);
  mShadowModelSlot = -1;
  mShadowModel = nullptr;
  UnloadPlayerAnimations();
  mControlPool.UnInitialize();
  mInitialized = false;
}

// Starts with no kids and no bound players. The slots are overwritten without deleting anything,
// so the guard above all protects a running session from losing its kids.
void CharacterManager::InitializeBE() {
  if (mInitializedBE) return;
  if (!mInitialized) Initialize();
  for (Character*& c : mSlots) c = nullptr;
  mHighWater = 0;
  mLiveCount = 0;
  for (int p = 0; p < kMaxPlayers; ++p) {
    mPlayerBindings[p] = -1;
    void* slot = mControlPool.Malloc();
    // If the pool has no slot left, the player simply has no local control, and GetLocalControl
    // returns null.
    mLocalControls[p] = slot != nullptr ? new (slot) LocalCharacterControl(p) : nullptr;
  }
  mInitializedBE = true;
}

void CharacterManager::UnInitializeBE() {
  if (!mInitializedBE) return;
  for (LocalCharacterControl*& c : mLocalControls) {
    DestroyCharacterControl(c);
    c = nullptr;
  }
  WaitForDraws();
  // Kids are destroyed here whether or not they were despawned. Their bundle references are not
  // counted down one by one, because every bundle in use is unloaded after the loop.
  for (int i = 0; i < mHighWater; ++i) {
    Character* c = mSlots[i];
    if (c == nullptr) continue;
    c->RemoveFromScene(mScene);
    DestroySoundObject(c);
    TellSpawnRegion(c);
    DestroyCharacterControl(c->mAIControl);
    c->mAIControl = nullptr;
    c->SetLocalControl(nullptr);
    AnimationState* anim = c->mAnimation;
    delete c;
    delete anim;
    mSlots[i] = nullptr;
  }
  if (mBundles != nullptr)
    for (int i = 0; i < kNumBundleSlots; ++i)
      if (mBundles[i].mInUse) UnloadBundle(mBundles[i]);
  mBundlesInUse = 0;
  mHighWater = mLiveCount = 0;
  for (int& b : mPlayerBindings) b = -1;
  mInitializedBE = false;
}

// The two extra buffers come from DEF_POOL, while the base slots use CHAR_POOL. Nothing happens
// before Initialize has made the bundle array or when the extra slots are already there.
void CharacterManager::AllocateAdditionalCharacterSlots() {
  if (mExtraSlots || mBundles == nullptr) return;
  for (int i = kBaseBundleSlots; i < kNumBundleSlots; ++i) {
    mBundles[i].mData = mLargestEntry > 0 ? MemMgr::Alloc(mLargestEntry, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, 32, 0,
                                                          "CharacterAssetBundleInternal::mExtraAssetData")
                                          : nullptr;
    mBundles[i].mOwnsBuffer = true;
  }
  mBundleSlotCount = kNumBundleSlots;
  mExtraSlots = true;
}

void CharacterManager::DeAllocatoeAdditionalCharacterSlots() {
  if (!mExtraSlots || mBundles == nullptr) return;
  for (int i = kBaseBundleSlots; i < kNumBundleSlots; ++i) {
    if (mBundles[i].mInUse) UnloadBundle(mBundles[i]);
    if (mBundles[i].mData != nullptr) MemMgr::Free(mBundles[i].mData);
    mBundles[i].mData = nullptr;
    // GetCharacterAssetBundle claims only slots with this flag set, so clearing it takes the slot
    // out of use.
    mBundles[i].mOwnsBuffer = false;
  }
  mBundleSlotCount = kBaseBundleSlots;
  mExtraSlots = false;
}

// Finds the bundle of a type or loads it into a free slot, and adds one reference either way. Each
// successful call therefore needs a matching ReleaseBundle, or the slot stays taken until it is
// unloaded by force. Returns null when no name is given or every usable slot holds another type.
CharacterAssetBundle* CharacterManager::GetCharacterAssetBundle(const char* name, int variation) {
  if (mBundles == nullptr || name == nullptr) return nullptr;
  CharacterAssetBundleInternal* bundle = nullptr;
  for (int i = 0; i < kNumBundleSlots && bundle == nullptr; ++i)
    if (mBundles[i].mInUse && mBundles[i].mTypeName.compare(name) == 0) bundle = &mBundles[i];
  if (bundle == nullptr) {
    // The flag is tested rather than the buffer pointer, so a slot whose buffer is null can still
    // be claimed; its type then gets no archive contents of its own.
    for (int i = 0; i < kNumBundleSlots && bundle == nullptr; ++i)
      if (!mBundles[i].mInUse && mBundles[i].mOwnsBuffer) bundle = &mBundles[i];
    if (bundle == nullptr) return nullptr;
    ++mBundlesInUse;
    bundle->mInUse = true;
    bundle->mTypeName = name;
    bundle->mRefCount = 0;
    bundle->mArchiveRecord = -1;
    AssetManager* am = Assets();
    char entry[160];
    // The part before the bar is the archive and the part after it the entry, so a type named
    // "abc" is read from "characters.viv|abc.viv" under the models folder.
    std::snprintf(entry, sizeof entry, "%s|%s.viv", kCharacterArchive, name);
    if (am != nullptr && bundle->mData != nullptr && bkIO::mInstance != nullptr) {
      int read = 0;
      // The entry is registered inside the slot's own buffer, which must not be reused until
      // UnloadBundle has deleted what was registered.
      if (bkIO::mInstance->LoadFile(entry, bundle->mData, mLargestEntry, &read, false) != nullptr && read > 0)
        bundle->mArchiveRecord = am->LoadEverythingInBigfileInPlace(entry, bundle->mData, read, true);
    }
    char file[96];
    void* texture = nullptr;
    const MarkerSetAsset* markers = nullptr;
    if (am != nullptr) {
      std::snprintf(file, sizeof file, "%s.gsh", name);
      texture = am->GetLoadedTexture(file, nullptr);
      markers = am->GetLoadedMarkerSet("character.mkr", nullptr);
    }
    bundle->mVariantCount = 0;
    // Variants are numbered from 0 without gaps: the first missing one ends the search, and at
    // most four are kept. All share one texture, marker set and shadow model.
    for (int v = 0; v < CharacterAssetBundleInternal::kMaxVariants && am != nullptr; ++v) {
      std::snprintf(file, sizeof file, "%s.o", name);
      VornGL::Model* model = am->GetLoadedModel(file, nullptr, v);
      if (model == nullptr) break;
      CharacterAssetBundle& b = bundle->mVariants[bundle->mVariantCount++];
      b.mName = name;
      b.mModel = model;
      b.mShadowModel = mShadowModel;
      b.mTexture = texture;
      b.mMarkerSet = markers;
    }
    // A type whose models are not in memory still spawns; it draws nothing.
    if (bundle->mVariantCount == 0) {
      bundle->mVariants[0] = CharacterAssetBundle{};
      bundle->mVariants[0].mName = name;
      bundle->mVariants[0].mShadowModel = mShadowModel;
    }
  }
  ++bundle->mRefCount;
  // A variation outside the loaded range falls back to the first: with two variants loaded, a
  // request for 3 gets variant 0. With none loaded, that is the placeholder filled in above.
  return &bundle->mVariants[variation >= 0 && variation < bundle->mVariantCount ? variation : 0];
}

int CharacterManager::GetBundleRefCount(const char* name) const {
  if (mBundles == nullptr) return 0;
  for (int i = 0; i < kNumBundleSlots; ++i)
    if (mBundles[i].mInUse && mBundles[i].mTypeName.compare(name) == 0) return mBundles[i].mRefCount;
  return 0;
}

// Empties the slot for another type but keeps its buffer, so the next load needs no allocation.
// Pointers into the archive are dropped before its contents are deleted.
void CharacterManager::UnloadBundle(CharacterAssetBundleInternal& bundle) {
  bundle.mTypeName = "";
  for (CharacterAssetBundle& v : bundle.mVariants) v = CharacterAssetBundle{};
  bundle.mVariantCount = 0;
  if (AssetManager* am = Assets(); am != nullptr && bundle.mArchiveRecord >= 0)
    am->DeleteEverythingLoadedFromBigfile(bundle.mArchiveRecord);
  bundle.mArchiveRecord = -1;
  bundle.mRefCount = 0;
  bundle.mInUse = false;
  --mBundlesInUse;
}

// Returns null for any other gender, and for both while the animations are given up for a movie.
AnimationAssets* CharacterManager::GetAnimationAssets(int gender) const {
  return gender == 0 || gender == 1 ? mAnimationAssets[gender] : nullptr;
}

// Returns null when the slots, the bundles or the memory run out. The slot table and the
// high-water mark change only once both allocations have succeeded, so a failed spawn leaves no
// half-made kid.
Character* CharacterManager::SpawnCharacter(unsigned long long key, const hmVector3* pos, SpawnRegion* region,
                                            unsigned int spawnIndex, bool isPlayer, int playerIndex, int variation) {
  if (!mInitializedBE) InitializeBE();
  // Takes the lowest free slot: with slots 0 and 2 occupied and a high-water mark of 3, the new
  // kid goes into slot 1. If there is no gap, slot equals the mark, which is raised further down.
  int slot = 0;
  while (slot < mHighWater && mSlots[slot] != nullptr) ++slot;
  if (slot >= kMaxCharacters) return nullptr;

  CString assetName;
  int gender = 0;
  int dbVariation = 0;
  // A key without a record does not stop the spawn; gender and variation then stay 0.
  if (bkDBCollection* kid = bkIDatabase::GetCollection("bestiary", key)) {
    const char* name = kid->GetString("asset_name");
    assetName = name != nullptr ? name : "";
    gender = kid->GetInt32FromArray("gender", 0);
    dbVariation = kid->GetUInt8FromArray("variation", 0);
    bkIDatabase::DestroyCollection(kid);
  }
  // Passing -1 asks for the variation stored in the database; any other value overrides it.
  if (variation == -1) variation = dbVariation;
  CharacterAssetBundle* bundle = GetCharacterAssetBundle(assetName.c_str(), variation);
  if (bundle == nullptr) return nullptr;

  auto* animation = new ("AnimationState", MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM) AnimationState;
  auto* c = animation != nullptr ? new ("Character", MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM)
                                       Character(mGuids.GetNewGuid(static_cast<unsigned short>(slot)))
                                 : nullptr;
  // The reference taken above must be given back here, since no kid exists whose removal would do
  // it later.
  if (c == nullptr) {
    PRINT_string("CharacterManager: no memory to spawn \"%s\"\n", assetName.c_str());
    delete animation;
    ReleaseBundle(bundle->mName);
    return nullptr;
  }
  if (slot == mHighWater) ++mHighWater;
  AnimationAssets* assets = GetAnimationAssets(gender);
  const bool animationReady = assets != nullptr && mSkeleton != nullptr && animation->Initialize(assets, mSkeleton);
  // The kid has to be in its slot before SetPlayerCharacter runs below, because that method
  // ignores a kid it does not find there.
  mSlots[slot] = c;
  const hmVector3 at = pos != nullptr ? *pos : hmVector3(0.0f, 0.0f, 0.0f);
  c->Initialize(bundle, animation, region, spawnIndex, at.x, at.y, at.z, variation, key,
                isPlayer ? nullptr : mIndicatorTextures);
  c->mAnimationReady = animationReady;
  c->AddToScene(mScene);
  // Every kid gets an AI control from the pool; it runs whenever no player
  // steers the kid, and stands the kid still until an AI entity is given.
  void* controlSlot = mControlPool.Malloc();
  // Made before any player is bound, because binding and unbinding both switch the kid to its AI
  // control on the way.
  c->mAIControl = controlSlot != nullptr ? new (controlSlot) AICharacterControl(c) : nullptr;
  if (isPlayer) {
    animation->AddEventHandler(&PlayerCharacterAnimationEventHandler::sInstance, c);
    SetPlayerCharacter(c, playerIndex);
  } else {
    c->SwitchToAIControl();
    animation->AddEventHandler(&NPCAnimationEventHandler::sInstance, c);
  }
  if (CharacterSoundOutput* sounds = GetCharacterSoundOutput()) c->mSoundObject = sounds->CreateSoundObject(c);
  ++mLiveCount;
  return c;
}

// Without removeNow the kid is only marked and unbound; it keeps its slot, and Update removes it
// later. With removeNow it is gone when the call returns, so pointers to it must not be used
// afterwards.
void CharacterManager::DespawnCharacter(GUID id, bool removeNow) {
  const int slot = id.GetSlot();
  // The full id is compared, not just the slot, so an old id cannot despawn the kid that has since
  // taken the same slot.
  if (slot >= kMaxCharacters || mSlots[slot] == nullptr || mSlots[slot]->GetID() != id) return;
  Character* c = mSlots[slot];
  // A kid already on its way out is counted out once; a later despawn at once
  // only hurries its removal.
  if (!c->mState.mDespawning) --mLiveCount;
  c->mState.mDespawning = true;
  // Bindings are slot numbers. One left behind would attach the player to whichever kid is spawned
  // into this slot next.
  UnSetPlayerCharacter(c);
  if (removeNow) {
    // The kid is deleted in this same call, so draws that may still read it have to finish first.
    WaitForDraws();
    c->RemoveFromScene(mScene);
    RemoveCharacter(slot);
  }
}

void CharacterManager::DespawnCharacter(Character* character, bool removeNow) {
  if (character != nullptr) DespawnCharacter(character->GetID(), removeNow);
}

// Destroys the kid and frees its slot. The sound object, the spawn region and the control are
// dealt with first because they are reached through the kid. The live count is left alone, as
// DespawnCharacter has already lowered it.
void CharacterManager::RemoveCharacter(int slot) {
  Character* c = mSlots[slot];
  if (c == nullptr) return;
  DestroySoundObject(c);
  TellSpawnRegion(c);
  DestroyCharacterControl(c->mAIControl);
  c->mAIControl = nullptr;
  AnimationState* anim = c->mAnimation;
  // The type name is copied while the kid can still be asked for its bundle; the reference itself
  // is dropped last, once nothing uses the models.
  const CString type = c->mBundle != nullptr ? c->mBundle->mName : CString("");
  delete c;
  delete anim;
  mSlots[slot] = nullptr;
  ReleaseBundle(type);
}

void CharacterManager::DestroySoundObject(Character* character) {
  if (character->mSoundObject == nullptr) return;
  if (CharacterSoundOutput* sounds = GetCharacterSoundOutput()) sounds->DestroySoundObject(character->mSoundObject);
  character->mSoundObject = nullptr;
}

// Hands back the region and index given at spawn, so the listener can tell which of its kids is
// gone. Kids spawned without a region are not reported.
void CharacterManager::TellSpawnRegion(const Character* character) {
  if (mSpawnListener != nullptr && character->mSpawnRegion != nullptr)
    mSpawnListener->OnCharacterRemoved(character->mSpawnRegion, character->mSpawnIndex);
}

void CharacterManager::ReleaseBundle(const CString& type) {
  if (mBundles == nullptr) return;
  for (int i = 0; i < kNumBundleSlots; ++i) {
    CharacterAssetBundleInternal& b = mBundles[i];
    if (!b.mInUse || b.mTypeName.compare(type.c_str()) != 0) continue;
    // Three kids of one type hold three references: removing two leaves the bundle loaded, and
    // removing the third unloads it.
    if (--b.mRefCount <= 0) UnloadBundle(b);
    break;
  }
}

// The high-water mark is read again on each pass, so a kid spawned during the loop into a later
// slot is updated in the same call.
void CharacterManager::Update(int ms) {
  for (int i = 0; i < mHighWater; ++i) {
    Character* c = mSlots[i];
    if (c == nullptr) continue;
    c->Update(ms);
    if (c->mState.mRemoveFromScene) c->RemoveFromScene(mScene);
    // Removal only clears the slot and moves no other kid, so the loop can go on with the next
    // index.
    if (c->mState.mDespawnCounter >= 2) RemoveCharacter(i);
  }
}

Character* CharacterManager::GetCharacter(int slot) const {
  return slot >= 0 && slot < kMaxCharacters ? mSlots[slot] : nullptr;
}

// Returns null for an id whose kid has been removed, even if its slot is occupied again, so ids
// can be kept across frames where pointers cannot.
Character* CharacterManager::GetCharacterByID(GUID id) const {
  Character* c = GetCharacter(id.GetSlot());
  return c != nullptr && c->GetID() == id ? c : nullptr;
}

// Several kids may share a key; the one in the lowest slot is returned. Kids that are despawning
// but still in their slot are found too.
Character* CharacterManager::GetCharacterByDatabaseKey(unsigned long long key) const {
  for (int i = 0; i < mHighWater; ++i)
    if (mSlots[i] != nullptr && mSlots[i]->mState.mDatabaseKey == key) return mSlots[i];
  return nullptr;
}

Character* CharacterManager::GetPlayerCharacter(int player) const {
  if (player < 0 || player >= kMaxPlayers || mPlayerBindings[player] < 0) return nullptr;
  return mSlots[mPlayerBindings[player]];
}

// Binds a kid to a player and puts it under that player's control. Calling it again for the same
// pair keeps the binding and just switches the kid back to local control.
void CharacterManager::SetPlayerCharacter(Character* character, int player) {
  if (character == nullptr || player < 0 || player >= kMaxPlayers) return;
  const int slot = character->GetID().GetSlot();
  if (slot >= kMaxCharacters || mSlots[slot] != character) return;
  // Keeps bindings one to one. If the kid in slot 5 belongs to player 0 and is given to player 1,
  // player 1's former kid is released, player 0's binding becomes -1 and player 1's becomes 5.
  if (mPlayerBindings[player] != slot) {
    UnSetPlayerCharacter(player);
    UnSetPlayerCharacter(character);
    mPlayerBindings[player] = slot;
  }
  // The kid is put on its AI control while the local one is exchanged, so the control being
  // replaced is not the active one.
  if (character->GetLocalControl() != mLocalControls[player]) {
    character->SwitchToAIControl();
    character->SetLocalControl(mLocalControls[player]);
  }
  character->SwitchToLocalControl();
}

// The AI control takes over before the local control is taken away, so the kid is not left steered
// by a control it no longer has.
void CharacterManager::UnSetPlayerCharacter(int player) {
  if (player < 0 || player >= kMaxPlayers || mPlayerBindings[player] < 0) return;
  if (Character* c = mSlots[mPlayerBindings[player]]) {
    c->SwitchToAIControl();
    c->SetLocalControl(nullptr);
  }
  mPlayerBindings[player] = -1;
}

void CharacterManager::UnSetPlayerCharacter(Character* character) {
  if (character == nullptr) return;
  for (int p = 0; p < kMaxPlayers; ++p)
    if (mPlayerBindings[p] >= 0 && mSlots[mPlayerBindings[p]] == character) UnSetPlayerCharacter(p);
}

void CharacterManager::ForceAllInvisible(bool invisible, bool hideNow) {
  for (int i = 0; i < mHighWater; ++i)
    if (mSlots[i] != nullptr) mSlots[i]->ForceInvisible(invisible, hideNow);
}

// Controls live in pool slots, so they are destroyed by an explicit destructor call and returned
// to the pool; delete would hand the memory to the wrong allocator.
void CharacterManager::DestroyCharacterControl(CharacterControl* control) {
  if (control == nullptr) return;
  control->~CharacterControl();
  mControlPool.Free(control);
}

void CharacterManager::ReLocateDataForMovies() {
  if (mAnimBlock == nullptr || mRelocated) return;
  // Registering the archive links its entries in place, so the block cannot
  // be copied away and registered again from the copy, nor be trusted to come
  // back at its old address. Everything registered from it is released while
  // it is whole, it is freed for the movie, and the archive is read again
  // afterwards.
  // Until then no kid's player may read the released assets.
  for (int i = 0; i < mHighWater; ++i)
    if (mSlots[i] != nullptr) mSlots[i]->mAnimationReady = false;
  ReleasePlayerAnimations();
  MemMgr::Free(mAnimBlock);
  mAnimBlock = nullptr;
  mAnimBlockSize = 0;
  // Makes UnReLocateDataForMovies reload the animations. Without this flag that call does nothing,
  // so it can be made even when no block was given up.
  mRelocated = true;
}

void CharacterManager::UnReLocateDataForMovies() {
  if (!mRelocated) return;
  mRelocated = false;
  // If the reload fails, the sets stay null and the loop below leaves each kid marked as not
  // ready.
  LoadPlayerAnimations();
  // Every kid's player takes the assets again from their new place.
  for (int i = 0; i < mHighWater; ++i) {
    Character* c = mSlots[i];
    if (c == nullptr || c->mAnimation == nullptr) continue;
    AnimationAssets* assets = GetAnimationAssets(c->mState.mGender);
    // Kids spawned during the movie found no assets and were marked not ready; they get theirs
    // here along with the older ones.
    c->mAnimationReady = assets != nullptr && mSkeleton != nullptr && c->mAnimation->Initialize(assets, mSkeleton);
  }
}
