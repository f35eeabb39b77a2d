// Points of interest and groups from the database: desirability and priority,
// the manager's assignment (ties, displacement, groups that must be complete),
// chains walked back and forth, tag points and the checked limits.
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/ai_fixture.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/ai/worldaientities.h"

namespace {

// Checks how points of interest are loaded from a text database, rated for a kid and handed out.
// In the text a collection written "child : parent" takes over its parent's values and states just
// what differs. The fixture returns this text through Database() and loads area 0, after which
// tests look points up by name. Some tests ask a kid's interpreter directly for ratings or chain
// steps; others let the manager think once and look at who got what. Several change fields of the
// loaded points in place, to switch rivals off or set a limit.
constexpr const char* kDatabase = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
int32 gender = 0
collection bestiary other_kid : kid
class points_of_interest
collection points_of_interest base
bool active = true
int32 area = 0
uint8 interest_chance = 100
float interest_proximity = -1
int32 filter_gender = -1
uint8 chain_continue_chance = 100
int32 duration_min = 2000
int32 duration_max = -1
int32 boredom_min = -1
int32 boredom_max = 500
collection points_of_interest plain : base
hmVector4 position = (0 0 5 -1)
collection points_of_interest critical : plain
bool critical = true
collection points_of_interest far : base
hmVector4 position = (0 0 30 -1)
collection points_of_interest grouped_a : base
hmVector4 position = (0 0 5 -1)
collection points_of_interest grouped_b : base
hmVector4 position = (2 0 5 -1)
Attrib::RefSpec filter_character = bestiary/other_kid
collection points_of_interest waiting_a : base
hmVector4 position = (9 0 9 -1)
collection points_of_interest waiting_b : base
hmVector4 position = (9 0 9 -1)
collection points_of_interest chain_1 : base
hmVector4 position = (20 0 0 -1)
int32 chain_type = 1
collection points_of_interest chain_2 : chain_1
hmVector4 position = (20 0 3 -1)
Attrib::RefSpec chain_previous = points_of_interest/chain_1
collection points_of_interest chain_3 : chain_1
hmVector4 position = (20 0 6 -1)
Attrib::RefSpec chain_previous = points_of_interest/chain_2
collection points_of_interest ring : base
hmVector4 position = (-10 0 0 1.5707964)
int32 position_type = 1
uint8 position_num_tag_points = 9
hmVector4 position_tag_point1 = (0 0 1 0)
hmVector4 position_tag_point2 = (1 0 0 -1)
hmVector4 position_tag_point8 = (0 0 -1 0)
collection points_of_interest filler : base
hmVector4 position = (30 0 30 -1)
collection points_of_interest elsewhere : base
int32 area = 1
collection points_of_interest odd_type : base
int32 type = 2
class points_of_interest_groups
collection points_of_interest_groups pair
int32 area = 0
Attrib::RefSpec[] pois = points_of_interest/grouped_a points_of_interest/grouped_b
bool[] required = true true
uint8 min_characters = 2
collection points_of_interest_groups queue
int32 area = 0
Attrib::RefSpec[] pois = points_of_interest/waiting_a points_of_interest/waiting_b points_of_interest/filler points_of_interest/filler points_of_interest/filler points_of_interest/filler points_of_interest/filler points_of_interest/filler points_of_interest/filler
bool[] required = true
uint8 min_characters = 1
bool allow_wait = true
)";

// The base set-up has to come before LoadArea, which makes its points out of the database text.
// Brain() gives the kid a play brain and returns its interpreter, so a test can rate or assign
// points without running the manager.
class PoITest : public aitest::AIWorldTest {
 protected:
  std::string Database() const override { return kDatabase; }
  void SetUp() override {
    AIWorldTest::SetUp();
    ZizizurEvor::Get()->LoadArea(Enums::AREA_SCHOOL);
  }
  PoIInterpreter* Brain(Character* c) { return GiveBrain<MetaWorldPlayAIEntity>(c)->GetPoIInterpreter(); }
};

