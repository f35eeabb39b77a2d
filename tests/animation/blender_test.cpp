// Pose and event blenders, cycles, grafts, mirrors and compound channels.
#include "anim_fixture.h"

#include "animation/CompoundChannel.h"
#include "animation/FnCycle.h"
#include "animation/FnEventBlender.h"
#include "animation/FnGraft.h"
#include "animation/FnPoseBlender.h"
#include "animation/FnPoseMirror.h"
#include "animation/RawStateChan.h"

namespace animtest {
namespace {

// A pose source for blender cases: every bone's rotation about y by angle(t)
// and translation (t, 0, 0); records the times it was asked for.
class Probe : public FnAnim {
 public:
  explicit Probe(float rate, int bones = 2) : FnAnim(AnimTypeId::kGraft), rate_(rate), bones_(bones) {}
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override {
    // The time is logged before the failure check, so a call that fails still counts as a request.
    times.push_back(t);
    if (fail) return false;
    const tw::Quat q = AxisAngle(0, 1, 0, rate_ * t);
    for (int b = 0; b < bones_; ++b) {
      if (!InMask(mask, b)) continue;
      // A bone takes 12 floats: the rotation sits at 4 to 7 and the translation at 8 to 10. Floats
      // 0 to 3 and 11 are left alone, so a test can see who else wrote them.
      float* p = pose + b * 12;
      p[4] = q.x, p[5] = q.y, p[6] = q.z, p[7] = q.w;
      p[8] = t, p[9] = 0, p[10] = 0;
    }
    return true;
  }
  void Eval(float t0, float t1, float* out) override {
    intervals.push_back({t0, t1});
    // Going through EvalSQT means an interval call also adds t1 to times. The cases that count
    // interval calls must look at intervals, not times.
    EvalSQT(t1, out, nullptr);
  }
  std::vector<float> times;
  std::vector<std::pair<float, float>> intervals;
  bool fail = false;

