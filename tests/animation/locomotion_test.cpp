// Run and turn blenders over small gait cycles.
#include "anim_fixture.h"

#include "animation/FnRunBlender.h"
#include "animation/FnTurnBlender.h"
#include "animation/PhaseChan.h"

namespace animtest {
namespace {

constexpr int kLength = 11;  // frames of every cycle; wraps every 10

// Assembles blenders by hand from pool objects and maps written into a blob. The blenders need a
// skeleton and a scratch buffer in addition to their cycles, and the fixture supplies both.
class LocomotionTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    std::vector<tw::BoneSpec> bones(2);
    bones[1].parent = 0, bones[0].mirror = 0, bones[1].mirror = 1;
    tw::Blob sb;
    const uint32_t at = tw::WriteSkeleton(sb, bones, {});
    skeleton = MapAt<Skeleton>(Place(sb), at);
    for (int i = 0; i < 2; ++i) {
      // Run blenders use buffer 0 and turn blenders buffer 1. Each holds one pose of two bones, 12
      // floats of 4 bytes a bone. The user count starts at 0 because whoever creates a blender has
      // to raise it.
      ScratchBuffer* s = ScratchBuffer::GetScratchBuffer(i);
      s->mSize = 2 * 12 * 4;
      s->mBuffer = static_cast<float*>(VornGLInternal::VornGLMalloc(s->mSize, "scratch"));
      s->mUsers = 0;
    }
  }
  // Cycle c: the root's forward (its y axis, laid flat) turns by turn[c] over
  // the cycle; bone 1 leans about x by 0.2 c. Velocities vel[c] on (x, z).
  FnRunBlender* Make(const std::vector<float>& turn, const std::vector<std::pair<float, float>>& vel,
                     uint8_t step = 10) {
    tw::Blob b;
    std::vector<uint32_t> cycles, phases, vels;
    for (size_t c = 0; c < turn.size(); ++c) {
      std::vector<std::vector<float>> frames;
      for (int f = 0; f < kLength; ++f) {
        // A quarter turn about x lays the y axis in the ground plane, where the yaw can swing it.
        // The yaw reaches its full value on the last frame: a turn of 0.3 adds 0.03 a frame over
        // ten steps.
        const tw::Quat flat = AxisAngle(1, 0, 0, 1.5707963f);
        const tw::Quat yaw = AxisAngle(0, 1, 0, turn[c] * f / (kLength - 1));
        float root[4];
        QuatMultiply(&yaw.x, &flat.x, root);
        const tw::Quat lean = AxisAngle(1, 0, 0, 0.2f * c);
        frames.push_back({root[0], root[1], root[2], root[3], lean.x, lean.y, lean.z, lean.w});
      }
      cycles.push_back(tw::WriteRawPose(b, {{0}, {0}}, frames));
      tw::PhaseSpec p;
      p.length = kLength;
      p.flags = PhaseChan::kFlagNoStepOffset | PhaseChan::kFlagLooping;
      p.step1 = p.step2 = step;
      // Phase data holds one sample more than there are frames. With all angles at 0, the cycles
      // differ only in their poses and velocities.
      p.angles.assign(kLength + 1, 0.0f);
      phases.push_back(tw::WritePhase(b, p));
      if (!vel.empty()) {
        // The velocity is the same on each frame, so the expected results do not depend on the
        // time at which a test samples it.
        std::vector<std::vector<float>> v(kLength, {vel[c].first, vel[c].second});
        vels.push_back(tw::WriteDeltaChan(b, false, {0, 1}, v, 16));
      }
    }
    uint8_t* base = Place(b);
    auto* r = static_cast<FnRunBlender*>(Pool()->NewFnAnimAux(AnimTypeId::kRunBlender));
    const int n = static_cast<int>(turn.size());
    auto array = [&](const std::vector<uint32_t>& offsets) {
      // The entries are 32-bit pointers, hence 4 bytes for each cycle.
      auto* a = static_cast<ptr32<AnimMemoryMap>*>(Pool()->NewBlockAux(4 * n));
      for (int i = 0; i < n; ++i) a[i] = MapAt(base, offsets[i]);
      return a;
    };
    r->mCycleMaps = array(cycles);
    r->mPhaseMaps = reinterpret_cast<ptr32<PhaseChan>*>(array(phases));
    // Without velocities the array stays unset, and EvalVel2D then reports failure.
    if (!vel.empty()) r->mVelocityMaps = array(vels);
    r->mNumCycles = n;
    r->mSkeleton = skeleton;
    // Counts this blender as a user of the buffer. Deleting blenders lowers the count, and the
    // buffer is released with the last one, so leaving this out would free it too early.
    ScratchBuffer::GetScratchBuffer(0)->mUsers++;
    return r;
  }
  // A rotation by an angle about y has sin of half the angle in y and cos of half the angle in w,
  // so twice the arctangent gives the signed angle back.
  static float TurnAngle(const float* q) { return 2.0f * std::atan2(q[1], q[3]); }
  Skeleton* skeleton = nullptr;
};

