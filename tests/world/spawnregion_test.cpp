// Spawn regions: set-up per area, kids on one vertex, at their default
// points or at random inside points clear of other kids, their brains, and
// the limits of 16 regions, 32 vertices and 20 kids a region.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/world/ai_fixture.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/ai/compulsions.h"
#include "world/ai/worldaientities.h"
#include "world/areamanager.h"
#include "world/placeables.h"
#include "world/spawnmanager.h"

namespace {

// Builds the database for the spawn region tests and checks where kids are placed, which brains
// they get and how they are counted out. The regions are spread over areas 0 to 7, so a test picks
// its case by the area it sets up, while the base region's area of -1 keeps it out of them. Part
// of the text is fixed and the rest, the outline and regions that exceed the limits, is generated.
// The fixture's SpawnManager works on the base fixture's characters, and tests follow kids from a
// region's mSpawned list to the character and on to its brain.
std::string SpawnDatabase() {
  std::string s = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.25
float start_direction = 1.25
collection bestiary king : kid
bool has_stickerking_idle = true
collection bestiary statue : kid
bool ai_static = true
string ai_static_anim = "ANIM_AI_SITBENCH"
collection bestiary sitter : statue
string ai_static_anim_linked_placeable = "swing"
collection bestiary lost : statue
string ai_static_anim_linked_placeable = "nowhere"
class placeables
collection placeables base
collection placeables swing : base
string id = "swing"
string asset_name = "swing"
hmVector3 position = (40 0 40)
class points_of_interest
collection points_of_interest seat_a
bool active = true
int32 area = 3
bool default_behaviour = true
hmVector4 position = (12 0 13 0)
collection points_of_interest seat_b : seat_a
hmVector4 position = (18 0 17 0)
collection points_of_interest yard_a : seat_a
int32 area = 0
hmVector4 position = (102 0 103 0)
collection points_of_interest yard_b : seat_a
int32 area = 0
hmVector4 position = (108 0 107 0)
class spawn_regions
collection spawn_regions base
int32 area = -1
collection spawn_regions one_point : base
int32 area = 2
int16 active_state = 1
hmVector3[] vertices = (5 0 5)
Attrib::RefSpec kid0_id = bestiary/kid
uint8 kid0_count = 2
Attrib::RefSpec kid3_id = bestiary/king
uint8 kid3_count = 1
Attrib::RefSpec kid5_id = bestiary/statue
uint8 kid5_count = 1
collection spawn_regions bench_spot : base
int32 area = 4
int16 active_state = 1
hmVector3[] vertices = (40 0 41)
Attrib::RefSpec kid0_id = bestiary/sitter
uint8 kid0_count = 1
Attrib::RefSpec kid1_id = bestiary/lost
uint8 kid1_count = 1
collection spawn_regions asleep : one_point
int16 active_state = 0
collection spawn_regions square : base
int32 area = 3
int16 active_state = 1
hmVector3[] vertices = (10 0 10) (20 0 10) (20 0 20) (10 0 20)
Attrib::RefSpec kid0_id = bestiary/kid
uint8 kid0_count = 3
Attrib::RefSpec[] default_pois = points_of_interest/seat_a points_of_interest/seat_b
collection spawn_regions yard : base
int32 area = 0
int16 active_state = 1
hmVector3[] vertices = (100 0 100) (110 0 100) (110 0 110) (100 0 110)
Attrib::RefSpec kid0_id = bestiary/kid
uint8 kid0_count = 3
Attrib::RefSpec[] default_pois = points_of_interest/yard_a points_of_interest/yard_b
collection spawn_regions thin : base
int32 area = 1
int16 active_state = 1
hmVector3[] vertices = (30 0 30) (30.5 0 30) (30.5 0 40) (30 0 40)
Attrib::RefSpec kid0_id = bestiary/kid
uint8 kid0_count = 1
collection spawn_regions crowd : base
int32 area = 5
int16 active_state = 1
hmVector3[] vertices = (-50 0 10) (-10 0 10) (-10 0 50) (-50 0 50)
Attrib::RefSpec kid0_id = bestiary/kid
uint8 kid0_count = 25
collection spawn_regions round : base
int32 area = 6
int16 active_state = 1
hmVector3[] vertices =)";
  // 33 corners of a circle round (60, 60).
  for (int i = 0; i < 33; ++i) {
    // The fixed text stops right after "vertices =", so the corners must be added to that same
    // line, and the line break after the loop ends the list. The first corner is (68, 60), 8 units
    // from the centre.
    const double a = 2.0 * 3.14159265358979 * i / 33;
    s += " (" + std::to_string(60 + 8 * std::cos(a)) + " 0 " + std::to_string(60 + 8 * std::sin(a)) + ")";
  }
  s += "\n";
  // Seventeen regions are one more than the limit. They name no kids, so setting up area 7 tests
  // the region count alone.
  for (int i = 0; i < 17; ++i) {
    s += "collection spawn_regions spot_" + std::to_string(i) + " : base\nint32 area = 7\nint16 active_state = 1\n";
    s += "hmVector3[] vertices = (" + std::to_string(100 + i) + " 0 100)\n";
  }
  return s;
}