 private:
  float rate_;
  int bones_;
};

class BlenderTest : public AnimTest {
 protected:
  Skeleton* TwoBones() {
    std::vector<tw::BoneSpec> bones(2);
    bones[1].parent = 0;
    // The two bones name one another as mirror partners, so a mirrored pose swaps them.
    // GraftAndMirror depends on this.
    bones[0].mirror = 1, bones[1].mirror = 0;
    tw::Blob b;
    const uint32_t at = tw::WriteSkeleton(b, bones, {});
    return MapAt<Skeleton>(Place(b), at);
  }
};

TEST_F(BlenderTest, StaticBlendTakesTheShortArc) {
  auto a = Pose(1, 5.0f), b = Pose(1, 5.0f), out = Pose(1, 9.0f);
  // a is the identity and b its negative, which is the same rotation. A plain mean of w would be
  // 0.5 * (1 - 1) = 0, with no direction left to normalise; flipping b's sign first gives 1.
  a[4] = a[5] = a[6] = 0, a[7] = 1;
  b[4] = b[5] = b[6] = 0, b[7] = -1;
  a[8] = 0, b[8] = 2;
  FnPoseBlender::Blend(1, 0.5f, a.data(), b.data(), out.data(), nullptr);
  EXPECT_EQ(out[7], 1.0f);
  EXPECT_EQ(out[8], 1.0f);
  // The fill value 9 must survive in the floats that are neither rotation nor translation.
  EXPECT_EQ(out[0], 9.0f);
  EXPECT_EQ(out[3], 9.0f);
  EXPECT_EQ(out[11], 9.0f);
  FnPoseBlender::Blend(1, 1.0f, a.data(), b.data(), out.data(), nullptr);
  EXPECT_EQ(out[7], 1.0f);  // b itself, as its positive twin
  EXPECT_EQ(out[8], 2.0f);
}

TEST_F(BlenderTest, TransitionUsesAThenBlendsThenAlignsB) {
  Skeleton* skel = TwoBones();
  auto* blend = static_cast<FnPoseBlender*>(Pool()->NewFnAnimAux(AnimTypeId::kPoseBlender));
  Probe a(0.1f), b(0.3f);
  auto bufA = Pose(2), bufB = Pose(2);
  blend->mSkeleton = skel;
  blend->mPoseA = bufA.data(), blend->mPoseB = bufB.data();
  blend->mAnimA = &a, blend->mAnimB = &b;
  // A child is asked for t minus its offset: at t = 10 A sees 10 - 1 = 9, and at t = 14 B sees 14
  // - 10 = 4.
  blend->mOffsetA = 1, blend->mOffsetB = 10;
  blend->mBlendStart = 10, blend->mBlendDuration = 4, blend->mBlendEnd = 14;
  blend->mRootBone = 0;
  blend->mRootAlignment.BuildTranslate(0, 0, 5);
  auto pose = Pose(2);
  EXPECT_TRUE(blend->EvalSQT(10, pose.data(), nullptr));  // exactly at the start: A alone
  EXPECT_EQ(a.times.back(), 9.0f);
  // At the start B has no weight, so it must not be evaluated at all.
  EXPECT_TRUE(b.times.empty());
  EXPECT_TRUE(blend->EvalSQT(14, pose.data(), nullptr));  // exactly at the end: B, root aligned
  EXPECT_EQ(b.times.back(), 4.0f);
  EXPECT_NEAR(pose[8], 4.0f, 1e-6f);
  // B's own z is 0, so the 5 comes from the root alignment, applied in full at the end of the
  // window.
  EXPECT_NEAR(pose[10], 5.0f, 1e-6f);
  EXPECT_NEAR(pose[12 + 10], 0.0f, 1e-6f);  // only the root is aligned
  // The fill of 3 makes it visible which translations the blend writes.
  pose = Pose(2, 3.0f);
  EXPECT_TRUE(blend->EvalSQT(12, pose.data(), nullptr));  // halfway
  // The weight is (12 - 10) / 4 = 0.5. A is read at 11 and B at 2, and the probe's x is its time,
  // so x is 6.5. The alignment is weighted too, which gives half of 5 in z.
  EXPECT_NEAR(pose[8], 0.5f * (11.0f + 2.0f), 1e-5f);
  EXPECT_NEAR(pose[10], 2.5f, 1e-5f);
  EXPECT_EQ(pose[12 + 8], 3.0f);  // other bones keep their translation
  // Both rotations turn about y, so the half-way blend has the mean angle: (1.1 + 0.6) / 2 = 0.85
  // radians.
  const tw::Quat mid = AxisAngle(0, 1, 0, 0.5f * (0.1f * 11 + 0.3f * 2));
  EXPECT_LT(QuatDistance(pose.data() + 16, mid), 1e-3f);
  // One failing child fails the whole blend, even though A could still deliver its pose.
  b.fail = true;
  EXPECT_FALSE(blend->EvalSQT(12, pose.data(), nullptr));
  // A window of no length is all B once it has begun.
  b.fail = false;
  // Time 12 is past the start at 10 but before mBlendEnd, which is still 14, so the zero duration
  // has to decide. Dividing 2 by it would give no finite weight.
  blend->mBlendDuration = 0;
  blend->mRootBone = -1;
  EXPECT_TRUE(blend->EvalSQT(12, pose.data(), nullptr));
  EXPECT_NEAR(pose[8], 2.0f, 1e-6f);
  Pool()->DeleteFnAnimAux(blend);
}

TEST_F(BlenderTest, CycleWrapsTimesAndToleratesAZeroPeriod) {
  auto* c = static_cast<FnCycle*>(Pool()->NewFnAnimAux(AnimTypeId::kCycle));
  Probe child(0.1f);
  c->mChild = &child;
  c->mStart = 10, c->mEnd = 20, c->mPeriod = 10;
  auto pose = Pose(2);
  // Times wrap into the period that starts at 10. 41 lies 31 past the start, which leaves 1 and
  // gives 11; 8 lies 2 before it and comes in from the end as 18.
  struct Case {
    float t, seen;
  } cases[] = {{25, 15}, {8, 18}, {12, 12}, {41, 11}};
  for (const Case& k : cases) {
    c->EvalSQT(k.t, pose.data(), nullptr);
    EXPECT_FLOAT_EQ(child.times.back(), k.seen) << k.t;
  }
  // The two ends wrap separately, 8 to 18 and 25 to 15. The child gets one interval whose start is
  // later than its end, not one split at the loop point.
  c->Eval(8, 25, pose.data());
  EXPECT_EQ(child.intervals.back(), (std::pair<float, float>{18, 15}));
  // With no period there is nothing to wrap by, so times on both sides of the start read the start
  // itself.
  c->mEnd = 10, c->mPeriod = 0;
  c->EvalSQT(14, pose.data(), nullptr);
  EXPECT_EQ(child.times.back(), 10.0f);
  c->EvalSQT(3, pose.data(), nullptr);
  EXPECT_EQ(child.times.back(), 10.0f);
}

TEST_F(BlenderTest, EventBlenderRoutesByWindowAndMode) {
  auto* e = static_cast<FnEventBlender*>(Pool()->NewFnAnimAux(AnimTypeId::kEventBlender));
  Probe a(0), b(0);
  e->mAnimA = &a, e->mAnimB = &b;
  e->mOffsetA = 0, e->mOffsetB = 5;
  e->mBlendStart = 10, e->mBlendEnd = 20;
  float out[24];
  // At t1 = 15, inside the window, the mode chooses: 0 runs A, 1 runs B and 5 runs both. The last
  // case ends exactly on the window's start, which still counts as before it, so mode 5 runs A
  // alone.
  struct Case {
    int mode;
    float t1;
    size_t a, b;
  } cases[] = {{0, 5, 1, 0}, {1, 25, 0, 1}, {0, 15, 1, 0}, {1, 15, 0, 1}, {5, 15, 1, 1}, {5, 10, 1, 0}};
  for (const Case& c : cases) {
    // Clearing the lists makes the sizes below the number of calls made by this case alone.
    a.intervals.clear(), b.intervals.clear();
    e->mMode = c.mode;
    e->Eval(c.t1 - 1, c.t1, out);
    EXPECT_EQ(a.intervals.size(), c.a) << c.mode << " " << c.t1;
    EXPECT_EQ(b.intervals.size(), c.b) << c.mode << " " << c.t1;
    if (c.b) {
      // B's end time is moved by its offset: t1 = 25 arrives as 20.
      EXPECT_EQ(b.intervals[0].second, c.t1 - 5);
    }
  }
}

TEST_F(BlenderTest, GraftAndMirror) {
  Probe a(0.1f), b(0.2f);
  FnAnim* children[2] = {&a, &b};
  auto* g = static_cast<FnGraft*>(Pool()->NewFnAnimAux(AnimTypeId::kGraft));
  g->mChildren = children, g->mNumChildren = 2;
  auto pose = Pose(2);
  // Both children write to the same pose, so only the calls are counted here and not the values.
  g->Eval(1, 2, pose.data());
  EXPECT_EQ(a.intervals.size(), 1u);
  EXPECT_EQ(b.intervals.size(), 1u);

  Skeleton* skel = TwoBones();
  auto* m = static_cast<FnPoseMirror*>(Pool()->NewFnAnimAux(AnimTypeId::kPoseMirror));
  auto scratch = Pose(2);
  m->mChild = &a, m->mSkeleton = skel, m->mScratch = scratch.data(), m->mKeepRootFacing = true;
  auto plain = Pose(2), mirrored = Pose(2);
  // Switched off, the mirror must hand on the child's pose bit for bit, which the direct probe
  // evaluation below provides for comparison.
  m->mEnabled = false;
  EXPECT_TRUE(m->EvalSQT(3, plain.data(), nullptr));
  a.EvalSQT(3, scratch.data(), nullptr);
  EXPECT_EQ(plain, [&] {
    auto p = Pose(2);
    a.EvalSQT(3, p.data(), nullptr);
    return p;
  }());
  m->mEnabled = true;
  EXPECT_TRUE(m->EvalSQT(3, mirrored.data(), nullptr));
  // The probe gives both bones the same pose, so the flipped sign is what shows the reflection: y
  // is sin(0.15) in plain and its negative here.
  EXPECT_EQ(mirrored[12 + 5], -plain[5]);  // bone 0's rotation on bone 1, reflected
  EXPECT_EQ(mirrored[12 + 10], -plain[10]);
  a.fail = true;
  EXPECT_FALSE(m->EvalSQT(3, mirrored.data(), nullptr));
}

class CompoundTest : public AnimTest {
 protected:
  // A compound of a DeltaQ map (bones 1, 2), a DeltaF3 map (translations of
  // bones 1 and 2) and a state channel; first sub-channel wins on overlaps.
  void Build(bool fps, bool overlap) {
    tw::Blob b;
    tw::DeltaQSpec q;
    q.binShift = 2;
    q.bones = {1, 2};
    // A binShift of 2 puts 4 frames in a bin, so 60 frames fill 15 bins.
    for (int f = 0; f < 60; ++f) q.frames.push_back({AxisAngle(0, 1, 0, 0.01f * f), AxisAngle(1, 0, 0, 0.02f * f)});
    const uint32_t rot = tw::WriteDeltaQ(b, q);
    tw::DeltaFSpec t;
    t.binShift = 2;
    // A float channel is addressed by its place in the pose, bone * 12 + 8 for a translation, here
    // 20 and 32.
    t.channels = {1 * 12 + 8, 2 * 12 + 8};
    for (int f = 0; f < 60; ++f) t.frames.push_back({0.1f * f, 0, 0, 0.2f * f, 0, 0});
    const uint32_t trans = tw::WriteDeltaF(b, t);
    // The first state byte is 1 from frame 0 and becomes 7 at frame 45, which the FindTime cases
    // search for.
    const uint32_t state = tw::WriteState(b, 60, {{3, 0, 0}}, {{0, {1}}, {45, {7}}});
    // The overlapping map drives the same floats with -5, far from any value of the first map, so
    // a wrong winner is plain to see.
    tw::DeltaFSpec o = t;
    for (auto& fr : o.frames)
      for (float& v : fr) v = -5;
    const uint32_t other = tw::WriteDeltaF(b, o);
    const int64_t attrs = fps ? int64_t(tw::WriteAttributes(b, {{1, tw::ByteAttribute(30)}})) : -1;
    std::vector<uint32_t> subs = {rot, trans, state};
    // It goes last in the list because order decides who wins an overlap.
    if (overlap) subs.push_back(other);
    const uint32_t map = tw::WriteCompound(b, 60, attrs, subs);
    bank = LinkBank(b, tw::WriteBank(b, {{"c", map}}));
    anim = Pool()->NewFnAnimAux(bank->GetAnim(0));
  }
  AnimBank* bank = nullptr;
  FnAnim* anim = nullptr;
};

TEST_F(CompoundTest, FansOutIntoOnePose) {
  Build(false, true);
  ASSERT_NE(anim, nullptr);
  auto pose = Pose(3);
  EXPECT_TRUE(anim->EvalSQT(12.5f, pose.data(), nullptr));
  EXPECT_LT(QuatDistance(pose.data() + 16, AxisAngle(0, 1, 0, 0.125f)), 2e-3f);
  // Frame 12.5 at 0.1 a frame gives 1.25; had the later channel won, this would be -5.
  EXPECT_NEAR(pose[1 * 12 + 8], 1.25f, 1e-2f);  // the first translation channel wins
  EXPECT_NEAR(pose[2 * 12 + 8], 2.5f, 1e-2f);
  BoneMask mask;
  int n = 0, lo = 0, hi = 0;
  EXPECT_TRUE(anim->GetAnimatedBones(&mask, n, lo, hi));
  // Bones 1 and 2 are driven by the rotation and by both translation maps, yet count once.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  float len = 0;
  anim->GetLength(len);
  EXPECT_EQ(len, 60.0f);
  const unsigned used = Pool()->GetMemoryPoolUsageAux();
  Pool()->DeleteFnAnimAux(anim);
  anim = Pool()->NewFnAnimAux(bank->GetAnim(0));
  // The pool is compared after an evaluation, as the first reading was, so that both include the
  // sub-channels in use.
  anim->EvalSQT(3, pose.data(), nullptr);
  EXPECT_EQ(Pool()->GetMemoryPoolUsageAux(), used) << "sub-channels go back to the pool and are reused";
}

TEST_F(CompoundTest, SecondsConvertWithTheFrameRate) {
  Build(true, false);
  anim->UseFPS(true);
  auto pose = Pose(3);
  anim->EvalSQT(0.5f, pose.data(), nullptr);
  // At 30 frames a second, 0.5 seconds is frame 15, and 15 * 0.1 = 1.5. In the same way the length
  // is 60 / 30 = 2 seconds.
  EXPECT_NEAR(pose[1 * 12 + 8], 1.5f, 1e-2f);  // frame 15
  float len = 0;
  anim->GetLength(len);
  EXPECT_FLOAT_EQ(len, 2.0f);
  struct Seven : StateTest {
    bool Test(const State& s) const override { return s.bytes[0] == 7; }
  } seven;
  float found = 0;
  EXPECT_TRUE(anim->FindTime(seven, 0, found));
  // The state changes at frame 45, and 45 / 30 = 1.5 seconds.
  EXPECT_FLOAT_EQ(found, 1.5f);
}

TEST_F(CompoundTest, NoFrameRateMeansEverythingAtZeroSeconds) {
  Build(false, false);
  // The map carries no attributes here, so there is no rate to convert with. Any time in seconds
  // then reads frame 0, and the length is 0.
  anim->UseFPS(true);
  float len = -1;
  anim->GetLength(len);
  EXPECT_EQ(len, 0.0f);
  auto pose = Pose(3), zero = Pose(3);
  anim->EvalSQT(0.9f, pose.data(), nullptr);
  FnAnim* plain = Pool()->NewFnAnimAux(bank->GetAnim(0));
  plain->EvalSQT(0, zero.data(), nullptr);
  EXPECT_EQ(pose, zero);
  struct Seven : StateTest {
    bool Test(const State& s) const override { return s.bytes[0] == 7; }
  } seven;
  float found = -1;
  EXPECT_TRUE(anim->FindTime(seven, -1, found));
  // State 7 begins at frame 45, but in seconds it is reported at 0. The start value of -1 shows
  // that FindTime wrote the result.
  EXPECT_EQ(found, 0.0f);
}

TEST_F(CompoundTest, PhaseAndStateAsTheFirstCallMakeTheSubChannels) {
  Build(false, false);
  EXPECT_EQ(anim->GetPhaseChan(), nullptr);
  State st{};
  // EvalState is the first evaluation on this object, so it cannot lean on sub-channels made by an
  // earlier EvalSQT.
  EXPECT_TRUE(anim->EvalState(50, &st));
  EXPECT_EQ(st.bytes[0], 7);
  PhaseValue p{0};
  // None of the three sub-channels carries a phase, so the call reports failure.
  EXPECT_FALSE(anim->EvalPhase(3, p));
}

}  // namespace
}  // namespace animtest
