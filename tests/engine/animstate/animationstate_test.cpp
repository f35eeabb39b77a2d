#include <cmath>

#include "animstate_fixture.h"

namespace animstatetest {
namespace {

// Seconds lengths: S_walk has 31 frames, so 31/30 s less one frame, 1 s; S_wave
// has 16, so 0.5 s. Frame-timed, S_walk is 30 frames long.
constexpr const char* kRows =
    "ANIM_IDLE,idle,1,0.25,,0,0,0,0,0,ball,bat,bag,,,,\n"
    "ANIM_WALK,walk,1,0.5,,0,0,0,0,0,,,,step,0,,\n"
    "ANIM_FIDGET,wave,0,0,ANIM_WALK,0,0,0,0,0,,,,,,,\n"
    "ANIM_INTERACT,wave,0,0,,0,0,0,0,0,,,,,,,\n"
    "ANIM_RUN,walk,1,0.5,,0,0,0,0,1,,,,,,,\n";

class Counter : public AnimationEventHandler {
 public:
  void HandleEvent(const CString& event, void* userData) override {
    names.push_back(event.c_str());
    data.push_back(userData);
  }
  std::vector<std::string> names;
  std::vector<void*> data;
};

class PlayerTest : public AnimStateTest {
 protected:
  void SetUp() override {
    AnimStateTest::SetUp();
    BuildBank({{"S_idle", 31, 0.01f}, {"S_walk", 31, 0.1f}, {"S_wave", 16, 0.2f}});
    StartPlayer(std::string(kHeader) + kRows);
  }
  void Run(int n, float dt) {
    for (int i = 0; i < n; ++i) player_.Update(dt, true, false);
  }
};

TEST_F(PlayerTest, StartsIdleAndMeasuresLengths) {
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_IDLE);
  EXPECT_FALSE(player_.IsPoseValid());
  EXPECT_NEAR(player_.GetLength(), 1.0f, 1e-5f);
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_FIDGET, false, -1));
  EXPECT_NEAR(player_.GetLength(), 0.5f, 1e-5f);
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_RUN, false, -1));
  EXPECT_EQ(player_.GetLength(), 30.0f);
  Run(2, 0.1f);  // the first update does not advance
  EXPECT_NEAR(player_.GetPosition(), 3.0f, 1e-5f);
}

TEST_F(PlayerTest, SwitchingToThePlayingStateNeedsForce) {
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));
  Run(5, 0.1f);
  const float at = player_.GetPosition();
  EXPECT_NEAR(at, 0.4f, 1e-5f);
  EXPECT_FALSE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));
  EXPECT_EQ(player_.GetPosition(), at);
  EXPECT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, true, -1));
  EXPECT_EQ(player_.GetPosition(), 0.0f);
  EXPECT_TRUE(player_.IsBlending());
}

TEST_F(PlayerTest, FrameAfterSwitchHoldsPositionButBlendsAndBuilds) {
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));
  player_.Update(0.1f, false, false);
  EXPECT_EQ(player_.GetPosition(), 0.0f);
  EXPECT_TRUE(player_.IsPoseValid());
  EXPECT_TRUE(player_.IsBlending());  // 0.25 s of idle's blend, 0.15 left
  Run(1, 0.1f);
  EXPECT_TRUE(player_.IsBlending());
  Run(1, 0.1f);
  EXPECT_FALSE(player_.IsBlending());
}

TEST_F(PlayerTest, PlayDurationWrapsThenChainsOrFallsBackToIdle) {
  // Wave is 0.5 s; 2000 ms run out on the 16th advancing update of 0.125 s
  // (the first update after a switch does not advance).
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_FIDGET, false, 2000));
  float highest = 0.0f;
  bool wrapped = false;
  for (int i = 0; i < 16; ++i) {
    const float before = player_.GetPosition();
    player_.Update(0.125f, true, false);
    wrapped = wrapped || player_.GetPosition() < before;
    highest = std::fmax(highest, player_.GetPosition());
    EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_FIDGET) << "update " << i;
  }
  EXPECT_TRUE(wrapped);
  player_.Update(0.125f, true, false);
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_WALK);
  EXPECT_LE(player_.GetPlayDuration(), 0.0f);

  // Without a next state the last frame is held, then idle follows.
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_INTERACT, false, 2000));
  Run(6, 0.125f);
  EXPECT_TRUE(player_.IsAnimationComplete());
  Run(10, 0.125f);
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_INTERACT);
  EXPECT_TRUE(player_.IsAnimationComplete());
  Run(1, 0.125f);
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_IDLE);
}