TEST_F(PoITest, LoadsTheAreasPointsOfKnownTypesWithChainsAndGroups) {
  PoIManager* m = Manager();
  // 12 points of area 0 of types 0 and 1; the type-2 and area-1 ones are not made.
  EXPECT_EQ(m->GetNumPoIs(), 12);
  EXPECT_EQ(Point("elsewhere"), nullptr);
  EXPECT_EQ(Point("odd_type"), nullptr);
  // The twelve points less the two later chain links leave ten, so a chain is offered through its
  // first point.
  EXPECT_EQ(m->GetNumCandidates(), 10) << "chain_2 and chain_3 start no chain";
  EXPECT_EQ(m->GetNumCritical(), 1);
  EXPECT_EQ(m->GetNumGroups(), 2);
  const PoI* c1 = Point("chain_1");
  const PoI* c2 = Point("chain_2");
  const PoI* c3 = Point("chain_3");
  EXPECT_TRUE(c1->mChained);
  // The database names just chain_previous, so the forward link is worked out on loading from the
  // point that names this one.
  EXPECT_EQ(c1->mNext, c2->mId);
  EXPECT_EQ(c2->mPrevious, c1->mId);
  EXPECT_EQ(c3->mPrevious, c2->mId);
  // An id of 0 stands for no point, which is why GetPoI(0) below has to be null.
  EXPECT_EQ(c3->mNext, 0);
  EXPECT_EQ(c1->mId & 0xFFF00000, 0x50000000);
  // GetPoI takes the low 20 bits; an index past the loaded points is none.
  EXPECT_EQ(m->GetPoI(c2->mId), c2);
  EXPECT_EQ(m->GetPoI(0), nullptr);
  EXPECT_EQ(m->GetPoI(0x50000000 + 119), nullptr);
  // All 20 index bits are set here, the largest index an id can carry, so the bounds check must
  // hold for it too.
  EXPECT_EQ(m->GetPoI(0x500FFFFF), nullptr);
  // A group of nine listed points keeps eight.
  const PoIGroup* queue = Point("waiting_a")->mGroup;
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->mNumMembers, 8);
  EXPECT_TRUE(queue->mRequired[0]);
  EXPECT_FALSE(queue->mRequired[1]) << "entries past the required list are optional";
}

TEST_F(PoITest, DesirabilityAndPriority) {
  Character* kid = SpawnKid("kid", 0, 0);
  PoIInterpreter* in = Brain(kid);
  // 5 m away, never used: 35 for distance and 65 for freshness.
  EXPECT_EQ(in->GetDesirability(Point("critical")), 255) << "200 + 35 + 65 held at 255";
  // 1 + 35 + 65 = 101.
  EXPECT_EQ(in->GetDesirability(Point("plain")), 101);
  // The same distance and freshness as "plain", with 25 more for a point that belongs to a group.
  EXPECT_EQ(in->GetDesirability(Point("grouped_a")), 126);
  // 30 m: 35 x (1 - 20 / 40) = 17.5, truncated.
  EXPECT_EQ(in->GetDesirability(Point("far")), 1 + 17 + 65);
  EXPECT_EQ(in->GetPriority(Point("critical")), 99);
  // The values below start from this 50: being required adds 5 (55), and a group that allows
  // waiting takes off 25 (25, or 30 when required).
  EXPECT_EQ(in->GetPriority(Point("plain")), 50);
  EXPECT_EQ(in->GetPriority(Point("grouped_a")), 55) << "required, no waiting";
  EXPECT_EQ(in->GetPriority(Point("waiting_a")), 30) << "required, waiting allowed";
  EXPECT_EQ(in->GetPriority(Point("waiting_b")), 25);
  // Used just now: no freshness.
  in->SetUsingPoI(Point("plain"));
  // 1 + 35 = 36: the distance part stays and the 65 is gone.
  EXPECT_EQ(in->GetDesirability(Point("plain")), 36);
}

