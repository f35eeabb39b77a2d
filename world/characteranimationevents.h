// What a kid's animation markers sound like: the player kids' footsteps on
// the ground they walk on and every kid's animation sounds. The sounds go out
// through CharacterSoundOutput, which the audio layer installs (it also makes
// and frees each kid's sound object); without one the events are only
// counted and kids have no sound object.
#pragma once

#include "engine/animstate/animationstate.h"

class Character;
class CString;

class CharacterSoundOutput {
 public:
  // One of the five footstep sounds (0 concrete .. 4 dirt) at a volume.
  virtual void PlayFootstep(Character* character, int sound, int volume) = 0;
  virtual void PlayAnimSFX(Character* character) = 0;
  // The walkable world's state value; footsteps are silent in 2, 10 and 11.
  virtual int GetWorldState() const = 0;
  // The kid's sound object, made at its spawn and freed at its removal.
  virtual void* CreateSoundObject(Character* character) = 0;
  virtual void DestroySoundObject(void* soundObject) = 0;

 protected:
  ~CharacterSoundOutput() = default;
};

// The installed output (not owned), null for none.
void SetCharacterSoundOutput(CharacterSoundOutput* output);
CharacterSoundOutput* GetCharacterSoundOutput();

class PlayerCharacterAnimationEventHandler : public AnimationEventHandler {
 public:
  static constexpr int kFootstepVolume = 100;
  static PlayerCharacterAnimationEventHandler sInstance;
  void HandleEvent(const CString& event, void* character) override;
  int mFootsteps = 0, mAnimSounds = 0;
};

class NPCAnimationEventHandler : public AnimationEventHandler {
 public:
  static NPCAnimationEventHandler sInstance;
  void HandleEvent(const CString& event, void* character) override;
  int mAnimSounds = 0;
};