// spawns_ keeps using characters_, which belongs to the base fixture. It is therefore initialized
// after the base set-up and uninitialized before the base teardown.
class SpawnRegionTest : public aitest::AIWorldTest {
 protected:
  std::string Database() const override { return SpawnDatabase(); }
  void SetUp() override {
    AIWorldTest::SetUp();
    spawns_.Initialize(&characters_);
  }
  void TearDown() override {
    spawns_.UnInitialize();
    AIWorldTest::TearDown();
  }
  SpawnManager spawns_;
};

TEST_F(SpawnRegionTest, AOneVertexRegionPutsEveryKidOnItWithItsBrain) {
  spawns_.SetupArea(static_cast<Enums::AreaType>(2));
  ASSERT_EQ(spawns_.GetNumRegions(), 2) << "the sleeping region is set up too";
  // The order in which the two regions of area 2 are set up is not taken for granted; the active
  // state tells them apart.
  const bool awakeFirst = spawns_.GetRegion(0)->mActiveState != 0;
  SpawnRegion* r = spawns_.GetRegion(awakeFirst ? 0 : 1);
  // The database fills kid slots 0, 3 and 5. The kinds are packed without the gaps, giving three
  // kinds and 2 + 1 + 1 = 4 kids.
  EXPECT_EQ(r->mNumKinds, 3);
  EXPECT_EQ(r->mNumSpawned, 4);
  EXPECT_EQ(spawns_.GetRegion(awakeFirst ? 1 : 0)->mNumSpawned, 0) << "active state 0 spawns nobody";
  EXPECT_EQ(characters_.GetNumCharacters(), 4);
  for (int i = 0; i < 4; ++i) {
    Character* c = characters_.GetCharacterByID(r->mSpawned[i]);
    ASSERT_NE(c, nullptr);
    // All four stand on the same vertex, so a one-vertex region does not keep its kids apart by
    // personal space.
    EXPECT_EQ(c->GetPosition().x, 5.0f);
    EXPECT_EQ(c->GetPosition().z, 5.0f);
    EXPECT_NEAR(c->mState.mFacingAngle.GetValue(), 1.25f, 1e-6f);
    EXPECT_EQ(c->mSpawnRegion, r);
  }
  // Kids are spawned kind by kind, so indices 0 and 1 are plain kids, 2 is the king and 3 the
  // statue.
  AIEntity* plain = Control(characters_.GetCharacterByID(r->mSpawned[0]))->GetAIEntity();
  auto* king = dynamic_cast<MetaWorldStaticAIEntity*>(Control(characters_.GetCharacterByID(r->mSpawned[2]))->GetAIEntity());
  auto* statue = dynamic_cast<MetaWorldStaticAIEntity*>(Control(characters_.GetCharacterByID(r->mSpawned[3]))->GetAIEntity());
  EXPECT_NE(dynamic_cast<MetaWorldPlayAIEntity*>(plain), nullptr);
  // The king's traits set has_stickerking_idle and not ai_static, yet he gets the static brain as
  // well. A failed dynamic_cast would give null here.
  ASSERT_NE(king, nullptr);
  EXPECT_EQ(king->GetAnimID(), 239);
  ASSERT_NE(statue, nullptr);
  EXPECT_EQ(statue->GetAnimID(), AnimationStateGraph::ANIM_AI_SITBENCH);
  EXPECT_EQ(ZizizurEvor::Get()->GetNumEntities(), 4);
  spawns_.DestroyCurrentSpawnRegions();
  EXPECT_EQ(characters_.GetNumCharacters(), 0);
  EXPECT_EQ(ZizizurEvor::Get()->GetNumEntities(), 0) << "the brains go with their kids";
}

