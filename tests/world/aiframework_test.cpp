// The AI framework and the AI control: the shared random range, the order in
// which drives are offered and activated, the published edict, head tracking,
// carrying out movement, animation and conversation edicts, and the AI switch.
#include <gtest/gtest.h>

#include <set>

#include "tests/world/ai_fixture.h"
#include "world/ai/compulsions.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/ai/worldaientities.h"
#include "world/charactermovement.h"

namespace {

// The four speeds all differ, so a test can tell the gait from the speed alone. The watcher
// inherits everything from the kid and adds head tracking at 100 percent, which takes chance out
// of whether it looks at anybody.
constexpr const char* kDatabase = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
float speed_walk = 2
float speed_run = 4
float speed_skip = 3
float speed_sneak = 1
uint8 ai_wander_walk_percentage = 100
collection bestiary watcher : kid
int32 ai_head_tracking = 1
uint8 ai_head_tracking_percentage = 100
class points_of_interest
collection points_of_interest spot
bool active = true
int32 area = 0
int32 filter_gender = -1
float interest_proximity = -1
hmVector4 position = (0 0 3 -1)
)";

// The counts live in the brain and not in the drive, so they can still be read after the drive has
// been destroyed.
struct Counts {
  int activated = 0, deactivated = 0, destroyed = 0;
};

// A drive that never expires and always orders a run to a point 10 m along z. It therefore ends
// only when another drive replaces it or the brain drops it, and each of those steps shows in the
// counts.
class TestCompulsion : public Compulsion {
 public:
  TestCompulsion(AIEntity* owner, unsigned char priority, Counts* counts, bool interruptible = true)
      : Compulsion(owner, priority), mCounts(counts), mInterruptible(interruptible) {}
  ~TestCompulsion() override { ++mCounts->destroyed; }
  const char* GetName() const override { return "TestCompulsion"; }
  bool IsInterruptible() const override { return mInterruptible; }
  bool HasExpired(AIThinkLoD) override { return false; }
  bool Think(int) override {
    const hmVector3 to(0.0f, 0.0f, 10.0f);
    const hmTagPoint t(&to, nullptr);
    mEdict.SetMovementInfo(&t, 0.5f, Enums::AI_WANDER_RUN, false);
    return true;
  }
  // The base version must still run; the count is only added in front of it.
  void Activate() override {
    ++mCounts->activated;
    Compulsion::Activate();
  }
  void Deactivate() override {
    ++mCounts->deactivated;
    Compulsion::Deactivate();
  }

 private:
  Counts* mCounts;
  bool mInterruptible;
};
// Built during static initialisation, so the size of this drive is known before a fixture's SetUp
// calls ZizizurEvor::Create. The tracker for OfferingEntity below does the same for the brain.
const ZizizurEvor::CompulsionSizeTracker kTestSize(sizeof(TestCompulsion));

// A brain that offers one drive of a set priority whenever it beats the current one.
class OfferingEntity : public MetaWorldPlayAIEntity {
 public:
  using MetaWorldPlayAIEntity::MetaWorldPlayAIEntity;
  // A tie loses: with an offer of 55 a current priority of 50 gives a new drive and 55 gives none.
  // That also keeps a running drive from being replaced by a copy of itself on the next
  // evaluation. The priority is noted before the test, so a refused offer can be checked too.
  Compulsion* EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) override {
    mLastOffered = priority;
    if (priority >= mOffer) return nullptr;
    return NewCompulsion<TestCompulsion>(static_cast<AIEntity*>(this), mOffer, &mCounts, mInterruptible);
  }
  unsigned char mOffer = 55;
  bool mInterruptible = true;
  // Stays at -1 until the brain has been asked for a drive, a value no unsigned priority can have.
  int mLastOffered = -1;
  Counts mCounts;
};
const ZizizurEvor::AIEntitySizeTracker kOfferingSize(sizeof(OfferingEntity));

class AIFrameworkTest : public aitest::AIWorldTest {
 protected:
  std::string Database() const override { return kDatabase; }
};

