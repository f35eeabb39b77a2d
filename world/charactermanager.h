// Every kid in the world and the minigames, in 29 slots: spawned with its
// model bundle, animation and controls, updated every frame in slot order,
// despawned at once or two updates after it left the scene. Also owns the
// character model bundles, the player animation assets, the four players'
// bindings and the pool of character controls.
#pragma once

#include <cstdint>

#include "engine/animstate/animationstategraph.h"
#include "foundation/base/CString.h"
#include "foundation/base/GUID.h"
#include "foundation/base/guidmanager.h"
#include "foundation/base/slotpool.h"
#include "foundation/math/mat4math.h"
#include "world/characterspawnlistener.h"

class AnimationState;
class Character;
class CharacterControl;
class LocalCharacterControl;
class SpawnRegion;
class TarManager;
struct AnimationAssets;
struct MarkerSetAsset;
namespace Ren {
class Scene;
}
namespace VornGL {
class Model;
}
namespace VornGLAnim {
class Skeleton;
}


// What one kid needs to be drawn, for one variant of its type. The pointers are borrowed from the
// asset manager and become invalid when the owning bundle is unloaded.
struct CharacterAssetBundle {
  CString mName;
  VornGL::Model* mModel = nullptr;
  VornGL::Model* mShadowModel = nullptr;
  void* mTexture = nullptr;
  const MarkerSetAsset* mMarkerSet = nullptr;
};

// One bundle slot: a type's variants, the buffer its archive is loaded into and the number of
// references to it. The slot is reused for other types, while the buffer stays.
struct CharacterAssetBundleInternal {
  static constexpr int kMaxVariants = 4;
  CharacterAssetBundle mVariants[kMaxVariants];
  int mVariantCount = 0;
  CString mTypeName;
  // -1 while nothing is registered from the buffer, in which case unloading has nothing to delete.
  int mArchiveRecord = -1;
  void* mData = nullptr;
  int mRefCount = 0;
  bool mInUse = false;
  // Marks the slot as usable for loading. It can be true with a null mData when no buffer size was
  // known or the allocation failed.
  bool mOwnsBuffer = false;
};

// Kids are referred to from outside by GUID or slot; a raw pointer holds only until the kid is
// removed.
class CharacterManager {
 public:
  static constexpr int kMaxCharacters = 29;
  static constexpr int kMaxPlayers = 4;
  static constexpr int kNumBundleSlots = 16;
  static constexpr int kBaseBundleSlots = 14;
  // One AI control for each of the 29 kids and one local control for each of the 4 players: 29 + 4
  // = 33. Raise this together with either limit.
  static constexpr int kControlSlots = 33;
  static constexpr const char* kCharacterArchive = "data/characters/models/characters.viv";
  static constexpr const char* kShadowArchive = "data/characters/models/shadow.viv";
  static constexpr const char* kPlayerAnims = "data/characters/player_anims.viv";
  static constexpr const char* kIndicatorTextures = "data/world/world-misc.gsh";

  CharacterManager();
  ~CharacterManager();
  CharacterManager(const CharacterManager&) = delete;
  CharacterManager& operator=(const CharacterManager&) = delete;

  void Initialize();
  void UnInitialize();
  void InitializeBE();
  void UnInitializeBE();
  bool IsInitialized() const { return mInitialized; }

  Character* SpawnCharacter(unsigned long long key, const hmVector3* pos, SpawnRegion* region, unsigned int spawnIndex,
                            bool isPlayer, int playerIndex, int variation);
  void DespawnCharacter(GUID id, bool removeNow);
  void DespawnCharacter(Character* character, bool removeNow);
  void Update(int ms);

