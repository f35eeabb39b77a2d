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