TEST_F(SpawnRegionTest, TheFirstKidsStartAtTheDefaultPointsTheRestInside) {
  // The points must be loaded before the kids are spawned, because a kid's brain is given its
  // default point as a loaded object.
  ZizizurEvor::Get()->LoadArea(Enums::AREA_FOUNTAIN);
  spawns_.SetupArea(Enums::AREA_FOUNTAIN);
  ASSERT_EQ(spawns_.GetNumRegions(), 1);
  SpawnRegion* r = spawns_.GetRegion(0);
  ASSERT_EQ(r->mNumSpawned, 3);
  const Character* a = characters_.GetCharacterByID(r->mSpawned[0]);
  const Character* b = characters_.GetCharacterByID(r->mSpawned[1]);
  const Character* c = characters_.GetCharacterByID(r->mSpawned[2]);
  EXPECT_EQ(a->GetPosition().x, 12.0f);
  EXPECT_EQ(a->GetPosition().z, 13.0f);
  EXPECT_EQ(b->GetPosition().x, 18.0f);
  EXPECT_EQ(b->GetPosition().z, 17.0f);
  EXPECT_GT(c->GetPosition().x, 10.0f);
  EXPECT_LT(c->GetPosition().x, 20.0f);
  // The corner is at 10 and offsets are whole units, so the third kid's x is one of 11 to 19, the
  // edges being ruled out above.
  EXPECT_EQ(c->GetPosition().x, std::floor(c->GetPosition().x)) << "whole units from the corner";
  EXPECT_EQ(r->GetDefaultPoIKey(a->GetID()), Key("seat_a"));
  EXPECT_EQ(r->GetDefaultPoIKey(b->GetID()), Key("seat_b"));
  // A key of 0 means the kid has no default point: the region lists two points for three kids.
  EXPECT_EQ(r->GetDefaultPoIKey(c->GetID()), 0u);
  auto* brain = Control(const_cast<Character*>(b))->GetAIEntity();
  EXPECT_EQ(brain->GetPoIInterpreter()->GetDefaultPoI(), Point("seat_b"));
}

TEST_F(SpawnRegionTest, RandomPointsKeepClearOfOtherKidsAndInsideTheOutline) {
  SpawnRegion r;
  const hmVector3 square[4] = {hmVector3(10, 0, 20), hmVector3(12, 0, 20), hmVector3(12, 0, 22),
                               hmVector3(10, 0, 22)};
  r.SetOutline(square, 4, 0);
  // This region was not set up by a manager, so it must be given the characters it keeps clear of.
  r.mCharacters = &characters_;
  // Offsets of 0 or 1 from the corner: only (11, 21) lies strictly inside.
  hmVector3 p;
  // One of the four possible points is valid. With even draws, 101 tries would all miss it with a
  // chance of about 0.75 to the power 101, which is next to nothing.
  ASSERT_TRUE(r.GetSpawnLocation(&p, 0.5f));
  EXPECT_EQ(p.x, 11.0f);
  EXPECT_EQ(p.z, 21.0f);
  // Another kid (personal space 0.25) just beyond 0.5 + 0.25 + 0.001 leaves it free; just within, not.
  Character* other = SpawnKid("kid", 11.7511f, 21);
  EXPECT_EQ(other->mState.mPersonalSpace, 0.25f);
  // The next checks hang on a margin of 0.0001. Floats near 11.75 lie about a millionth apart, so
  // the margin survives rounding.
  EXPECT_EQ(other->GetPosition().x, 11.7511f);
  EXPECT_TRUE(r.GetSpawnLocation(&p, 0.5f));
  other->mState.mPosition = hmVector3(11.7509f, 0, 21);
  // The limit is 0.5 + 0.25 + 0.001 = 0.751. The kid is now 0.7509 from (11, 21), where it was
  // 0.7511 before, and no other point lies inside to fall back on.
  EXPECT_FALSE(r.GetSpawnLocation(&p, 0.5f)) << "after 101 failed tries";
  // An L-shaped outline: the notch is outside.
  SpawnRegion l;
  const hmVector3 ell[6] = {hmVector3(10, 0, 10), hmVector3(20, 0, 10), hmVector3(20, 0, 15),
                            hmVector3(15, 0, 15), hmVector3(15, 0, 20), hmVector3(10, 0, 20)};
  l.SetOutline(ell, 6, 0);
  EXPECT_TRUE(l.IsInside(hmVector3(12, 0, 18)));
  EXPECT_TRUE(l.IsInside(hmVector3(18, 0, 12)));
  // (18, 17) lies within the outline's overall bounds but in the notch, where x and z are both
  // above 15, so a plain bounds test would wrongly accept it.
  EXPECT_FALSE(l.IsInside(hmVector3(18, 0, 17)));
  EXPECT_FALSE(l.IsInside(hmVector3(25, 0, 12)));
}

