// Minimal form, to be replaced when the world subsystem lands.
#include "world/charactermanager.h"

#include "world/character.h"

Character* CharacterManager::GetCharacter(int slot) const {
  if (slot < 0 || slot >= mNumCharacters) return nullptr;
  return mCharacters[slot];
}

Character* CharacterManager::GetCharacterByDatabaseKey(unsigned long long key) const {
  for (int i = 0; i < mNumCharacters; ++i)
    if (mCharacters[i] && mCharacters[i]->mDatabaseKey == key) return mCharacters[i];
  return nullptr;
}

bool CharacterManager::AddCharacter(Character* character) {
  if (mNumCharacters >= kMaxCharacters) return false;
  mCharacters[mNumCharacters++] = character;
  return true;
}

Character* CharacterManager::GetPlayerCharacter(int player) const {
  return player >= 0 && player < 4 ? mPlayers[player] : nullptr;
}

void CharacterManager::SetPlayerCharacter(int player, Character* character) {
  if (player >= 0 && player < 4) mPlayers[player] = character;
}
