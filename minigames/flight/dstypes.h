// The dart shootout's shared vocabulary: the target and dart kinds, the
// encounters' weapons, the player indices darts carry and the physics tags
// and layers of its bodies.
#pragma once

#include "engine/physics/physicsuserdata.h"

namespace Enums {

enum DSTargetType : int {
  DS_TARGET_INNOCENT_BOARD = 0,
  DS_TARGET_HOSTILE_SLIDE = 1,
  DS_TARGET_HOSTILE_FLIP = 2,
  DS_TARGET_HOSTILE_SWING_A = 3,
  DS_TARGET_HOSTILE_SWING_B = 4,
  DS_TARGET_INNOCENT_CHARACTER = 5,
  DS_TARGET_CHARACTER_STAND = 6,
  DS_TARGET_CHARACTER_RUN_LEFT = 7,
  DS_TARGET_CHARACTER_RUN_RIGHT = 8,
  DS_TARGET_CHARACTER_RUN_STOP_LEFT = 9,
  DS_TARGET_CHARACTER_RUN_STOP_RIGHT = 10,
  DS_TARGET_BOSS_BARRAGE = 11,
  DS_TARGET_BOSS_HIDE = 12,
  DS_TARGET_BOSS_MEGASHOT_RIGHT = 13,
  DS_TARGET_BOSS_MEGASHOT_LEFT = 14,
  NUM_DS_TARGET_TYPES = 15,
};

enum DSEncounterWeaponsType : int {
  DS_WEAPONS_DARTS_AND_SHIELD = 0,
  DS_WEAPONS_SHIELD_ONLY = 1,
  DS_WEAPONS_NO_SHIELD = 2,
};

}  // namespace Enums

enum DSDartType : int { DS_DART_NORMAL = 0, DS_DART_HOSTILE = 1, DS_DART_LARGE = 2, NUM_DS_DART_TYPES = 3 };

// Players 0 to 3 shoot and score; darts of index 4 are the enemies'.
constexpr int kDSMaxPlayers = 4;
constexpr int kDSEnemyPlayer = 4;

// The tags on the shootout's bodies.
constexpr PhysicsUserData::Type kDSTagDart = static_cast<PhysicsUserData::Type>(5);
constexpr PhysicsUserData::Type kDSTagShield = static_cast<PhysicsUserData::Type>(6);
constexpr PhysicsUserData::Type kDSTagBoard = static_cast<PhysicsUserData::Type>(7);
constexpr PhysicsUserData::Type kDSTagCharacterLarge = static_cast<PhysicsUserData::Type>(8);
constexpr PhysicsUserData::Type kDSTagCharacterSmall = static_cast<PhysicsUserData::Type>(9);
constexpr PhysicsUserData::Type kDSTagObject = static_cast<PhysicsUserData::Type>(10);

// Collision layers: boards and the prop set, enemy darts, players' darts, the
// shield, character spheres and course objects.
constexpr unsigned kDSLayerLevel = 1;
constexpr unsigned kDSLayerEnemyDart = 4;
constexpr unsigned kDSLayerPlayerDart = 5;
constexpr unsigned kDSLayerLevelRay = 16;
constexpr unsigned kDSLayerShield = 19;
constexpr unsigned kDSLayerObject = 20;

// Where the shootout's archives lie: the folder, the name, ".viv".
constexpr const char* kDSArchiveFolder = "data/minigames/dartshootout/";
