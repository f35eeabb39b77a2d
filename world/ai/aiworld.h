// What the AI looks up in the current world: its character manager, its
// physics and player 1's kid. Each is null when there is none.
#pragma once

class Character;
class CharacterManager;
class PhysicsManager;

namespace aiworld {
CharacterManager* Characters();
PhysicsManager* Physics();
Character* Player();
}  // namespace aiworld
