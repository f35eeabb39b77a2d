// The point-of-interest drive on its way: the fan of seven rays and the
// detour it picks, ray lengths near the target, and giving way to the player.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/world/ai_fixture.h"
#include "world/ai/aiworld.h"
#include "world/ai/poicompulsion.h"
#include "world/ai/worldaientities.h"

namespace {

constexpr const char* kDatabase = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
collection bestiary player : kid
float personal_space = 0.25
)";

constexpr float kPi = 3.14159265f;

// A drive whose world blocks the rays named in `blocked`, by their index in
// the fan; it also remembers the longest ray cast.
class FanCompulsion : public ActionPoICompulsion {
 public:
  using ActionPoICompulsion::ActionPoICompulsion;
  std::set<int> blocked;
  float heading = 0.0f;  // towards the target
  mutable float longest = 0.0f;
  mutable int casts = 0;

 protected:
  bool IsRayBlocked(const hmVector3& from, const hmVector3& to) const override {
    ++casts;
    const float dx = to.x - from.x, dz = to.z - from.z;
    longest = std::max(longest, std::sqrt(dx * dx + dz * dz));
    float rel = std::atan2(dx, dz) - heading;
    while (rel > kPi) rel -= 2 * kPi;
    while (rel < -kPi) rel += 2 * kPi;
    for (int i = 0; i < kNumRays; ++i)
      if (std::fabs(rel - kRayAngles[i]) < 1e-3f) return blocked.count(i) != 0;
    ADD_FAILURE() << "a ray off the fan at " << rel;
    return false;
  }
};

class PoICompulsionTest : public aitest::AIWorldTest {
 protected:
  std::string Database() const override { return kDatabase; }
  void SetUp() override {
    AIWorldTest::SetUp();
    kid_ = SpawnKid("kid", 0, 0);
    brain_ = GiveBrain<MetaWorldStaticAIEntity>(kid_);
  }
  Character* kid_ = nullptr;
  AIEntity* brain_ = nullptr;
};

TEST_F(PoICompulsionTest, ObstacleAvoidancePicksTheDetourRay) {
  FanCompulsion c(brain_, 50);
  const hmVector3 target(0, 0, 10);
  hmVector3 out;
  // Nothing hit: straight to the target.
  EXPECT_TRUE(c.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(c.casts, 7);
  EXPECT_EQ(out.z, 10.0f);
  EXPECT_EQ(c.GetAvoidanceDirection(), -1);

  // Only straight ahead: rays 2, 3 and 4 count as blocked, so 4, 2, 5 gives 5
  // (-60 degrees) and a point 4 m along it.
  c.blocked = {3};
  EXPECT_TRUE(c.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(c.GetAvoidanceDirection(), 5);
  EXPECT_NEAR(out.x, 4.0f * std::sin(-1.047198f), 1e-4f);
  EXPECT_NEAR(out.z, 4.0f * std::cos(-1.047198f), 1e-4f);
  // Kept while straight ahead still hits and rays 4 to 6 are clear.
  EXPECT_TRUE(c.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(c.GetAvoidanceDirection(), 5);
  // Straight ahead clear, ray 2 (+30 degrees) blocked: back to ray 4 only.
  c.blocked = {2};
  EXPECT_TRUE(c.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(c.GetAvoidanceDirection(), 4);
  // And with the neighbourhood of straight ahead clear, on to the target.
  c.blocked = {6};
  EXPECT_TRUE(c.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(c.GetAvoidanceDirection(), -1);
  EXPECT_EQ(out.z, 10.0f);

  // From 5, once straight ahead clears and ray 2 is clear too: straight on in one think.
  c.blocked = {3};
  c.MoveWithObstacleAvoidance(10.0f, &target, &out);
  ASSERT_EQ(c.GetAvoidanceDirection(), 5);
  c.blocked = {0};
  EXPECT_TRUE(c.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(c.GetAvoidanceDirection(), -1);

  // Straight ahead and -30 degrees: the search ends at ray 1 (+60 degrees).
  FanCompulsion d(brain_, 50);
  d.blocked = {3, 4};
  EXPECT_TRUE(d.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(d.GetAvoidanceDirection(), 1);
  EXPECT_NEAR(out.x, 4.0f * std::sin(1.047198f), 1e-4f);

  // Everything blocked: stand where it is.
  FanCompulsion e(brain_, 50);
  e.blocked = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(e.MoveWithObstacleAvoidance(10.0f, &target, &out));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
}

TEST_F(PoICompulsionTest, RaysNeverReachPastANearTarget) {
  FanCompulsion c(brain_, 50);
  const hmVector3 target(0, 0, 0.3f);
  hmVector3 out;
  c.MoveWithObstacleAvoidance(0.3f, &target, &out);
  EXPECT_NEAR(c.longest, 0.3f, 1e-5f);
  FanCompulsion far(brain_, 50);
  const hmVector3 away(0, 0, 9);
  far.MoveWithObstacleAvoidance(9.0f, &away, &out);
  EXPECT_NEAR(far.longest, 0.3f + 0.5f, 1e-5f) << "personal space plus the longest entry";
}

TEST_F(PoICompulsionTest, ThePlayerAheadBlocksAndTheTestedRegionGrows) {
  Character* player = SpawnKid("player", 0, 0.5f, true);
  ASSERT_EQ(aiworld::Player(), player);
  FanCompulsion c(brain_, 50);
  const hmVector3 from(0, 0, 0), to(0, 0, 10);
  EXPECT_EQ(c.IsHigherPriorityCharacterInPath(&from, &to, false), player);
  // Look-ahead 0.6 plus width 0.3 + 0.25 + 0.05: blocked below 1.2 m ahead.
  const struct {
    float x, z;
    bool blockedFresh, blockedOnce;
  } cases[] = {{0, 1.19f, true, true},  {0, 1.21f, false, true}, {0, 2.69f, false, true},
               {0, 2.71f, false, false}, {0.59f, 0.5f, true, true}, {0.61f, 0.5f, false, true},
               {1.09f, 0.5f, false, true}, {0, -0.1f, false, false}};
  for (const auto& k : cases) {
    player->mState.mPosition = hmVector3(k.x, 0, k.z);
    EXPECT_EQ(c.IsHigherPriorityCharacterInPath(&from, &to, false) != nullptr, k.blockedFresh) << k.x << " " << k.z;
    EXPECT_EQ(c.IsHigherPriorityCharacterInPath(&from, &to, true) != nullptr, k.blockedOnce) << k.x << " " << k.z;
  }
}

}  // namespace