TEST_F(LocomotionTest, WeightPicksTheBracketingCyclesAndReusesObjects) {
  FnRunBlender* r = Make({0, 0, 0}, {});
  r->SetWeight(2.0f);
  // Weight 2 sits exactly on the last of three cycles. It has to be taken as the end of pair 1-2,
  // as there is no cycle 3 to start another pair.
  EXPECT_EQ(r->mCurrent, 1);
  EXPECT_EQ(r->mFraction, 1.0f);
  r->SetWeight(0.5f);
  FnAnim* cycle1 = r->mCycleB;
  const unsigned used = Pool()->GetMemoryPoolUsageAux();
  // Moving from pair 0-1 to pair 1-2 keeps cycle 1 and only changes its role from second to first.
  // Cycle 0's object goes back to the pool, and cycle 2 is made from the same block.
  r->SetWeight(1.25f);
  EXPECT_EQ(r->mCycleA, cycle1);
  EXPECT_NE(r->mCycleB, nullptr);
  EXPECT_EQ(Pool()->GetMemoryPoolUsageAux(), used) << "the object given back is the one made again";
  auto pose = Pose(2);
  EXPECT_TRUE(r->EvalSQT(3.0f, pose.data(), nullptr));
  // Lean of bone 1: between cycle 1 (0.2) and cycle 2 (0.4) at a quarter.
  EXPECT_NEAR(2.0f * std::asin(pose[12 + 4]), 0.25f, 1e-3f);
  Pool()->DeleteFnAnimAux(r);
}

TEST_F(LocomotionTest, PhaseStaysContinuousWhenTheWeightMovesWithinAPair) {
  FnRunBlender* r = Make({0, 0}, {}, 10);
  // Different step lengths per cycle would change the frequency; emulate them.
  r->SetWeight(0.0f);
  // This has to follow SetWeight, which chooses the pair. The later weight of 0.6 stays within
  // that pair, so the altered duration is still in force when the frequency is worked out again.
  r->mDurationB = 5.0f;
  auto pose = Pose(2);
  r->EvalSQT(7.3f, pose.data(), nullptr);
  // Phase is time plus offset, multiplied by frequency. When the weight changes the frequency, the
  // offset must change with it, or the gait would jump at the current time.
  const float phase = (r->mLastTime + r->mPhaseOffset) * r->mFrequency;
  r->SetWeight(0.6f);
  EXPECT_NE(r->mFrequency, 0.1f);
  EXPECT_NEAR((r->mLastTime + r->mPhaseOffset) * r->mFrequency, phase, 1e-5f);
}

TEST_F(LocomotionTest, WrapsReapplyTheCyclesTurn) {
  FnRunBlender* r = Make({0.3f, 0.3f}, {});
  auto pose = Pose(2);
  float before = 0;
  for (int t = 0; t <= 25; ++t) {
    const int wrapsBefore = r->mLastWrap;
    r->EvalSQT(static_cast<float>(t), pose.data(), nullptr);
    // Frame 9 is the last one before the first wrap, so the difference at frame 10 is exactly what
    // that wrap added: one cycle's turn of 0.3.
    if (t == 9) before = TurnAngle(r->mCorrection);
    if (t == 10) {
      EXPECT_NE(r->mLastWrap, wrapsBefore);
      EXPECT_NEAR(std::fabs(TurnAngle(r->mCorrection) - before), 0.3f, 2e-3f);
    }
  }
  // Straight cycles never turn, however often they wrap; fraction 0 never
  // needs the second cycle (or its scratch buffer).
  FnRunBlender* s = Make({0, 0}, {});
  ScratchBuffer* scratch = ScratchBuffer::GetScratchBuffer(0);
  float* keep = scratch->mBuffer;
  s->SetWeight(0.0f);
  // Steps of 3 pass the wraps at 10, 20 and 30 without landing on them. The correction must still
  // be the identity, with w equal to 1.
  for (int t = 0; t < 35; t += 3) EXPECT_TRUE(s->EvalSQT(static_cast<float>(t), pose.data(), nullptr));
  EXPECT_NEAR(s->mCorrection[3], 1.0f, 1e-6f);
  // Taking the buffer away proves which path is used: fraction 0 still evaluates, while 0.5 needs
  // room for the second cycle's pose and returns false.
  scratch->mBuffer = nullptr;
  EXPECT_TRUE(s->EvalSQT(40.0f, pose.data(), nullptr));
  s->SetWeight(0.5f);
  EXPECT_FALSE(s->EvalSQT(41.0f, pose.data(), nullptr));
  // The pointer is put back so that the buffer slot holds its allocation again when the test ends.
  scratch->mBuffer = keep;
}