TEST_F(PoITest, RandomValuesOfNegativeBoundsAndTagPointsTurningWithTheHeading) {
  PoI* p = Point("plain");
  // The bounds are 2000 and -1, so a negative upper bound alone is enough.
  EXPECT_EQ(p->GetRandomDuration(), -1) << "a negative bound gives endless use";
  // Here the lower bound is the negative one, -1 against 500, and the result is 0 and not -1.
  EXPECT_EQ(p->GetRandomBoredom(), 0);
  PoI* ring = Point("ring");
  EXPECT_EQ(ring->mNumTagPoints, 8) << "a count above eight keeps eight";
  // Heading pi/2 turns the offset (0, 0, 1) onto +x.
  const hmTagPoint t = ring->GetTagPointPosition(0);
  EXPECT_NEAR(t.GetPos().x, -9.0f, 1e-5f);
  EXPECT_NEAR(t.GetPos().z, 0.0f, 1e-5f);
  EXPECT_TRUE(t.HasHeading());
  // The tag point's own heading of 0 is added to the ring's pi/2. A fourth value of -1, as in the
  // second tag point, means it has no heading.
  EXPECT_NEAR(t.GetHeading().GetValue(), 1.5707964f, 1e-5f);
  EXPECT_FALSE(ring->GetTagPointOffset(1).HasHeading());
  // With even draws, the chance that 200 picks miss one of the eight is far below one in a
  // billion.
  std::vector<int> seen(8, 0);
  for (int i = 0; i < 200; ++i) {
    const int k = ring->PickTagPoint();
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 8);
    ++seen[k];
  }
  for (int k = 0; k < 8; ++k) EXPECT_GT(seen[k], 0) << k;
  ring->mChosenTagPoint = 7;
  // Index 7 is position_tag_point8, offset (0, 0, -1). The ring's heading turns that onto -x, so
  // -10 - 1 = -11.
  EXPECT_NEAR(ring->GetUsePosition().GetPos().x, -11.0f, 1e-5f);
}

TEST_F(PoITest, TiesGoToTheLowerSlotAndADisplacedPointIsOfferedAgain) {
  // Rows are points and columns are character slots. owner maps a point to its slot, assignment
  // maps a slot to its point, and -1 means none in both.
  PoIManager::Table table = {};
  int owner[PoIManager::kMaxPoIs], assignment[PoIManager::kSlots];
  std::fill(std::begin(owner), std::end(owner), -1);
  std::fill(std::begin(assignment), std::end(assignment), -1);
  table[0][3] = 90;
  table[0][1] = 90;
  Manager()->AssignBestCharacterToPoI(table, 0, owner, assignment);
  EXPECT_EQ(owner[0], 1);
  EXPECT_EQ(assignment[3], -1);

  // A (slot 5) holds point 1 at 60; point 2 rates 80 for A and 70 for B (slot 6).
  PoIManager::Table t2 = {};
  std::fill(std::begin(owner), std::end(owner), -1);
  std::fill(std::begin(assignment), std::end(assignment), -1);
  t2[1][5] = 60;
  t2[1][6] = 40;
  t2[2][5] = 80;
  t2[2][6] = 70;
  // Point 1 goes first so that there is something to displace. A takes it at 60, then leaves it
  // for point 2 at 80. Point 1 is offered again and goes to B at 40, although B rated point 2
  // higher, because A's 80 beats B's 70.
  Manager()->AssignBestCharacterToPoI(t2, 1, owner, assignment);
  Manager()->AssignBestCharacterToPoI(t2, 2, owner, assignment);
  EXPECT_EQ(assignment[5], 2);
  EXPECT_EQ(owner[2], 5);
  EXPECT_EQ(owner[1], 6) << "point 1 went to the best remaining kid";
  EXPECT_EQ(assignment[6], 1);
}

TEST_F(PoITest, AGroupWithTwoRequiredMembersIsAssignedOnlyWhenBothAre) {
  // Only "other_kid" passes grouped_b's filter. With just "kid" present the
  // pair cannot be completed: kid gets its next best point instead.
  for (const char* n : {"critical", "far", "waiting_a", "waiting_b", "chain_1", "ring", "filler"})
    Point(n)->mActive = false;
  // The kid stands 1 m from both "plain" and "grouped_a", which share one position, so distance
  // cannot decide between them.
  Character* kid = SpawnKid("kid", 1, 5);
  PoIInterpreter* a = Brain(kid);
  Manager()->Think(16, AI_DEPTH_EVALUATE);
  EXPECT_NE(a->GetRootPoI(), Point("grouped_a"));
  EXPECT_FALSE(Point("grouped_a")->IsBeingUsed());
  EXPECT_FALSE(Point("grouped_b")->IsBeingUsed());
  EXPECT_EQ(a->GetRootPoI(), Point("plain")) << "offered its next best point";

  // Both members get owners in one frame once the other kid is there.
  a->CleanupRootPoI();
  // With "plain" off and the first kid released from it, the pair is what remains to be handed
  // out.
  Point("plain")->mActive = false;
  Character* other = SpawnKid("other_kid", 3, 5);
  PoIInterpreter* b = Brain(other);
  Manager()->Think(16, AI_DEPTH_EVALUATE);
  EXPECT_EQ(a->GetRootPoI(), Point("grouped_a"));
  EXPECT_EQ(b->GetRootPoI(), Point("grouped_b"));
  EXPECT_TRUE(Point("grouped_a")->mGroup->IsSatisfied());
}

