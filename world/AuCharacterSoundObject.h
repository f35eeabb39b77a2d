// A kid's sound object: plays the sound that belongs to the animation the kid
// is in when an animation event asks for it (gestures, boss idles,
// celebrations, wind-ups, front-end pick-me loops, the sticker kid's bag) and
// stops it once the animation moves on.
#pragma once

#include "audio/game/AuSoundObject.h"

class Character;

class AuCharacterSoundObject : public AuSoundObject {
 public:
  static constexpr float kRadius = 6.0f;
  enum Slot : int { kPoi, kIdle, kStickerBook, kPickMe, kGeneric, kHero, kSignature, kWindup, kSlots };

  AuCharacterSoundObject(Character* character, float radius);
  ~AuCharacterSoundObject() override;
  void Play(int azimuth, int distance) override;
  // From an animation event: placed against player 0's character, or at the
  // listener while a minigame runs or there is no player.
  void Play();
  void Update(int azimuth, int distance) override;
  void Stop() override;
  bool IsPlaying() override;
  const hmVector3& GetPosition() const override;
  bool CurrentAnimNeedsDucking() const override;

  Character* GetCharacter() const { return mCharacter; }
  int LastPlayedState() const { return mLastState; }
  const Tivs::KrentWrapper* SlotWrapper(int slot) const { return slot >= 0 && slot < kSlots ? mSlots[slot] : nullptr; }

 protected:
  // The kid's animation state now (0 without an animation player).
  virtual int CurrentState() const;

 private:
  Tivs::KrentWrapper* mSlots[kSlots] = {};
  Character* mCharacter;
  int mLastState = 0;
};
