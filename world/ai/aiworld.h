// What the AI looks up in the current world: its character manager, its
// physics, its placeables and player 1's kid. Each is null when there is none.
#pragma once

class Character;
class CharacterManager;
class PhysicsManager;
class PlaceableManager;

namespace aiworld {
CharacterManager* Characters();
PhysicsManager* Physics();
PlaceableManager* Placeables();
Character* Player();
}  // namespace aiworld
