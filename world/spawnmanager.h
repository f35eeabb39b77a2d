// The kids who populate an area come from spawn regions: outlines on the
// ground, each listing up to six kinds of kid with how many of each, and the
// points of interest where the first kids should stand. Setting up an area
// spawns its regions' kids at once, each with its AI.
#pragma once

#include <cstdint>

#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "world/characterspawnlistener.h"

class CharacterManager;
namespace VornGL {
class DrawImmediate;
}
namespace Enums {
enum AreaType : int;
}

// Draws each region's outline (a developer switch).
inline bool gDrawSpawnRegions = false;

class SpawnRegion {
 public:
  static constexpr int kMaxVertices = 32;
  static constexpr int kMaxKinds = 6;
  static constexpr int kMaxSpawned = 20;
  static constexpr int kMaxDefaultPoIs = 20;
  static constexpr int kMaxTries = 100;

  struct Kind {
    uint16_t mToSpawn = 0;
    uint16_t mSpawned = 0;
    int8_t mVariation = 0;
    uint64_t mKey = 0;
    float mPersonalSpace = 0.0f;
    hmAngle mStartFacing;
  };

  // The outline and the collection come from the manager's set-up.
  void SetOutline(const hmVector3* vertices, int count, uint64_t key);
  void Initialize(CharacterManager* characters);
  void UnInitialize();
  void Update(int) {}
  void AddToSpawnQueue(unsigned int kind);
  void Despawn(unsigned int kind);
  bool GetSpawnLocation(hmVector3* out, float personalSpace) const;
  uint64_t GetDefaultPoIKey(GUID kid) const;
  // Whether the segment from p to the origin of the x-z plane crosses the
  // outline an odd number of times.
  bool IsInside(const hmVector3& p) const;

  int mNumVertices = 0;
  hmVector3 mVertices[kMaxVertices];
  uint64_t mKey = 0;
  int mActiveState = 0;
  float mMinX = 0.0f, mMinZ = 0.0f, mMaxX = 0.0f, mMaxZ = 0.0f;
  uint16_t mNumKinds = 0;
  Kind mKinds[kMaxKinds];
  GUID mSpawned[kMaxSpawned];
  int mNumSpawned = 0;
  uint64_t mDefaultPoIs[kMaxDefaultPoIs] = {};
  int mNumDefaultPoIs = 0;
  bool mInitialized = false;
  CharacterManager* mCharacters = nullptr;
};

// Told by the character manager when a spawned kid goes, so its region
// counts it out.
class SpawnManager : public Ren::Entity, public CharacterSpawnListener {
 public:
  static constexpr int kMaxRegions = 16;
  // The outlines float this far above the ground so that it does not hide them.
  static constexpr float kOutlineLift = 0.5f;
  static constexpr unsigned kOutlineColour = 0xFFFFFFFFu;  // opaque white, RGBA

  SpawnManager() = default;
  ~SpawnManager() override;
  SpawnManager(const SpawnManager&) = delete;
  SpawnManager& operator=(const SpawnManager&) = delete;

  void Initialize(CharacterManager* characters);
  void UnInitialize();
  void SetupArea(Enums::AreaType area);
  void DestroyCurrentSpawnRegions();
  void Update(int ms);
  void Draw(Ren::SceneContext& context) override;
  void OnCharacterRemoved(SpawnRegion* region, unsigned int spawnIndex) override;

  int GetNumRegions() const { return mNumRegions; }
  SpawnRegion* GetRegion(int i) { return i >= 0 && i < mNumRegions ? &mRegions[i] : nullptr; }
  bool IsInitialized() const { return mInitialized; }

 private:
  CharacterManager* mCharacters = nullptr;
  bool mInitialized = false;
  SpawnRegion mRegions[kMaxRegions];
  int mNumRegions = 0;
  VornGL::DrawImmediate* mDrawer = nullptr;  // made on the first outline drawn
};
