// The kids' sounds through the game's audio facade: footsteps placed from the
// camera the world told the audio, each kid's sound object made in the audio
// pool at its spawn and freed at its removal, its animation sounds played
// through that object, and footsteps silenced by the walkable world's state as
// the world told it. The game's top installs it as the kids' sound output while
// the facade runs.
#pragma once

#include "world/characteranimationevents.h"

class CharacterSounds final : public CharacterSoundOutput {
 public:
  static CharacterSounds sInstance;

  void PlayFootstep(Character* character, int sound, int volume) override;
  void PlayAnimSFX(Character* character) override;
  int GetWorldState() const override;
  // The kid's object goes into its sound-object slot; null while the facade
  // does not run or has no room.
  void* CreateSoundObject(Character* character) override;
  // Frees the object and clears its kid's slot.
  void DestroySoundObject(void* soundObject) override;
  // Ends the kid's animation sound (a front-end kid that goes).
  static void StopAnimSFX(Character* character);
};
