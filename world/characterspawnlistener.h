// Told when a kid spawned from a region is removed, so the region can count
// the place free again; the spawn manager implements it.
#pragma once

class SpawnRegion;

class CharacterSpawnListener {
 public:
  virtual void OnCharacterRemoved(SpawnRegion* region, unsigned int spawnIndex) = 0;

 protected:
  ~CharacterSpawnListener() = default;
};
