// The test disc's kids as the character manager spawns them: traits from the
// database, models, texture variants and the shared shadow from the character
// archives, the player skeleton and running animations from the player
// animation archive, the indicator images, props held by an animation state,
// the animation events and the spawn region told on removal.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/animstate/animationstate.h"
#include "graphics/runtime/model.h"
#include "tests/characters/characterdisc_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "world/characteranimationevents.h"
#include "world/npcindicator.h"

namespace chartest {
namespace {

TEST(TextureVariant, OnlyADigitSuffixNamesAVariant) {
  struct Case {
    const char* name;
    const char* suffix;  // null: a plain image
  } cases[] = {{"tex0_v1", "_v1"},     {"tex0_v12", "_v12"}, {"tex0", nullptr},     {"eye_very", nullptr},
               {"eye_v", nullptr},     {"a_v1_v2", "_v2"},   {"a_v2b", nullptr},    {"_v0", "_v0"}};
  for (const Case& c : cases) {
    const char* got = NPCRenderEntity::VariantSuffix(c.name);
    if (c.suffix == nullptr)
      EXPECT_EQ(got, nullptr) << c.name;
    else
      EXPECT_STREQ(got, c.suffix) << c.name;
  }
}

#ifdef BRISKO_TEST_DISC_DIR

TEST_F(CharacterDiscTest, ThreeKidsSpawnWithTheirModelsTraitsAndRunningAnimations) {
  ASSERT_NE(manager_->GetPlayerSkeleton(), nullptr) << Printed();
  ASSERT_NE(manager_->GetAnimationAssets(0), nullptr) << Printed();
  ASSERT_NE(manager_->GetAnimationAssets(1), nullptr) << "the female table over the male bank";
  Character* player = Spawn("kid_player", 0.0f, 0.0f, true);
  Character* red = Spawn("kid_red", -1.2f, 0.0f);
  Character* green = Spawn("kid_green", 1.2f, 0.0f);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(manager_->GetBundlesInUse(), 3);

  // Traits from the disc's database.
  EXPECT_FLOAT_EQ(player->mState.mWalkSpeed, 1.5f);
  EXPECT_FLOAT_EQ(player->mState.mRunSpeed, 4.0f);
  EXPECT_EQ(green->mState.mGender, 1);
  EXPECT_EQ(green->mTextureVariant, 1) << "the database's variation";
  EXPECT_EQ(green->GetCelebrationAnimation(), AnimationStateGraph::ANIM_CELEB_GENERIC2);
  EXPECT_TRUE(red->mState.HasConversation());
  EXPECT_FALSE(green->mState.HasConversation());

  for (Character* c : {player, red, green}) {
    ASSERT_NE(c->mBundle, nullptr);
    ASSERT_NE(c->mBundle->mModel, nullptr) << c->mBundle->mName.c_str();
    EXPECT_TRUE(c->mBundle->mModel->IsDrawable());
    ASSERT_NE(c->mBundle->mShadowModel, nullptr) << "the shared shadow";
    EXPECT_TRUE(c->mBundle->mShadowModel->IsDrawable());
    EXPECT_NE(c->mBundle->mTexture, nullptr);
    EXPECT_TRUE(c->mAnimationReady) << c->mBundle->mName.c_str();
    EXPECT_NE(c->mPhysics, nullptr);
  }
  EXPECT_STREQ(player->mBundle->mName.c_str(), "kid_blue");
  EXPECT_EQ(player->mBundle->mShadowModel, red->mBundle->mShadowModel);
  // Variation 0 has no "_v0" images: the plain texture; variation 1 takes
  // "tex0_v1" for the slot "tex0".
  EXPECT_EQ(red->mRenderEntity->mVariantTextures, 0);
  EXPECT_EQ(red->mRenderEntity->mPlainTextures, 1);
  EXPECT_EQ(green->mRenderEntity->mVariantTextures, 1);

  // Only the kid with a conversation carries a bubble: the tetherball kid's
  // game is open (difficulty 0), not beaten, with two dares: 0 of 3 steps.
  EXPECT_EQ(player->mIndicator, nullptr);
  EXPECT_EQ(green->mIndicator, nullptr);
  ASSERT_NE(red->mIndicator, nullptr);
  EXPECT_EQ(red->mIndicator->GetState(), NpcIndicator::STATE_PROGRESS3_0);
  EXPECT_NE(red->mIndicator->mTexture, nullptr) << "bubble_unlocked_0_progress_3 from world-misc.gsh";

  // The walk plays: the left hip (bone 6) swings, so its matrix changes from
  // frame to frame. (The movement would send a kid with no speed back to
  // standing, and a kid out of sight is not posed; here the test picks the
  // animation and shows the kid.)
  player->mState.mMovementAnimations = false;
  player->mForcedVisible = true;
  ASSERT_TRUE(player->mAnimation->SetNextAnimState(AnimationStateGraph::ANIM_WALK, false, -1));
  Frame(16);
  constexpr int kFloats = AnimationState::kFloatsPerBone;
  float before[kFloats];
  std::memcpy(before, player->mAnimation->GetBoneMatrices()[6].m, sizeof before);
  for (int i = 0; i < 10; ++i) Frame(16);
  EXPECT_EQ(player->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_WALK);
  EXPECT_NE(std::memcmp(before, player->mAnimation->GetBoneMatrices()[6].m, sizeof before), 0);
}

TEST_F(CharacterDiscTest, AWavingKidHoldsTheBallInItsRightHand) {
  Character* kid = Spawn("kid_red", 0.0f, 0.0f);
  ASSERT_NE(kid, nullptr);
  ASSERT_TRUE(kid->mAnimationReady);
  EXPECT_FALSE(kid->HasProp());
  ASSERT_TRUE(kid->mAnimation->SetNextAnimState(AnimationStateGraph::ANIM_AI_WAVING, false, -1));
  Frame(16);  // loads the ball into slot 1 (the right hand, bone 30)
  ASSERT_TRUE(kid->mPropLoaded[1]);
  EXPECT_FALSE(kid->mPropLoaded[0]);
  EXPECT_STREQ(kid->mProps[1].mName.c_str(), "ball");
  ASSERT_NE(kid->mProps[1].mModel, nullptr);
  ASSERT_NE(kid->mProps[1].mShadowModel, nullptr);
  EXPECT_GE(kid->mProps[1].mModelSlot, 0);
  EXPECT_TRUE(kid->HasProp());
  Frame(16);  // placed at the hand from the next frame on
  EXPECT_TRUE(kid->mPropEntities[1].mVisible);
  // The hand hangs 0.55 m below the right shoulder, 0.3 m right of the
  // centre line (x -0.3 in the kid's space, facing +z): at rest about
  // (-0.3, 1.05, 0) from the kid's feet, the wave swinging it out and up.
  const hmMatrix4& m = kid->mPropEntities[1].mMatrix;
  EXPECT_LT(m.m[12], -0.25f);
  EXPECT_GT(m.m[13], 1.0f);
  // The wave ends in standing, which holds nothing.
  for (int i = 0; i < 120; ++i) Frame(16);
  EXPECT_EQ(kid->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_IDLE);
  EXPECT_FALSE(kid->mPropLoaded[1]);
}

// The player's kid wears kid_blue.
TEST_F(CharacterDiscTest, EveryKidTypeCarriesTheRightHandMarker) {
  float z = 0.0f;
  for (const char* type : {"kid_red", "kid_green", "kid_player"}) {
    Character* kid = Spawn(type, 0.0f, z);
    z += 3.0f;
    ASSERT_NE(kid, nullptr) << type;
    ASSERT_TRUE(kid->mAnimationReady) << type;
    Frame(16);
    ASSERT_EQ(kid->mAnimation->GetMarkerCount(), 2) << type;
    EXPECT_EQ(kid->mAnimation->GetMarkerID(0), 63) << type;
    EXPECT_EQ(kid->mAnimation->GetMarkerID(1), 15) << type << ": the paper plane's hand";
    // On the right hand: about (-0.3, 1.05) from the feet at rest.
    const hmVector3 at = kid->mAnimation->GetMarkerPosition(0);
    EXPECT_LT(at.x, -0.25f) << type;
    EXPECT_GT(at.y, 0.9f) << type;
    EXPECT_LT(at.y, 1.2f) << type;
  }
}

TEST_F(CharacterDiscTest, EveryBubbleStateFindsItsImageOnTheDisc) {
  Character* red = Spawn("kid_red", 0.0f, 0.0f);
  ASSERT_NE(red, nullptr);
  NpcIndicator* bubble = red->mIndicator;
  ASSERT_NE(bubble, nullptr);
  for (int state = NpcIndicator::STATE_LOCKED; state < NpcIndicator::NUM_STATES; ++state) {
    bubble->SetState(state);
    EXPECT_NE(bubble->mTexture, nullptr) << NpcIndicator::ImageName(state);
  }
  bubble->SetState(NpcIndicator::STATE_NONE);
  EXPECT_EQ(bubble->mTexture, nullptr);
  bubble->SetState(NpcIndicator::NUM_STATES);
  EXPECT_EQ(bubble->mTexture, nullptr) << "a value past the table shows nothing";
}

TEST_F(CharacterDiscTest, AMovieMovesThePlayerAnimationsAwayAndBack) {
  Character* kid = Spawn("kid_green", 0.0f, 0.0f);
  ASSERT_NE(kid, nullptr);
  ASSERT_TRUE(kid->mAnimationReady);
  kid->mForcedVisible = true;
  kid->mState.mMovementAnimations = false;
  manager_->ReLocateDataForMovies();
  EXPECT_EQ(manager_->GetAnimationAssets(0), nullptr) << "released while the block is away";
  EXPECT_EQ(manager_->GetPlayerSkeleton(), nullptr);
  EXPECT_FALSE(kid->mAnimationReady) << "the kid's player reads nothing meanwhile";
  Frame(16);
  // Something else takes memory in between, so the block need not come back
  // where it was.
  void* other = MemMgr::Alloc(4096, MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "movie frame");
  manager_->UnReLocateDataForMovies();
  ASSERT_NE(manager_->GetAnimationAssets(0), nullptr) << Printed();
  ASSERT_NE(manager_->GetAnimationAssets(1), nullptr);
  ASSERT_NE(manager_->GetPlayerSkeleton(), nullptr);
  EXPECT_TRUE(kid->mAnimationReady) << "the kid's player was set up again";
  ASSERT_TRUE(kid->mAnimation->SetNextAnimState(AnimationStateGraph::ANIM_WALK, false, -1));
  for (int i = 0; i < 20; ++i) Frame(16);
  EXPECT_EQ(kid->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_WALK);
  if (other != nullptr) MemMgr::Free(other);
}

struct CountingSounds : CharacterSoundOutput {
  void PlayFootstep(Character*, int sound, int volume) override {
    lastSound = sound;
    lastVolume = volume;
    ++footsteps;
  }
  void PlayAnimSFX(Character*) override { ++animSounds; }
  int GetWorldState() const override { return state; }
  void* CreateSoundObject(Character*) override { return &objects[made++ % 4]; }
  void DestroySoundObject(void*) override { ++freed; }
  int lastSound = -1, lastVolume = 0, footsteps = 0, animSounds = 0, state = 0;
  int objects[4] = {};
  int made = 0, freed = 0;
};

TEST_F(CharacterDiscTest, FootstepsSoundTheGroundUnderThePlayerOnly) {
  CountingSounds sounds;
  SetCharacterSoundOutput(&sounds);
  Character* player = Spawn("kid_player", 0.0f, 0.0f, true);
  ASSERT_NE(player, nullptr);
  auto& handler = PlayerCharacterAnimationEventHandler::sInstance;
  struct Case {
    int surface, worldState;
    bool played;
    int sound;
  } cases[] = {{3, 0, true, 2}, {1, 0, true, 0}, {5, 0, true, 4}, {0, 0, false, -1},
               {3, 2, false, -1}, {3, 10, false, -1}, {3, 11, false, -1}, {3, 9, true, 2}};
  for (const Case& c : cases) {
    sounds.footsteps = 0;
    sounds.lastSound = -1;
    sounds.state = c.worldState;
    player->mWalkSurface = c.surface;
    handler.HandleEvent(CString("CHAR_FOOTSTEP"), player);
    EXPECT_EQ(sounds.footsteps, c.played ? 1 : 0) << c.surface << " " << c.worldState;
    EXPECT_EQ(sounds.lastSound, c.sound);
    if (c.played) {
      EXPECT_EQ(sounds.lastVolume, 100);
    }
  }
  handler.HandleEvent(CString("SFX_ANIM"), player);
  EXPECT_EQ(sounds.animSounds, 1);

  // An NPC plays its animation sounds while they are on, never footsteps.
  Character* npc = Spawn("kid_green", 2.0f, 0.0f);
  ASSERT_NE(npc, nullptr);
  sounds.footsteps = sounds.animSounds = 0;
  auto& npcHandler = NPCAnimationEventHandler::sInstance;
  npc->mWalkSurface = 3;
  npcHandler.HandleEvent(CString("CHAR_FOOTSTEP"), npc);
  npcHandler.HandleEvent(CString("SFX_ANIM"), npc);
  npc->mAnimationSounds = false;
  npcHandler.HandleEvent(CString("SFX_ANIM"), npc);
  EXPECT_EQ(sounds.footsteps, 0);
  EXPECT_EQ(sounds.animSounds, 1);

  // The walk's markers reach the player's handler through its animation:
  // on the playground's grass (material 13, surface 3) every step sounds.
  sounds.animSounds = sounds.footsteps = 0;
  sounds.state = 0;
  player->mState.mMovementAnimations = false;
  ASSERT_TRUE(player->mAnimation->SetNextAnimState(AnimationStateGraph::ANIM_WALK, false, -1));
  for (int i = 0; i < 120; ++i) Frame(16);  // almost two walk cycles of a second
  EXPECT_EQ(player->mWalkSurface, 3);
  EXPECT_GE(sounds.footsteps, 3);
  EXPECT_EQ(sounds.lastSound, 2);

  // Each kid got its sound object at its spawn and gives it back when removed.
  EXPECT_EQ(sounds.made, 2);
  EXPECT_EQ(player->mSoundObject, &sounds.objects[0]);
  manager_->DespawnCharacter(npc, true);
  EXPECT_EQ(sounds.freed, 1);
  manager_->UnInitializeBE();
  EXPECT_EQ(sounds.freed, 2);
  SetCharacterSoundOutput(nullptr);
}

struct RecordingRegions : CharacterSpawnListener {
  void OnCharacterRemoved(SpawnRegion* region, unsigned int index) override {
    regions.push_back(region);
    indices.push_back(index);
  }
  std::vector<SpawnRegion*> regions;
  std::vector<unsigned int> indices;
};

TEST_F(CharacterDiscTest, RemovingAKidTellsItsSpawnRegion) {
  RecordingRegions listener;
  manager_->SetSpawnListener(&listener);
  int places[2];
  auto* region = reinterpret_cast<SpawnRegion*>(&places[0]);
  const hmVector3 at(0, 0, 0);
  Character* a = manager_->SpawnCharacter(bkIDatabase::GetKey("kid_red"), &at, region, 7, false, -1, -1);
  Character* b = manager_->SpawnCharacter(bkIDatabase::GetKey("kid_green"), &at, region, 9, false, -1, -1);
  Character* loose = Spawn("kid_green", 1.0f, 1.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(loose, nullptr);
  manager_->DespawnCharacter(a, true);
  ASSERT_EQ(listener.indices.size(), 1u) << "at once";
  EXPECT_EQ(listener.regions[0], region);
  EXPECT_EQ(listener.indices[0], 7u);
  manager_->DespawnCharacter(b, false);
  Frame(16);
  Frame(16);
  EXPECT_EQ(listener.indices.size(), 1u) << "a deferred despawn is told when it is freed";
  Frame(16);
  ASSERT_EQ(listener.indices.size(), 2u);
  EXPECT_EQ(listener.indices[1], 9u);
  manager_->DespawnCharacter(loose, true);
  EXPECT_EQ(listener.indices.size(), 2u) << "a kid from no region tells nobody";
  manager_->SetSpawnListener(nullptr);
}

TEST_F(CharacterDiscTest, ThePromptGoesThroughTheHud) {
  Character* red = Spawn("kid_red", 0.0f, 0.0f);
  Character* player = Spawn("kid_player", 0.0f, 1.5f, true);  // 2.25 m^2 in front
  ASSERT_NE(red, nullptr);
  ASSERT_NE(player, nullptr);
  worldtest::RecordingWorldHud hud;
  hud.Install();
  const int calls = hud.Recorded().mPressACalls;
  Frame(16);
  Frame(16);
  EXPECT_TRUE(red->mPromptShown);
  EXPECT_EQ(hud.Recorded().mPressAVisible, 1);
  EXPECT_EQ(hud.Recorded().mPressACalls, calls + 1) << "shown once, not every frame";
  player->mState.SetPosition(hmVector3(0.0f, 0.0f, 4.0f));
  Frame(16);
  Frame(16);
  EXPECT_FALSE(red->mPromptShown);
  EXPECT_EQ(hud.Recorded().mPressAVisible, 0);
  EXPECT_EQ(hud.Recorded().mPressACalls, calls + 2);
}

#endif

}  // namespace
}  // namespace chartest
