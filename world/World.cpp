#include "world/World.h"

#include "effects/worldeffectmanager.h"
#include "engine/physics/physicsmanager.h"
#include "world/areamanager.h"
#include "world/charactermanager.h"
#include "world/spawnmanager.h"
#include "world/worldaudio.h"

int World::Update(int ms) {
  // The kids' sounds go out with the world as it stands, and the placeables'
  // against the player where its update moved it.
  WorldAudio::Tell();
  if (mCharacterManager != nullptr) mCharacterManager->Update(ms);
  WorldAudio::Tell();
  if (mAreaManager != nullptr) mAreaManager->Update(ms);
  if (mSpawnManager != nullptr) mSpawnManager->Update(ms);
  if (mWorldEffectManager != nullptr) mWorldEffectManager->Update(ms);
  if (mPhysicsManager != nullptr) mPhysicsManager->Update(ms);
  return 1;
}
