/*
 * Looks everything up afresh from gWorld on each call and keeps nothing, so a change of world
 * shows at the next call.
 */
#include "world/ai/aiworld.h"

#include "world/World.h"
#include "world/areamanager.h"
#include "world/WorldManager.h"

namespace aiworld {

CharacterManager* Characters() {
  World* w = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  return w != nullptr ? w->mCharacterManager : nullptr;
}

PhysicsManager* Physics() {
  World* w = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  return w != nullptr ? w->mPhysicsManager : nullptr;
}

// The manager is a part of the area manager, which must exist before its address is taken.
PlaceableManager* Placeables() {
  World* w = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  return w != nullptr && w->mAreaManager != nullptr ? &w->mAreaManager->GetPlaceableManager() : nullptr;
}

Character* Player() { return gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr; }

}  // namespace aiworld
