/*
 * Passes the kids' sound requests on to the audio facade. Each kid's sound object sits in the
 * kid's own slot, which creation fills, playing and stopping read, and destruction clears.
 * Footsteps bypass that object and go straight out as effects.
 */
#include "world/charactersounds.h"

#include "audio/game/Audio.h"
#include "world/AuCharacterSoundObject.h"
#include "world/character.h"

CharacterSounds CharacterSounds::sInstance;

namespace {

// The cast is unchecked, so the slot may hold nothing but an AuCharacterSoundObject or null.
AuCharacterSoundObject* SoundObjectOf(const Character* character) {
  return character != nullptr ? static_cast<AuCharacterSoundObject*>(character->mSoundObject) : nullptr;
}

}  // namespace

// The character must not be null, since its position gives the azimuth.
void CharacterSounds::PlayFootstep(Character* character, int sound, int volume) {
  Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(sound), Audio::GetAzimuth(character->GetPosition()), volume);
}

void CharacterSounds::PlayAnimSFX(Character* character) {
  if (!Audio::Instance()->IsRunning()) return;
  if (AuCharacterSoundObject* o = SoundObjectOf(character)) o->Play();
}

void CharacterSounds::StopAnimSFX(Character* character) {
  if (!Audio::Instance()->IsRunning()) return;
  if (AuCharacterSoundObject* o = SoundObjectOf(character)) o->Stop();
}

int CharacterSounds::GetWorldState() const { return Audio::Instance()->GetWorldState(); }

void* CharacterSounds::CreateSoundObject(Character* character) {
  if (character == nullptr) return nullptr;
  if (auto* o = Audio::Instance()->CreateSoundObject<AuCharacterSoundObject>(
          "Audio: character soundobj", character, AuCharacterSoundObject::kRadius))
    character->mSoundObject = o;
  // When creation fails the slot is unchanged, so this returns null unless the kid already had an
  // object.
  return character->mSoundObject;
}

void CharacterSounds::DestroySoundObject(void* soundObject) {
  if (soundObject == nullptr) return;
  Character* character = static_cast<AuCharacterSoundObject*>(soundObject)->GetCharacter();
  AuCharacterSoundObject* o = SoundObjectOf(character);
  // The slot is cleared only once the facade has deleted the object, so a refused deletion keeps
  // the pointer.
  if (o != nullptr && Audio::Instance()->DeleteSoundObject(o)) character->mSoundObject = nullptr;
}