TEST_F(PlayerTest, EndOfAStateWithoutDurationChainsAndLoopsStay) {
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_FIDGET, false, -1));
  Run(4, 0.125f);  // 0.375 s in
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_FIDGET);
  Run(2, 0.125f);
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_WALK);
  Run(300, 0.1f);
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_WALK);
}

TEST_F(PlayerTest, ZeroBlendTimeEndsTheBlendBeforeThePoseIsBuilt) {
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_FIDGET, false, -1));
  Run(3, 0.1f);
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));  // fidget blends over 0
  player_.Update(0.1f, true, false);
  EXPECT_FALSE(player_.IsBlending());
  EXPECT_NEAR(ChildX(), 0.0f, 1e-3f);  // walk's first frame, nothing of the wave
}

TEST_F(PlayerTest, EventAtZeroFiresOncePerPassIncludingTheWrap) {
  Counter counter;
  int tag = 7;
  ASSERT_TRUE(player_.AddEventHandler(&counter, &tag));
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));
  player_.Update(0.3f, true, false);  // the switch frame does not advance
  // Positions 0, 0.3, 0.6, 0.9, then 1.2 wraps to 0.2, ..., 0.8 to 1.1 wraps to
  // 0.1, then 0.4 and 0.7: the event at 0 fires on the first step and on the
  // two steps that wrap.
  std::vector<size_t> firedAt;
  for (int i = 0; i < 9; ++i) {
    const size_t before = counter.names.size();
    player_.Update(0.3f, true, false);
    if (counter.names.size() != before) firedAt.push_back(size_t(i));
  }
  EXPECT_EQ(firedAt, (std::vector<size_t>{0, 3, 6}));
  ASSERT_EQ(counter.names.size(), 3u);
  EXPECT_EQ(counter.names[0], "step");
  EXPECT_EQ(counter.data[0], &tag);
}

TEST_F(PlayerTest, HandlerSlotsAreLimitedToFour) {
  Counter c[5];
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(player_.AddEventHandler(&c[i], nullptr));
  EXPECT_FALSE(player_.AddEventHandler(&c[4], nullptr));
  player_.RemoveEventHandler(&c[1]);
  player_.RemoveEventHandler(&c[4]);  // unknown: no change
  EXPECT_TRUE(player_.AddEventHandler(&c[4], nullptr));
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));
  Run(2, 0.1f);
  EXPECT_EQ(c[0].names.size(), 1u);
  EXPECT_EQ(c[1].names.size(), 0u);
  EXPECT_EQ(c[4].names.size(), 1u);
}

TEST_F(PlayerTest, UndefinedTargetRefusesButKeepsTheRate) {
  EXPECT_FALSE(player_.SetNextAnimState(Graph::ANIM_SKIP, 2.5f, false, -1));
  EXPECT_EQ(player_.GetRate(), 2.5f);
  EXPECT_EQ(player_.GetCurrentState(), Graph::ANIM_IDLE);
}