TEST(AIRand, RangeAndDegenerateBounds) {
  const struct {
    int a, b, expected;
  } degenerate[] = {{5, 5, 5}, {7, 3, 7}, {-2, -9, -2}};
  // When the upper bound is not above the lower one, the result is the first argument, not the
  // smaller of the two: 7 and 3 give 7.
  for (const auto& c : degenerate) EXPECT_EQ(AIRand(c.a, c.b), c.expected) << c.a << " " << c.b;
  std::set<int> seen;
  // Both ends belong to the range, so -1 to 2 has four values. In 300 draws the chance of missing
  // one is far too small to matter.
  for (int i = 0; i < 300; ++i) {
    const int r = AIRand(-1, 2);
    ASSERT_GE(r, -1);
    ASSERT_LE(r, 2);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(AIFrameworkTest, TheSubclassOverridesTheInterpretersOfferAndOnlyItsDriveIsActivated) {
  ZizizurEvor::Get()->LoadArea(Enums::AREA_SCHOOL);
  Character* kid = SpawnKid("kid", 0, 0);
  auto* e = GiveBrain<OfferingEntity>(kid);
  ASSERT_NE(e, nullptr);
  // The point is assigned by hand so that the interpreter has something to offer without a search
  // for a free point.
  e->GetPoIInterpreter()->AssignPoI(Point("spot"));
  e->Think(16, AI_DEPTH_EVALUATE);
  // The interpreter offered its point at 50; the subclass saw 50 and won with 55.
  EXPECT_EQ(e->mLastOffered, 50);
  ASSERT_NE(e->GetCompulsion(), nullptr);
  EXPECT_STREQ(e->GetCompulsion()->GetName(), "TestCompulsion");
  EXPECT_EQ(e->mCounts.activated, 1);
  EXPECT_TRUE(e->HasNewEdict());
  // The brain publishes a pointer to the drive's own edict, not a copy, so it is good only as long
  // as that drive exists.
  EXPECT_EQ(e->GetEdict(), &e->GetCompulsion()->GetEdict());
  // Replacing the point's drive finished the point for the kid.
  EXPECT_EQ(e->GetPoIInterpreter()->GetCurrentPoI(), nullptr);
  // One drive in use means that nothing from the interpreter's losing offer is left in the pool.
  EXPECT_EQ(ZizizurEvor::Get()->GetCompulsionPool().GetUsed(), 1);
}

TEST_F(AIFrameworkTest, ANonInterruptibleDriveRaisesTheBarTo100) {
  Character* kid = SpawnKid("kid", 0, 0);
  auto* e = GiveBrain<OfferingEntity>(kid);
  e->mOffer = 10;
  e->mInterruptible = false;
  e->Think(16, AI_DEPTH_EVALUATE);
  // The drive won with a priority of 10, but while it cannot be interrupted it counts as 100.
  EXPECT_EQ(e->CalculateCurrentPriority(), 100);
  e->mOffer = 99;
  // This affects only the next drive offered. The running one took its own copy of the flag when
  // it was built and stays uninterruptible.
  e->mInterruptible = true;
  e->Think(16, AI_DEPTH_EVALUATE);
  EXPECT_EQ(e->mLastOffered, 100);
  EXPECT_EQ(e->mCounts.activated, 1) << "99 does not beat 100";
  e->mOffer = 101;
  e->Think(16, AI_DEPTH_EVALUATE);
  EXPECT_EQ(e->mCounts.activated, 2);
  // The first drive is deactivated and destroyed exactly once, and only when 101 really takes its
  // place.
  EXPECT_EQ(e->mCounts.deactivated, 1);
  EXPECT_EQ(e->mCounts.destroyed, 1);
}

TEST_F(AIFrameworkTest, DroppingTheDrivePublishesNoEdictAndTheKidStops) {
  Character* kid = SpawnKid("kid", 0, 0);
  auto* e = GiveBrain<OfferingEntity>(kid);
  characters_.Update(16);
  EXPECT_GT(kid->mMovement->GetMoveSpeed(), 0.0f) << "running to the drive's target";
  EXPECT_EQ(kid->mMovement->GetMoveSpeed(), 4.0f);
  // Priorities are unsigned, so the comparison with 0 always holds and no drive is ever offered.
  e->mOffer = 0;  // offers nothing any more
  e->SetCompulsion(nullptr);
  // Losing the edict is news as well. The flag is needed because a null pointer alone would not
  // tell the control that something changed.
  EXPECT_TRUE(e->HasNewEdict());
  EXPECT_EQ(e->GetEdict(), nullptr);
  // Hands the null edict to the control directly, without another update of the kid. Processing it
  // has to clear both the speed and the waypoint, or the kid would run on towards the old target.
  Control(kid)->SetCurrentEdict(e->GetEdict());
  Control(kid)->ProcessEdict(e->GetEdict(), kid->mMovement, &kid->mState);
  EXPECT_EQ(kid->mMovement->GetMoveSpeed(), 0.0f);
  EXPECT_EQ(kid->mMovement->GetCurrentWaypoint(), -1);
}

TEST_F(AIFrameworkTest, WithTheAISwitchOffKidsThinkButDoNotMove) {
  Character* kid = SpawnKid("kid", 0, 0);
  auto* e = GiveBrain<OfferingEntity>(kid);
  gEnableAI = false;
  for (int i = 0; i < 10; ++i) Frame(16);
  // The switch is a global, so it goes back on at once; left off, it would keep the kids of later
  // tests standing.
  gEnableAI = true;
  // Ten frames give one activation because the running drive at 55 turns down the brain's own
  // further offers of 55.
  EXPECT_EQ(e->mCounts.activated, 1) << "the brain thought";
  EXPECT_EQ(kid->GetPosition().z, 0.0f);
  // The body moves in this frame; the kid's state reads it back in the next.
  Frame(16);
  Frame(16);
  EXPECT_GT(kid->GetPosition().z, 0.0f);
}

TEST_F(AIFrameworkTest, MovementEdictsByTolerance) {
  AICharacterControl control(nullptr);
  CharacterState state;
  Edict e;
  const hmVector3 to(0.0f, 0.0f, 0.0f);
  const hmTagPoint target(&to, nullptr);
  e.SetMovementInfo(&target, 1.0f, Enums::AI_WANDER_WALK, false);
  // Only the distance on the ground counts. The first case is 5 m off in height but 0.99 m away in
  // x, inside the tolerance of 1, while 1.01 m at equal height is outside.
  const struct {
    float x, y;
    bool accomplished;
  } cases[] = {{0.99f, 5.0f, true}, {1.01f, 0.0f, false}, {-0.5f, -3.0f, true}};
  for (const auto& c : cases) {
    state.mPosition = hmVector3(c.x, c.y, 0.0f);
    EXPECT_EQ(control.IsEdictAccomplished(16, &e, nullptr, &state), c.accomplished) << c.x;
  }
  // A heading must be faced too, the difference taken round the circle.
  const hmAngle small(0.005f);
  const hmTagPoint faced(&to, &small);
  EXPECT_TRUE(AICharacterControl::IsFacingDirection(6.28f, &faced));
  EXPECT_FALSE(AICharacterControl::IsFacingDirection(0.02f, &faced));
  // A target without a heading is faced from every direction.
  EXPECT_TRUE(AICharacterControl::IsFacingDirection(1.0f, &target));
  // No edict at all is never accomplished, whereas the empty edict below asks for nothing and is
  // accomplished at once.
  EXPECT_TRUE(control.IsEdictAccomplished(16, nullptr, nullptr, &state) == false);
  Edict none;
  EXPECT_TRUE(control.IsEdictAccomplished(16, &none, nullptr, &state));
}

TEST_F(AIFrameworkTest, SpeedsByWanderType) {
  Character* kid = SpawnKid("kid", 0, 0);
  AICharacterControl* control = Control(kid);
  const struct {
    Enums::AIWanderType type;
    float z, speed;
  } cases[] = {{Enums::AI_WANDER_WALK, 5, 2}, {Enums::AI_WANDER_RUN, 5, 4}, {Enums::AI_WANDER_SKIP, 5, 3},
               {Enums::AI_WANDER_SNEAK, 5, 1}, {Enums::AI_WANDER_WALK_OR_RUN, 1.0f, 4},
               {Enums::AI_WANDER_WALK_OR_RUN, 0.9f, 2}, {Enums::AI_WANDER_NONE, 5, 4}};
  // The kid stands at the origin, so z is the distance. WALK_OR_RUN runs at 1.0 m and walks at
  // 0.9, and NONE runs. The tolerance of 0.05 keeps even the nearest target from counting as
  // reached.
  for (const auto& c : cases) {
    Edict e;
    const hmVector3 to(0.0f, 0.0f, c.z);
    const hmTagPoint t(&to, nullptr);
    e.SetMovementInfo(&t, 0.05f, c.type, false);
    control->ProcessEdict(&e, kid->mMovement, &kid->mState);
    EXPECT_EQ(kid->mMovement->GetMoveSpeed(), c.speed) << c.type << " " << c.z;
  }
}

TEST_F(AIFrameworkTest, ConversationEdictsWithoutDurationNeverEndAndPauseBetweenTalks) {
  Character* kid = SpawnKid("kid", 0, 0);
  AICharacterControl* control = Control(kid);
  Edict e;
  e.mKind = Edict::kConversation;
  e.mConversation.mDurationMs = -1;
  // Taking on a conversation edict draws a pause of 200 to 2500 ms and one of six talk animations,
  // so only the ranges can be checked.
  control->SetCurrentEdict(&e);
  EXPECT_GE(control->GetWait(), 200);
  EXPECT_LE(control->GetWait(), 2500);
  const int first = control->GetTalkAnimation();
  EXPECT_GE(first, AnimationStateGraph::ANIM_AI_CONV01);
  EXPECT_LE(first, AnimationStateGraph::ANIM_AI_CONV06);
  // 600 rounds of 100 ms are a full minute, many times the longest pause, and a duration of -1
  // must not end the edict in any of them.
  for (int t = 0; t < 600; ++t) {
    control->ProcessConversation(e.mConversation, kid->mMovement);
    ASSERT_FALSE(control->IsEdictAccomplished(100, &e, kid->mMovement, &kid->mState));
  }
  Edict limited = e;
  limited.mConversation.mDurationMs = 3000;
  control->SetCurrentEdict(&limited);
  control->ProcessConversation(limited.mConversation, kid->mMovement);
  // Asking whether the edict is accomplished also moves its time on, so the first question already
  // uses up 100 ms and the count starts at 1. The 30th call reaches 3000 ms; asking twice in a
  // frame would halve the talk.
  int frames = 1;
  while (!control->IsEdictAccomplished(100, &limited, kid->mMovement, &kid->mState)) ++frames;
  EXPECT_EQ(frames, 30);
}

TEST_F(AIFrameworkTest, HeadTrackingPicksWithinFiveMetresAndKeepsUpToSeven) {
  Character* watcher = SpawnKid("watcher", 0, 0);
  Character* near = SpawnKid("kid", 4.9f, 0);
  // Exactly 5 m is already too far to be picked, so only the kid at 4.9 m qualifies.
  Character* far = SpawnKid("kid", 0, 5.0f);
  auto* e = GiveBrain<OfferingEntity>(watcher);
  // With no drive to offer, the brain does nothing in this test but track heads.
  e->mOffer = 0;
  e->SetHeadTrackingWanted(true);
  e->Think(16, AI_DEPTH_RUN);
  EXPECT_EQ(e->GetHeadTrackingTarget(), near) << "5 m is never picked";
  near->mState.mPosition = hmVector3(6.9f, 0, 0);
  e->Think(16, AI_DEPTH_RUN);
  EXPECT_EQ(e->GetHeadTrackingTarget(), near) << "kept up to 7 m";
  near->mState.mPosition = hmVector3(7.1f, 0, 0);
  e->Think(16, AI_DEPTH_RUN);
  EXPECT_EQ(e->GetHeadTrackingTarget(), nullptr);
  // After 2 to 7 s of looking a kid is ignored until it has been past 7 m.
  near->mState.mPosition = hmVector3(1, 0, 0);
  far->mState.mPosition = hmVector3(0, 0, 20);
  e->Think(16, AI_DEPTH_RUN);
  ASSERT_EQ(e->GetHeadTrackingTarget(), near);
  // 71 rounds of 100 ms are 7.1 s, just past the longest look of 7 s, so the target must have been
  // dropped by then.
  for (int t = 0; t < 71 && e->GetHeadTrackingTarget() != nullptr; ++t) e->Think(100, AI_DEPTH_RUN);
  EXPECT_EQ(e->GetHeadTrackingTarget(), nullptr);
  EXPECT_TRUE(e->IsIgnoredForHeadTracking(near->GetID().GetSlot()));
  // The kid is only 1 m away here, so nothing but the ignore mark keeps it from being picked
  // again.
  e->Think(16, AI_DEPTH_RUN);
  EXPECT_EQ(e->GetHeadTrackingTarget(), nullptr);
  near->mState.mPosition = hmVector3(8, 0, 0);
  e->Think(16, AI_DEPTH_RUN);
  EXPECT_FALSE(e->IsIgnoredForHeadTracking(near->GetID().GetSlot()));
  near->mState.mPosition = hmVector3(1, 0, 0);
  e->Think(16, AI_DEPTH_RUN);
  EXPECT_EQ(e->GetHeadTrackingTarget(), near);
}

TEST_F(AIFrameworkTest, StaticAndMoveToPointDrives) {
  Character* still = SpawnKid("kid", 0, 0);
  auto* s = GiveBrain<MetaWorldStaticAIEntity>(still);
  s->SetAnimID(AnimationStateGraph::ANIM_AI_SITBENCH);
  Frame(16);
  const Compulsion* first = s->GetCompulsion();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(s->GetEdict()->mKind, Edict::kAnimation);
  s->SetAnimID(AnimationStateGraph::ANIM_AI_SITBENCH);
  // Compares addresses: a restarted animation would have come with a new drive.
  EXPECT_EQ(s->GetCompulsion(), first) << "the same state does not restart";
  still->mState.SetIsInConversation(true);
  Frame(16);
  EXPECT_EQ(s->GetCompulsion(), nullptr) << "no drive during a conversation";
  still->mState.SetIsInConversation(false);
  Frame(16);
  EXPECT_NE(s->GetCompulsion(), nullptr) << "resumed afterwards";

  Character* walker = SpawnKid("kid", 10, 0);
  auto* m = GiveBrain<SimpleMovementAIEntity>(walker);
  int calls[2] = {0, 0};
  const hmVector3 a(10, 0, 3), b(10, 0, -2);
  const hmTagPoint ta(&a, nullptr), tb(&b, nullptr);
  m->SetDestination(&ta, [](void* d) { ++*static_cast<int*>(d); }, &calls[0]);
  Frame(16);
  // The second destination comes one frame into the first walk. It replaces the callback together
  // with the target, so reaching the new point must not report the old walk.
  m->SetDestination(&tb, [](void* d) { ++*static_cast<int*>(d); }, &calls[1]);
  // 200 frames are 3.2 s. Even at 1 m/s, the slowest speed in the database, the 2 m take only
  // about 125 frames.
  for (int i = 0; i < 200; ++i) Frame(16);
  EXPECT_EQ(calls[0], 0) << "the replaced walk never calls back";
  EXPECT_EQ(calls[1], 1);
  EXPECT_NEAR(walker->GetPosition().z, -2.0f, 0.05f);
  ASSERT_NE(m->GetEdict(), nullptr);
  // After arrival the brain still has an edict, but one that orders nothing. That differs from the
  // null edict of a brain without a drive.
  EXPECT_EQ(m->GetEdict()->mKind, Edict::kNone);
}

}  // namespace