TEST_F(SpawnRegionTest, ARegionUnderOneUnitWideFindsNoPlaceWithoutFailing) {
  spawns_.SetupArea(Enums::AREA_STADIUM);
  ASSERT_EQ(spawns_.GetNumRegions(), 1);
  // The whole-unit offset across 0.5 units is always 0: every try lies on the
  // outline's edge, which is not inside.
  EXPECT_EQ(spawns_.GetRegion(0)->mNumSpawned, 0);
  hmVector3 p;
  // A smaller radius does not help, since the tries fail on the outline and not on the distance to
  // other kids.
  EXPECT_FALSE(spawns_.GetRegion(0)->GetSpawnLocation(&p, 0.1f));
}

TEST_F(SpawnRegionTest, LimitsOfTwentyKidsThirtyTwoVerticesAndSixteenRegions) {
  spawns_.SetupArea(static_cast<Enums::AreaType>(5));
  // The region asks for 25 kids. The extra five are dropped with a message and the first twenty
  // stay.
  EXPECT_EQ(spawns_.GetRegion(0)->mNumSpawned, 20);
  EXPECT_EQ(characters_.GetNumCharacters(), 20);
  EXPECT_NE(attribtest::Printed().find("already 20 kids"), std::string::npos);
  spawns_.DestroyCurrentSpawnRegions();

  spawns_.SetupArea(static_cast<Enums::AreaType>(6));
  EXPECT_EQ(spawns_.GetRegion(0)->mNumVertices, 32);
  // Each search is for different words, so text printed for an earlier area cannot satisfy it.
  EXPECT_NE(attribtest::Printed().find("33 vertices"), std::string::npos);
  spawns_.DestroyCurrentSpawnRegions();

  spawns_.SetupArea(static_cast<Enums::AreaType>(7));
  EXPECT_EQ(spawns_.GetNumRegions(), 16);
  EXPECT_NE(attribtest::Printed().find("more than 16 regions"), std::string::npos);
}

