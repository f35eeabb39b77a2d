#include "world/World.h"

#include "effects/worldeffectmanager.h"
#include "engine/physics/physicsmanager.h"
#include "world/areamanager.h"
#include "world/charactermanager.h"
#include "world/spawnmanager.h"

int World::Update(int ms) {
  if (mCharacterManager != nullptr) mCharacterManager->Update(ms);
  if (mAreaManager != nullptr) mAreaManager->Update(ms);
  if (mSpawnManager != nullptr) mSpawnManager->Update(ms);
  if (mWorldEffectManager != nullptr) mWorldEffectManager->Update(ms);
  if (mPhysicsManager != nullptr) mPhysicsManager->Update(ms);
  return 1;
}