TEST_F(PoITest, AChainOfTypeOneIsWalkedBackAndForth) {
  Character* kid = SpawnKid("kid", 20, -1);
  PoIInterpreter* in = Brain(kid);
  in->AssignPoI(Point("chain_1"));
  std::vector<const PoI*> walk = {in->GetCurrentPoI()};
  // SetPoIFinished returns the point to go to next, so five calls pass both ends: the walk turns
  // back at chain_3 and forwards again at chain_1.
  for (int i = 0; i < 5; ++i) walk.push_back(in->SetPoIFinished(in->GetCurrentPoI()));
  const std::vector<const PoI*> expected = {Point("chain_1"), Point("chain_2"), Point("chain_3"),
                                            Point("chain_2"), Point("chain_1"), Point("chain_2")};
  EXPECT_EQ(walk, expected);
  EXPECT_EQ(in->GetRootPoI(), Point("chain_1")) << "the root stays where the chain was entered";
  // A recharging next point ends the chain and frees the root.
  Point("chain_3")->mRechargeLeft = 1000;
  // The walk stopped on chain_2 heading forwards after the turn at chain_1, so the point due next
  // is chain_3.
  EXPECT_EQ(in->SetPoIFinished(in->GetCurrentPoI()), nullptr);
  EXPECT_FALSE(Point("chain_1")->IsBeingUsed());
}

TEST_F(PoITest, UnloadingTheAreaTakesThePointsFromKidsThatHoldThem) {
  Character* kid = SpawnKid("kid", 0, 0);
  auto* brain = GiveBrain<MetaWorldPlayAIEntity>(kid);
  brain->GetPoIInterpreter()->AssignPoI(Point("plain"));
  // One think turns the assigned point into a compulsion, so the unload below happens while a
  // drive towards it is running.
  brain->Think(16, AI_DEPTH_EVALUATE);
  ASSERT_NE(brain->GetCompulsion(), nullptr);
  ZizizurEvor::Get()->UnloadArea();
  EXPECT_EQ(brain->GetPoIInterpreter()->GetCurrentPoI(), nullptr);
  EXPECT_EQ(brain->GetPoIInterpreter()->GetRootPoI(), nullptr);
  // The drive to the vanished point expires without touching it.
  for (int i = 0; i < 3; ++i) Frame(16);
  // The compulsion may be null by now, and an empty name stands in because a null pointer would
  // not compare as a string.
  EXPECT_STRNE(brain->GetCompulsion() != nullptr ? brain->GetCompulsion()->GetName() : "", "ActionPoICompulsion");
}

TEST_F(PoITest, InterestChanceAndProximity) {
  Character* kid = SpawnKid("kid", 0, 0);
  PoIInterpreter* in = Brain(kid);
  // The inherited proximity of -1 sets no limit, so even 30 m passes.
  EXPECT_TRUE(Point("far")->CheckInterestProximity(Control(kid)->GetAIEntity()));
  Point("far")->mInterestProximity = 3.0f;
  EXPECT_FALSE(Point("far")->CheckInterestProximity(Control(kid)->GetAIEntity()));
  // Failing the proximity check gives 0 outright, below the 1 that the other ratings start from.
  EXPECT_EQ(in->CalculateDesirability(Point("far")), 0);
  Point("plain")->mInterestProximity = 5.0f;
  // The kid is exactly 5 m away, so the limit itself still counts as near enough.
  EXPECT_TRUE(Point("plain")->CheckInterestProximity(Control(kid)->GetAIEntity()));
}

}  // namespace