// The character manager tells the region when one of its kids goes, at once
// or at the next update, so the kind counts it out.
TEST_F(SpawnRegionTest, ARegionCountsOutEachKidThatDespawns) {
  spawns_.SetupArea(static_cast<Enums::AreaType>(2));
  // Area 2 also holds the sleeping region, which spawns nobody, so the awake one is picked by its
  // active state.
  SpawnRegion* r = spawns_.GetRegion(0)->mActiveState != 0 ? spawns_.GetRegion(0) : spawns_.GetRegion(1);
  ASSERT_EQ(r->mNumSpawned, 4);
  ASSERT_EQ(r->mKinds[0].mSpawned, 2);
  // Spawn order: two of kind 0, then the king (kind 1), then the statue (kind 2).
  characters_.DespawnCharacter(r->mSpawned[0], true);
  EXPECT_EQ(r->mKinds[0].mSpawned, 1) << "told at once";
  // The statue is still at index 3 after kid 0 has gone: entries of mSpawned keep their places
  // when a kid is removed. The king's lookup at index 2 further down relies on this too.
  const GUID statue = r->mSpawned[3];
  characters_.DespawnCharacter(statue, false);
  EXPECT_EQ(r->mKinds[2].mSpawned, 1) << "a deferred despawn waits for the removal";
  // The kid leaves the scene first and is removed some frames later.
  for (int frame = 0; frame < 10 && characters_.GetCharacterByID(statue) != nullptr; ++frame) {
    // As long as the statue can still be found by its id, its kind must count it. The loop gives
    // up after ten frames, so a removal that never comes fails the assertion below instead of
    // hanging the test.
    EXPECT_EQ(r->mKinds[2].mSpawned, 1);
    characters_.Update(16);
  }
  ASSERT_EQ(characters_.GetCharacterByID(statue), nullptr);
  EXPECT_EQ(r->mKinds[2].mSpawned, 0) << "told at the removal";
  EXPECT_EQ(r->mKinds[1].mSpawned, 1);
  EXPECT_EQ(r->mKinds[0].mSpawned, 1);
  EXPECT_EQ(characters_.GetNumCharacters(), 2);
  // Despawned again at once while waiting: counted out once, removed now.
  const GUID king = r->mSpawned[2];
  characters_.DespawnCharacter(king, false);
  characters_.DespawnCharacter(king, true);
  EXPECT_EQ(characters_.GetCharacterByID(king), nullptr);
  // The count is 0 and not -1, which shows that the second despawn did not count the king out
  // again.
  EXPECT_EQ(r->mKinds[1].mSpawned, 0);
  EXPECT_EQ(characters_.GetNumCharacters(), 1) << "four kids, three gone";
  // A kid the manager spawned without a region tells nobody.
  Character* loose = SpawnKid("kid", 70.0f, 70.0f);
  ASSERT_NE(loose, nullptr);
  characters_.DespawnCharacter(loose, true);
  // The loose kid has the same traits as kind 0, but the count goes by the region a kid was
  // spawned for and not by its traits.
  EXPECT_EQ(r->mKinds[0].mSpawned, 1);
  // Tearing the regions down despawns the rest, each counted out.
  spawns_.DestroyCurrentSpawnRegions();
  // The region is read after its teardown, so the manager has to keep the region's storage when it
  // destroys the regions.
  EXPECT_EQ(r->mKinds[0].mSpawned, 0);
  EXPECT_EQ(characters_.GetNumCharacters(), 0);
}

TEST_F(SpawnRegionTest, AfterUnInitializeRemovalsReachNoRegion) {
  spawns_.SetupArea(static_cast<Enums::AreaType>(2));
  SpawnRegion* r = spawns_.GetRegion(0)->mActiveState != 0 ? spawns_.GetRegion(0) : spawns_.GetRegion(1);
  spawns_.UnInitialize();
  EXPECT_EQ(r->mKinds[0].mSpawned, 0);
  // The count is set by hand to a value that a report would change: if the region were still told,
  // 2 would become 1.
  r->mKinds[0].mSpawned = 2;
  const hmVector3 at(5.0f, 0.0f, 5.0f);
  Character* c = characters_.SpawnCharacter(Key("kid"), &at, r, 0, false, 0, -1);
  ASSERT_NE(c, nullptr);
  characters_.DespawnCharacter(c, true);
  EXPECT_EQ(r->mKinds[0].mSpawned, 2) << "the manager is no longer told";
  // The fixture's TearDown uninitializes the manager again, so it is handed back in the state
  // SetUp left it in.
  spawns_.Initialize(&characters_);
}

