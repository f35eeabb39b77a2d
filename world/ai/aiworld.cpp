#include "world/ai/aiworld.h"

#include "world/World.h"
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

Character* Player() { return gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr; }

}  // namespace aiworld