TEST_F(LocomotionTest, ZeroStepLengthsDivideByNothing) {
  // Step lengths of 0 give both cycles a zero period. The frequency becomes 0 instead of infinite,
  // and the poses and velocities stay finite.
  FnRunBlender* r = Make({0.3f, 0.1f}, {{1, 0}, {0, 1}}, 0);
  r->SetWeight(0.5f);
  EXPECT_EQ(r->mFrequency, 0.0f);
  auto pose = Pose(2);
  EXPECT_TRUE(r->EvalSQT(12.0f, pose.data(), nullptr));
  for (float v : pose) EXPECT_TRUE(std::isfinite(v));
  float vel[2];
  EXPECT_TRUE(r->EvalVel2D(3.0f, vel));
  EXPECT_TRUE(std::isfinite(vel[0]) && std::isfinite(vel[1]));
  // The wrap helpers treat a zero period as never wrapping. The tolerance of 0 makes this an exact
  // check.
  EXPECT_NEAR(CycleWrap(5.0f, 0.0f), 0.0f, 0.0f);
  EXPECT_EQ(CycleWrapCount(5.0f, 0.0f), 0);
}

TEST_F(LocomotionTest, VelocityBlendsDirectionAndSpeedApart) {
  FnRunBlender* r = Make({0, 0}, {{1, 0}, {0, 2}});
  r->SetWeight(0.5f);
  float vel[2] = {};
  ASSERT_TRUE(r->EvalVel2D(2.0f, vel));
  const float len = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1]);
  // The speeds 1 and 2 average to 1.5. The direction comes from the plain blend (0.5, 1), whose
  // slope is 2. That blend is only about 1.12 long, so it has to be rescaled to the blended speed.
  EXPECT_NEAR(len, 1.5f, 1e-3f);
  EXPECT_NEAR(vel[1] / vel[0], 2.0f, 1e-3f);
  FnRunBlender* none = Make({0, 0}, {});
  EXPECT_FALSE(none->EvalVel2D(2.0f, vel));
}

TEST_F(LocomotionTest, MatchTimeWithoutPhasesFallsOnTheFirstSamples) {
  FnRunBlender* r = Make({0, 0}, {});
  r->SetWeight(0.0f);
  // Neither check accepts -1, so FindMatchTime must store a result each time it reports success.
  float time = -1;
  EXPECT_TRUE(r->FindMatchTime({0.0f, 1.0f, 0.0f}, time));
  EXPECT_EQ(time, 0.5f);
  EXPECT_TRUE(r->FindMatchTime({10.0f, 1.0f, 0.0f}, time));
  EXPECT_EQ(time, 0.0f);
}

TEST_F(LocomotionTest, TurnBlenderBlendsTwoRunBlenders) {
  FnRunBlender* a = Make({0.0f, 0.0f}, {{1, 0}, {1, 0}});
  FnRunBlender* b = Make({0.4f, 0.4f}, {{0, 1}, {0, 1}});
  a->SetWeight(0);
  b->SetWeight(0);
  auto* t = static_cast<FnTurnBlender*>(Pool()->NewFnAnimAux(AnimTypeId::kTurnBlender));
  // Two 32-bit pointers. The turn blender only refers to the run blenders, which are deleted on
  // their own further down.
  auto* list = static_cast<ptr32<FnRunBlender>*>(Pool()->NewBlockAux(8));
  list[0] = a, list[1] = b;
  t->mRunBlenders = list;
  t->mNumBlenders = 2;
  t->mSkeleton = skeleton;
  ScratchBuffer::GetScratchBuffer(1)->mUsers++;
  t->SetWeight(0.5f);
  EXPECT_NEAR(t->mPeriodA, 10.0f, 1e-5f);
  auto pose = Pose(2);
  // Twenty-five frames cross the ten-frame period twice, so wrapping is exercised in both run
  // blenders.
  for (int k = 0; k < 25; ++k) EXPECT_TRUE(t->EvalSQT(static_cast<float>(k), pose.data(), nullptr));
  float vel[2];
  EXPECT_TRUE(t->EvalVel2D(4.0f, vel));
  // Both inputs have speed 1 at right angles to each other. A plain average would shrink to about
  // 0.71, so a result of 1 shows that speed is blended separately from direction here too.
  EXPECT_NEAR(std::sqrt(vel[0] * vel[0] + vel[1] * vel[1]), 1.0f, 1e-3f);
  // The turn blender goes first, while the run blenders it points to still exist.
  Pool()->DeleteFnAnimAux(t);
  Pool()->DeleteFnAnimAux(a);
  Pool()->DeleteFnAnimAux(b);
  EXPECT_EQ(ScratchBuffer::GetScratchBuffer(0)->mBuffer, nullptr) << "the last user gave the buffer back";
}

}  // namespace
}  // namespace animtest