  // Null for an empty slot or an index out of range; a kid that is despawning is still returned.
  Character* GetCharacter(int slot) const;
  Character* GetCharacterByID(GUID id) const;
  Character* GetCharacterByDatabaseKey(unsigned long long key) const;
  Character* GetPlayerCharacter(int player) const;
  void SetPlayerCharacter(Character* character, int player);
  void UnSetPlayerCharacter(int player);
  void UnSetPlayerCharacter(Character* character);
  void ForceAllInvisible(bool invisible, bool hideNow);
  // Kids marked as despawning are no longer counted, though they may still hold a slot, so this
  // can be lower than the number of occupied slots.
  int GetNumCharacters() const { return mLiveCount; }
  // One past the highest slot used since InitializeBE. It does not fall when kids are removed, so
  // slots below it may be empty.
  int GetHighWater() const { return mHighWater; }

  void AllocateAdditionalCharacterSlots();
  void DeAllocatoeAdditionalCharacterSlots();
  void ReLocateDataForMovies();
  void UnReLocateDataForMovies();

  AnimationAssets* GetAnimationAssets(int gender) const;
  // Adds a reference on every successful call.
  CharacterAssetBundle* GetCharacterAssetBundle(const char* name, int variation);
  int GetBundlesInUse() const { return mBundlesInUse; }
  int GetBundleRefCount(const char* name) const;
  // Accepts null, and only controls that were built in mControlPool.
  void DestroyCharacterControl(CharacterControl* control);
  LocalCharacterControl* GetLocalControl(int player) const {
    return player >= 0 && player < kMaxPlayers ? mLocalControls[player] : nullptr;
  }
  int GetControlsInUse() const { return mControlPool.GetUsed(); }
  // Not owned; null for none.
  void SetSpawnListener(CharacterSpawnListener* listener) { mSpawnListener = listener; }
  VornGLAnim::Skeleton* GetPlayerSkeleton() const { return mSkeleton; }

  // Kids are added to this scene at spawn and taken out of it on removal, so it must not change
  // while any are alive.
  Ren::Scene* mScene = nullptr;

 private:
  void RemoveCharacter(int slot);
  void TellSpawnRegion(const Character* character);
  void DestroySoundObject(Character* character);
  void UnloadBundle(CharacterAssetBundleInternal& bundle);
  // One reference fewer to the type's bundle; unloaded at none.
  void ReleaseBundle(const CString& type);
  void LoadPlayerAnimations();
  void UnloadPlayerAnimations();
  void RegisterPlayerAnimations();
  void ReleasePlayerAnimations();

  // Owns the kids. A kid's index here is also the slot number inside its GUID, so kids must not be
  // moved between slots.
  Character* mSlots[kMaxCharacters] = {};
  int mHighWater = 0;
  int mLiveCount = 0;
  GUIDManager mGuids;
  intptr_t mCharacterArchive = -1;
  int mShadowModelSlot = -1;
  VornGL::Model* mShadowModel = nullptr;
  CharacterAssetBundleInternal* mBundles = nullptr;
  // Byte size of each bundle buffer and the limit passed when an entry is read into one.
  int mLargestEntry = 0;
  int mBundlesInUse = 0;
  int mBundleSlotCount = kBaseBundleSlots;
  bool mExtraSlots = false;
  // Indexed by gender; the set at 1 is built from the set at 0.
  AnimationAssets* mAnimationAssets[2] = {};
  VornGLAnim::Skeleton* mSkeleton = nullptr;
  // Holds the player archive that the skeleton and animation sets are registered from; null while
  // it is given up for a movie.
  void* mAnimBlock = nullptr;
  int mAnimBlockSize = 0;
  bool mRelocated = false;  // the animation block is given up while a movie plays
  int mAnimRecord = -1;
  int mSkeletonSlot = -1;
  int mMarkerSetSlot = -1;
  LocalCharacterControl* mLocalControls[kMaxPlayers] = {};
  // Slot number of each player's kid, or -1 for none. No two players share a slot.
  int mPlayerBindings[kMaxPlayers] = {-1, -1, -1, -1};
  bool mInitialized = false;
  // Set while the slot table and local controls are live. It implies mInitialized, because
  // InitializeBE runs Initialize first.
  bool mInitializedBE = false;
  TarManager* mIndicatorTextures = nullptr;
  SlotPool mControlPool;
  CharacterSpawnListener* mSpawnListener = nullptr;
};
