// Minimal form of the character manager, to be replaced when the world
// subsystem lands: a fixed table of the characters spawned in a world.
#pragma once

#include <cstdint>

class Character;

class CharacterManager {
 public:
  static constexpr int kMaxCharacters = 64;

  // Null for an empty slot or one out of range.
  Character* GetCharacter(int slot) const;
  Character* GetCharacterByDatabaseKey(unsigned long long key) const;
  int GetNumCharacters() const { return mNumCharacters; }
  // False when the table is full.
  bool AddCharacter(Character* character);
  void RemoveAll() { mNumCharacters = 0; }
  // The kid of a player 0-3, null when none.
  Character* GetPlayerCharacter(int player) const;
  void SetPlayerCharacter(int player, Character* character);
  void Update(int ms) { mUpdatedMs += ms; }
  long long mUpdatedMs = 0;

 private:
  Character* mCharacters[kMaxCharacters] = {};
  int mNumCharacters = 0;
  Character* mPlayers[4] = {};
};
