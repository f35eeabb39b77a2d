/*
 * Turns animation events into sound calls and counts. The player handler answers footsteps and
 * animation sounds, the NPC handler animation sounds alone. Both send through the one shared
 * output pointer, which may be null.
 */
#include "world/characteranimationevents.h"

#include "foundation/base/CString.h"
#include "world/character.h"

namespace {

CharacterSoundOutput* sOutput = nullptr;

}  // namespace

void SetCharacterSoundOutput(CharacterSoundOutput* output) { sOutput = output; }
CharacterSoundOutput* GetCharacterSoundOutput() { return sOutput; }

PlayerCharacterAnimationEventHandler PlayerCharacterAnimationEventHandler::sInstance;
NPCAnimationEventHandler NPCAnimationEventHandler::sInstance;

void PlayerCharacterAnimationEventHandler::HandleEvent(const CString& event, void* user) {
  auto* character = static_cast<Character*>(user);
  if (character == nullptr) return;
  if (event.compare("CHAR_FOOTSTEP") == 0) {
    // Surfaces 1 to 5 are the footstep sounds 0 to 4; no surface, no step.
    const int surface = character->mWalkSurface;
    if (surface < 1 || surface > 5) return;
    if (sOutput != nullptr) {
      const int state = sOutput->GetWorldState();
      if (state == 2 || state == 10 || state == 11) return;
      sOutput->PlayFootstep(character, surface - 1, kFootstepVolume);
    }
    // A step silenced by world state 2, 10 or 11 has returned before this and is not counted,
    // while one with no output installed is.
    ++mFootsteps;
  } else if (event.compare("SFX_ANIM") == 0) {
    if (sOutput != nullptr) sOutput->PlayAnimSFX(character);
    ++mAnimSounds;
  }
}

// Unlike the player handler, this one obeys the kid's mAnimationSounds switch, and it ignores
// CHAR_FOOTSTEP.
void NPCAnimationEventHandler::HandleEvent(const CString& event, void* user) {
  auto* character = static_cast<Character*>(user);
  if (character == nullptr || !character->mAnimationSounds) return;
  if (event.compare("SFX_ANIM") != 0) return;
  if (sOutput != nullptr) sOutput->PlayAnimSFX(character);
  ++mAnimSounds;
}