TEST_F(PlayerTest, PropsComeFromTheirBones) {
  const struct {
    int bone;
    const char* prop;
  } cases[] = {{16, "ball"}, {30, "bat"}, {67, "bag"}, {0, ""}, {17, ""}, {66, ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(player_.GetAssociatedProp(c.bone, Graph::ANIM_NONE).c_str(), c.prop) << c.bone;
    EXPECT_STREQ(player_.GetAssociatedProp(c.bone, Graph::ANIM_WALK).c_str(), "") << c.bone;
  }
}

TEST_F(PlayerTest, MarkerFollowsItsBoneThroughABlend) {
  MarkerSetData set{};
  set.mCount = 1;
  set.mValue1[0] = 1;  // bone
  set.mValue2[0] = 42;  // id
  for (int k = 0; k < 16; ++k) set.mMatrix[0][k / 4][k % 4] = (k % 5 == 0) ? 1.0f : 0.0f;
  set.mMatrix[0][3][2] = 2.0f;  // two along z from the bone
  player_.InitializeMarkers(&set);
  ASSERT_EQ(player_.GetMarkerCount(), 1);
  EXPECT_EQ(player_.GetMarkerID(0), 42);
  hmMatrix4 world;
  hmMatrix4FromTranslation(hmVector3(5.0f, 0.0f, 0.0f), world);
  player_.SetWorldMatrix(world);

  Run(10, 0.1f);  // idle: the child at 0.01 x frame
  ASSERT_TRUE(player_.SetNextAnimState(Graph::ANIM_WALK, false, -1));
  float last = ChildX();
  int moved = 0;
  for (int i = 0; i < 4; ++i) {  // idle's blend is 0.25 s
    player_.Update(0.05f, true, false);
    // The child has no turn, so the marker is its translation plus (0, 0, 2),
    // then the world's (5, 0, 0).
    const hmVector3 p = player_.GetMarkerPosition(0);
    EXPECT_NEAR(p.x, ChildX() + 5.0f, 1e-5f) << i;
    EXPECT_NEAR(p.y, 1.0f, 1e-5f) << i;
    EXPECT_NEAR(p.z, 2.0f, 1e-5f) << i;
    EXPECT_NEAR(player_.GetMarkerMatrix(0).m[14], 2.0f, 1e-5f);
    moved += ChildX() != last ? 1 : 0;
    last = ChildX();
  }
  EXPECT_TRUE(player_.IsBlending());
  EXPECT_EQ(moved, 4);
}

TEST_F(PlayerTest, MarkerSetsAreCutAtThirtyTwo) {
  MarkerSetData set{};
  set.mCount = 40;  // more than the player holds
  for (int i = 0; i < 32; ++i) {
    set.mValue1[i] = i == 3 ? 9 : 1;  // bone 9 does not exist
    set.mValue2[i] = i;
  }
  player_.InitializeMarkers(&set);
  EXPECT_EQ(player_.GetMarkerCount(), 32);
  EXPECT_EQ(player_.GetMarkerID(31), 31);
  EXPECT_EQ(player_.GetMarkerID(32), -1);
  Run(2, 0.1f);
  player_.InitializeMarkers(nullptr);
  EXPECT_EQ(player_.GetMarkerCount(), 0);
}

// The reduced evaluation poses bones 0-7, 17-21, 31-36 and 56-66 of the first
// 68 only; the others keep the pose they had.
TEST_F(AnimStateTest, ReducedBonesKeepTheRestOfThePose) {
  BuildBank({{"S_idle", 31, 0.1f}}, 70, {1, 8, 20, 67, 69});
  StartPlayer(std::string(kHeader) + "ANIM_IDLE,idle,1,0,,0,0,0,0,0,,,,,,,\n");
  player_.Update(0.0f, true, false);  // the first pose: every bone at frame 0
  for (int i = 0; i < 5; ++i) player_.Update(0.1f, true, true);
  // Half a second in: frame 15, x = 0.1 x 15 for the bones evaluated.
  EXPECT_NEAR(ChildX(1), 1.5f, 0.05f);
  EXPECT_NEAR(ChildX(20), 1.5f, 0.05f);
  EXPECT_NEAR(ChildX(8), 0.0f, 0.05f);
  EXPECT_NEAR(ChildX(67), 0.0f, 0.05f);  // the body prop bone is not in the mask
  EXPECT_NEAR(ChildX(69), 0.0f, 0.05f);  // beyond the 68 the mask covers
  player_.Update(0.1f, true, false);
  EXPECT_NEAR(ChildX(69), 1.8f, 0.05f);  // frame 18
}

}  // namespace
}  // namespace animstatetest
