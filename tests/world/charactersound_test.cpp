// A kid's sound object over the running facade: the animation's sound by the
// kid's gender, the wind-up carried through its idle, replacement within one
// animation, the ducking celebrations, and the object's life in the kid's slot.
#include <gtest/gtest.h>

#include "audio/engine/krentclasses.h"
#include "audio/game/AuEnvironmentManager.h"
#include "engine/animstate/animationstategraph.h"
#include "tests/audio/game/gameaudio_fixture.h"
#include "world/AuCharacterSoundObject.h"
#include "world/character.h"
#include "world/charactersounds.h"

namespace {

using gameaudio::GameAudio;
using S = AnimationStateGraph;

// The animation state is set by the test instead of an animation player.
class StagedSoundObject : public AuCharacterSoundObject {
 public:
  using AuCharacterSoundObject::AuCharacterSoundObject;
  int state = 0;

 protected:
  int CurrentState() const override { return state; }
};

class CharacterSound : public GameAudio {
 protected:
  void SetUp() override {
    GameAudio::SetUp();
    ASSERT_TRUE(Audio::Instance()->Initialize());
  }
  Character kid{GUID(1, 7)};
};

TEST_F(CharacterSound, TheAnimationsSoundByGenderWithItsPlacing) {
  struct Case {
    int state, gender, slot;
    int members[3];  // variation, then azimuth and distance where the class has them
  };
  const Case cases[] = {
      {S::ANIM_AI_SPIN, 1, AuCharacterSoundObject::kPoi, {2, 300, 40}},
      {S::ANIM_AI_SPIN, 0, AuCharacterSoundObject::kPoi, {1, 300, 40}},
      {S::ANIM_AI_PICKME01, 1, AuCharacterSoundObject::kPickMe, {3, 0, 0}},
      {S::ANIM_DB_WINNER, 0, AuCharacterSoundObject::kHero, {3, 0, 0}},  // azimuth 0
      {S::ANIM_CELEB_JAZZ, 1, AuCharacterSoundObject::kSignature, {7, 0, 0}},
      {S::ANIM_SK_IDLE, 0, AuCharacterSoundObject::kIdle, {10, 300, 40}},
  };
  for (const Case& c : cases) {
    kid.mState.mGender = c.gender;
    StagedSoundObject o(&kid, AuCharacterSoundObject::kRadius);
    o.state = c.state;
    o.Play(300, 40);
    const Tivs::KrentWrapper* w = o.SlotWrapper(c.slot);
    ASSERT_NE(w, nullptr) << c.state;
    for (int i = 0; i < w->Members(); ++i) EXPECT_EQ(w->members[i], c.members[i]) << c.state << " member " << i;
    EXPECT_EQ(o.LastPlayedState(), c.state);
  }
  // An unlisted state starts nothing and keeps the last played state.
  StagedSoundObject o(&kid, AuCharacterSoundObject::kRadius);
  o.state = S::ANIM_AI_SPIN;
  o.Play(0, 0);
  o.state = S::ANIM_IDLE;
  o.Play(0, 0);
  EXPECT_EQ(o.LastPlayedState(), S::ANIM_AI_SPIN);
  EXPECT_EQ(o.SlotWrapper(AuCharacterSoundObject::kIdle), nullptr);
}

TEST_F(CharacterSound, TheWindUpLastsThroughItsIdleAndOtherSoundsEndWithTheirAnimation) {
  StagedSoundObject o(&kid, AuCharacterSoundObject::kRadius);
  o.state = S::ANIM_TB_HIGHHITPOWERSTART;
  o.Play(0, 0);
  o.state = S::ANIM_TB_HIGHHITPOWERIDLE_MIRROR;
  o.Update(0, 0);
  EXPECT_TRUE(o.IsPlaying());
  o.state = S::ANIM_TB_HIGHHITPOWEREND;
  o.Update(0, 0);
  EXPECT_FALSE(o.IsPlaying());
  EXPECT_EQ(o.LastPlayedState(), 0);
  // Two events in one animation replace the instance; the update moves the
  // one-off gesture along, and a new animation ends it.
  o.state = S::ANIM_AI_SCRAPESHOE;
  o.Play(10, 10);
  o.Play(10, 10);
  EXPECT_EQ(o.LastPlayedState(), S::ANIM_AI_SCRAPESHOE);
  ASSERT_NE(o.SlotWrapper(AuCharacterSoundObject::kPoi), nullptr);
  o.Update(500, 60);
  EXPECT_EQ(o.SlotWrapper(AuCharacterSoundObject::kPoi)->members[1], 500);
  EXPECT_EQ(o.SlotWrapper(AuCharacterSoundObject::kPoi)->members[2], 60);
  o.state = S::ANIM_IDLE;
  o.Update(0, 0);
  EXPECT_FALSE(o.IsPlaying());
}

TEST_F(CharacterSound, OnlyTheLoudSignatureCelebrationsDuck) {
  StagedSoundObject o(&kid, AuCharacterSoundObject::kRadius);
  o.state = S::ANIM_CELEB_KEN;
  o.Play(0, 0);
  EXPECT_FALSE(o.CurrentAnimNeedsDucking());
  o.state = S::ANIM_CELEB_JAZZ;
  o.Play(0, 0);
  EXPECT_TRUE(o.CurrentAnimNeedsDucking());
  o.Stop();
  EXPECT_FALSE(o.CurrentAnimNeedsDucking());
}

// The kids' sounds through the facade: the object made at spawn sits in the
// kid's slot, and removal frees it and clears the slot; without the running
// facade a kid gets none.
TEST_F(CharacterSound, TheKidsObjectLivesInItsSlotFromSpawnToRemoval) {
  CharacterSoundOutput* out = &CharacterSounds::sInstance;
  void* made = out->CreateSoundObject(&kid);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(kid.mSoundObject, made);
  auto* o = static_cast<AuCharacterSoundObject*>(made);
  EXPECT_EQ(o->GetKind(), AUDIOSOUNDOBJECT_CHARACTER);
  EXPECT_EQ(o->GetRadius(), 6.0f);
  EXPECT_EQ(&o->GetPosition(), &kid.GetPosition());
  out->PlayAnimSFX(&kid);  // idle: nothing to play
  EXPECT_FALSE(o->IsPlaying());
  out->DestroySoundObject(made);
  EXPECT_EQ(kid.mSoundObject, nullptr);
  Audio::Instance()->Destroy();
  EXPECT_EQ(out->CreateSoundObject(&kid), nullptr) << "the objects go with the facade";
  EXPECT_EQ(kid.mSoundObject, nullptr);
}

}  // namespace