// A static kid keeps in step with the placeable its traits name, looked up in
// the current world; a name that is not there links nothing.
TEST_F(SpawnRegionTest, AStaticKidIsLinkedToItsPlaceable) {
  AreaManager area;
  area.GetPlaceableManager().Initialize();
  // The placeable is looked up by name through the current world, so the area must be in place
  // before SetupArea creates the brains.
  walkable_.mAreaManager = &area;
  Placeable* swing = area.GetPlaceableManager().GetPlaceable("swing");
  ASSERT_NE(swing, nullptr);

  spawns_.SetupArea(static_cast<Enums::AreaType>(4));
  SpawnRegion* r = spawns_.GetRegion(0);
  ASSERT_EQ(r->mNumSpawned, 2);
  auto* sitter = dynamic_cast<MetaWorldStaticAIEntity*>(Control(characters_.GetCharacterByID(r->mSpawned[0]))->GetAIEntity());
  auto* lost = dynamic_cast<MetaWorldStaticAIEntity*>(Control(characters_.GetCharacterByID(r->mSpawned[1]))->GetAIEntity());
  ASSERT_NE(sitter, nullptr);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(sitter->GetLinkedPlaceable(), swing);
  EXPECT_EQ(sitter->GetAnimID(), AnimationStateGraph::ANIM_AI_SITBENCH);
  // The name "nowhere" matches no placeable. The kid still gets its static brain, just without a
  // link.
  EXPECT_EQ(lost->GetLinkedPlaceable(), nullptr);

  // The swing has no animation on this disc: the sit starts from its beginning.
  sitter->Think(16, static_cast<AIThinkDepth>(2));
  const Edict* order = sitter->GetEdict();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->mKind, Edict::kAnimation);
  EXPECT_EQ(order->mAnimation.mState, AnimationStateGraph::ANIM_AI_SITBENCH);
  // A negative start time is how the order says that there is no swing animation to keep in step
  // with.
  EXPECT_LT(order->mAnimation.mStartTime, 0.0f);

  // The kids go before the placeables because the sitter's brain points at the swing. The world's
  // pointer is cleared last, before the local area goes out of scope.
  spawns_.DestroyCurrentSpawnRegions();
  area.GetPlaceableManager().UnInitialize();
  walkable_.mAreaManager = nullptr;
}

// Entering the walkable world loads the area's points of interest, then
// spawns its kids with their brains; a minigame takes the kids away and gives
// them back; leaving takes kids and points away.
TEST_F(SpawnRegionTest, TheWalkableWorldSetsUpAndTearsDownItsArea) {
  // The walkable world initializes the spawn manager itself, so the fixture's own set-up is undone
  // first.
  spawns_.UnInitialize();
  walkable_.mSpawnManager = &spawns_;
  walkable_.InitializeCharacters();  // the school yard, without a profile
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_SCHOOL);
  EXPECT_TRUE(spawns_.IsInitialized());
  ASSERT_EQ(spawns_.GetNumRegions(), 1);
  // The yard is the one region of area 0 and asks for three kids, and the entity count below shows
  // that each has a brain.
  EXPECT_EQ(characters_.GetNumCharacters(), 3);
  EXPECT_EQ(ZizizurEvor::Get()->GetNumEntities(), 3);
  const Character* first = characters_.GetCharacterByID(spawns_.GetRegion(0)->mSpawned[0]);
  ASSERT_NE(first, nullptr);
  // This is yard_a, the first of the region's default points.
  EXPECT_EQ(first->GetPosition().x, 102.0f) << "the points were there before the kids";
  EXPECT_EQ(first->GetPosition().z, 103.0f);

  walkable_.UnSpawnCurrentArea();
  EXPECT_EQ(characters_.GetNumCharacters(), 0);
  walkable_.SpawnCurrentArea();
  // The same three kids' worth is spawned again from the region's data, not four or six: the
  // earlier ones were fully removed.
  EXPECT_EQ(characters_.GetNumCharacters(), 3);
  // A few frames of the AI system and the kids, as in the game's frame.
  for (int i = 0; i < 5; ++i) Frame(16);

  walkable_.UnInitializeCharacters();
  EXPECT_FALSE(spawns_.IsInitialized());
  EXPECT_EQ(characters_.GetNumCharacters(), 0);
  EXPECT_EQ(ZizizurEvor::Get()->GetNumEntities(), 0);
  EXPECT_EQ(Point("yard_a"), nullptr) << "the area's points of interest are unloaded";
  // The world must let go of the manager here, since the fixture takes it back and tears it down
  // itself.
  walkable_.mSpawnManager = nullptr;
  spawns_.Initialize(&characters_);
}

}  // namespace
