// Minimal form of a running world (the walkable world or a minigame), to be
// replaced when the world subsystem lands.
#pragma once

#include <cstdint>

class CharacterManager;

class World {
 public:
  uint8_t mPaused = 0;  // set while a pause screen shows
  CharacterManager* mCharacterManager = nullptr;
};
