// The delta channel scheme over its five kinds: encoded curves decode within
// their quantisation, and playing forward, playing backward and jumping give
// the same pose.
#include "anim_fixture.h"

#include <functional>

#include "animation/DeltaF1.h"
#include "animation/DeltaF3.h"
#include "animation/DeltaQ.h"
#include "animation/DeltaQFast.h"
#include "animation/DeltaSingleQ.h"

namespace animtest {
namespace {

using Curve = std::function<tw::Quat(int bone, float t)>;

// The curve is sampled at whole frames to make the stored data, and a bin holds 1 << binShift
// frames.
struct RotationCase {
  const char* name;
  Curve curve;
  int frames;
  int binShift;
};

// The cases differ in how frames fall into bins: 20 frames in bins of 4, 9 in bins of 1, 23 in
// bins of 8 (which leaves 7 for the last), and 6 in bins of 2. Other tests pick entries 0 and 2 by
// index, so keep the order.
std::vector<RotationCase> RotationCurves() {
  return {
      {"slow sine about a tilted axis", [](int b, float t) { return AxisAngle(1, 2 + b, 0.5f, 0.8f * std::sin(0.2f * t)); }, 20, 2},
      {"steady turn, one bin per frame", [](int b, float t) { return AxisAngle(0, 1, b, 0.05f * t); }, 9, 0},
      {"fast swing, partial last bin", [](int b, float t) { return AxisAngle(b, 0.3f, 1, 1.2f * std::cos(0.5f * t)); }, 23, 3},
      {"still", [](int, float) { return AxisAngle(0, 0, 1, 0.4f); }, 6, 1},
  };
}

tw::DeltaQSpec RotationSpec(const RotationCase& c, int bones) {
  tw::DeltaQSpec s;
  s.binShift = c.binShift;
  // Animated bones get the odd indices 1, 3, 5. The even ones from 2 up stay without data, and
  // bone 0 is the constant bone, so an index mix-up lands on the wrong bone and shows.
  for (int b = 0; b < bones; ++b) s.bones.push_back(static_cast<uint8_t>(2 * b + 1));
  for (int f = 0; f < c.frames; ++f) {
    std::vector<tw::Quat> q;
    for (int b = 0; b < bones; ++b) q.push_back(c.curve(b, static_cast<float>(f)));
    s.frames.push_back(q);
  }
  s.constantBones = {0};
  s.constants = {AxisAngle(1, 0, 0, 0.3f)};
  return s;
}

class DeltaRotationTest : public AnimTest {
 protected:
  static constexpr int kBones = 3;
  // Evaluates every stored frame and half frame of a fresh object in an order.
  std::vector<std::vector<float>> Play(uint8_t* base, uint32_t map, const std::vector<float>& times) {
    // A new object has no decoded frame to start from, so the order of times alone decides which
    // steps are taken: a list of one time is a jump, a falling list is backward play.
    FnAnim* a = Make(base, map);
    std::vector<std::vector<float>> out;
    for (float t : times) {
      // The pose is new for each time, so a bone that is not written cannot pass with the value of
      // the time before.
      auto pose = Pose(2 * kBones + 1);
      EXPECT_TRUE(a->EvalSQT(t, pose.data(), nullptr));
      out.push_back(pose);
    }
    Pool()->DeleteFnAnimAux(a);
    return out;
  }
  // levels: the step quantisation of the kind; key: its key quantum. Both keep
  // the error of a decoded component within half a quantum, plus w's share.
  void CheckKind(uint32_t (*write)(tw::Blob&, const tw::DeltaQSpec&), float levels, float key) {
    for (const RotationCase& c : RotationCurves()) {
      const tw::DeltaQSpec plan = RotationSpec(c, kBones);
      // The spread is the widest range of frame-to-frame change found in any one component of any
      // bone. The step quantum grows with it, so it sets the tolerance.
      float spread = 0;
      for (int b = 0; b < kBones; ++b)
        for (int k = 0; k < 4; ++k) {
          float lo = 0, hi = 0;
          for (int f = 1; f < c.frames; ++f) {
            const float* q1 = &plan.frames[f][b].x;
            const float* q0 = &plan.frames[f - 1][b].x;
            const float d = q1[k] - q0[k];
            // The first difference seeds both bounds; starting from 0 would widen the range for a
            // component that only rises or only falls.
            lo = f == 1 ? d : std::min(lo, d);
            hi = f == 1 ? d : std::max(hi, d);
          }
          spread = std::max(spread, hi - lo);
        }
      // The tolerance is four times one step quantum plus one key quantum. For the still curve the
      // spread is 0 and only the key counts: with DeltaQ 4 * 2 / 32767, about 0.00024.
      const float tolerance = 4.0f * (spread / levels + key);
      tw::Blob blob;
      const uint32_t map = write(blob, plan);
      uint8_t* base = Place(blob);
      std::vector<float> forward;
      for (int f = 0; f < c.frames; ++f) forward.push_back(static_cast<float>(f));
      const auto played = Play(base, map, forward);
      for (int f = 0; f < c.frames; ++f) {
        for (int b = 0; b < kBones; ++b)
          EXPECT_LT(QuatDistance(Quat(played[f], 2 * b + 1), plan.frames[f][b]), tolerance)
              << c.name << " frame " << f << " bone " << b;
        EXPECT_LT(QuatDistance(Quat(played[f], 0), plan.constants[0]), tolerance) << c.name;
      }
      // Jumping (a fresh object per time) and playing backward agree with
      // playing forward, at stored frames and between them.
      std::vector<float> times;
      // Half frames bring interpolation in: 20 frames give the 39 times 0, 0.5, up to 19.
      for (float t = 0; t <= c.frames - 1; t += 0.5f) times.push_back(t);
      const auto fwd = Play(base, map, times);
      std::vector<float> back(times.rbegin(), times.rend());
      const auto bwd = Play(base, map, back);
      for (size_t i = 0; i < times.size(); ++i) {
        const auto jumped = Play(base, map, {times[i]});
        for (int b = 0; b < kBones; ++b)
          for (int k = 0; k < 4; ++k) {
            // Forward play must match a jump bit for bit, since both reach a frame by adding steps
            // to the same key.
            EXPECT_EQ(fwd[i][(2 * b + 1) * 12 + 4 + k], jumped[0][(2 * b + 1) * 12 + 4 + k]) << c.name << " t " << times[i];
            // Backward play may subtract steps, which rounds differently, so it is only compared
            // to within 1e-4. Its list is reversed, hence the mirrored index.
            EXPECT_NEAR(fwd[i][(2 * b + 1) * 12 + 4 + k], bwd[times.size() - 1 - i][(2 * b + 1) * 12 + 4 + k], 1e-4f)
                << c.name << " t " << times[i];
          }
      }
    }
  }
};

TEST_F(DeltaRotationTest, DeltaQDecodesWithinQuantisation) { CheckKind(tw::WriteDeltaQ, 127.0f, 2.0f / 32767.0f); }
// The coarser levels and key widen the tolerance: the still curve is allowed 8 / 4095, about
// 0.002.
TEST_F(DeltaRotationTest, DeltaQFastDecodesWithinQuantisation) { CheckKind(tw::WriteDeltaQFast, 63.0f, 2.0f / 4095.0f); }

TEST_F(DeltaRotationTest, DeltaQLengthsAndFrameTimes) {
  tw::DeltaQSpec s = RotationSpec(RotationCurves()[0], 1);
  s.frames.resize(3);
  // Frame 0 has time 0 and is not listed, so three frames need two entries. The length is the last
  // time plus one, 10 + 1 = 11.
  s.frameTimes = {4, 10};
  tw::Blob blob;
  uint8_t* base = nullptr;
  const uint32_t map = tw::WriteDeltaQ(blob, s);
  base = Place(blob);
  FnAnim* a = Make(base, map);
  float len = 0;
  ASSERT_TRUE(a->GetLength(len));
  EXPECT_EQ(len, 11.0f);
  auto pose = Pose(2);
  // A case names the two stored frames and the fraction between them. Time 7 lies between 4 and
  // 10, so f = 3 / 6 = 0.5. Past the last frame the pose holds, but before the first it
  // extrapolates: -3 over a gap of 4 gives -0.75.
  struct Case {
    float t;
    int from, to;
    float f;
  } cases[] = {{2, 0, 1, 0.5f}, {7, 1, 2, 0.5f}, {12, 2, 2, 0.0f}, {4, 1, 1, 0.0f}, {-3, 0, 1, -0.75f}};
  // Floats 16 to 19 are the rotation of bone 1, the only animated bone of this spec. The same
  // object serves each call, so the cases also jump back and forth in time.
  auto at = [&](float t) {
    auto p = Pose(2);
    a->EvalSQT(t, p.data(), nullptr);
    return std::vector<float>(p.begin() + 16, p.begin() + 20);
  };
  const auto k0 = at(0), k1 = at(4), k2 = at(10);
  const std::vector<float>* keys[] = {&k0, &k1, &k2};
  for (const Case& c : cases) {
    const auto got = at(c.t);
    float q[4], len2 = 0;
    for (int i = 0; i < 4; ++i) {
      // The expected value is a plain mix of the components, scaled to unit length below; it is
      // not a spherical interpolation.
      q[i] = (*keys[c.from])[i] + c.f * ((*keys[c.to])[i] - (*keys[c.from])[i]);
      len2 += q[i] * q[i];
    }
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], q[i] / std::sqrt(len2), 1e-5f) << "t " << c.t;
  }
}

TEST_F(DeltaRotationTest, SingleStoredFrameReadsNoTableAndNeverInterpolates) {
  for (bool table : {false, true}) {
    tw::DeltaQSpec s = RotationSpec(RotationCurves()[0], 2);
    s.frames.resize(1);
    if (table) s.frameTimes = {};
    tw::Blob blob;
    const uint32_t map = tw::WriteDeltaQ(blob, s);
    uint8_t* base = Place(blob);
    // A frame time table of no entries still has a reference: point it at the
    // very end of the data, where any read would leave the placed bytes.
    if (table) WriteBE32(base + map + 8, MEMHostToWord(base + blob.Size()));
    FnAnim* a = Make(base, map);
    float len = 0;
    a->GetLength(len);
    EXPECT_EQ(len, 1.0f);
    auto p0 = Pose(4), p1 = Pose(4);
    a->EvalSQT(0.0f, p0.data(), nullptr);
    a->EvalSQT(13.7f, p1.data(), nullptr);
    // With one frame there is no second one to mix in, so a fractional time far past the end gives
    // exactly the same pose.
    EXPECT_EQ(p0, p1);
    EXPECT_LT(QuatDistance(Quat(p0, 1), s.frames[0][0]), 2e-3f);
  }
}

TEST_F(DeltaRotationTest, MasksLimitTheBonesAndTheCacheRecovers) {
  const RotationCase c = RotationCurves()[0];
  const tw::DeltaQSpec plan = RotationSpec(c, kBones);
  using Writer = uint32_t (*)(tw::Blob&, const tw::DeltaQSpec&);
  for (Writer write : {Writer(tw::WriteDeltaQ), Writer(tw::WriteDeltaQFast)}) {
    tw::Blob blob;
    const uint32_t map = write(blob, plan);
    uint8_t* base = Place(blob);
    FnAnim* a = Make(base, map);
    BoneMask mask(false), other(false);
    mask.SetBone(3, true);  // the second animated bone
    other.SetBone(1, true);
    auto pose = Pose(7, 5.0f);
    // This unmasked evaluation brings the animated bones to frame 4, which gives the masked call
    // below something to leave behind.
    a->EvalSQT(4.0f, pose.data(), nullptr);
    // The 5 marks the constant bone: if the masked call wrote constants regardless of the mask,
    // the mark would be gone.
    pose[0 * 12 + 4] = 5.0f;
    a->EvalSQT(5.0f, pose.data(), &mask);
    EXPECT_EQ(pose[1 * 12 + 4], Play(base, map, {4.0f})[0][1 * 12 + 4]);  // bone 1 left at frame 4
    auto ref5 = Play(base, map, {5.0f})[0];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pose[3 * 12 + 4 + k], ref5[3 * 12 + 4 + k]);
    EXPECT_EQ(pose[0 * 12 + 4], 5.0f);  // the constant bone is not in the mask
    // Alternating masks, then an unmasked evaluation: every bone is right.
    for (int i = 0; i < 4; ++i) a->EvalSQT(6.0f + i, pose.data(), i % 2 ? &mask : &other);
    a->EvalSQT(9.5f, pose.data(), nullptr);
    const auto ref = Play(base, map, {9.5f})[0];
    // Exact equality with a fresh object shows that no bone was stepped on from a frame it had not
    // reached.
    for (int b : {0, 1, 3, 5})
      for (int k = 0; k < 4; ++k) EXPECT_EQ(pose[b * 12 + 4 + k], ref[b * 12 + 4 + k]) << b;
    Pool()->DeleteFnAnimAux(a);
  }
}

TEST_F(DeltaRotationTest, ReverseSumSwitchChangesOnlyHowBackwardStepsAreMade) {
  const RotationCase c = RotationCurves()[2];  // bins of 8 frames
  const tw::DeltaQSpec plan = RotationSpec(c, kBones);
  tw::Blob blob;
  const uint32_t map = tw::WriteDeltaQ(blob, plan);
  uint8_t* base = Place(blob);
  // Going from 5 to 2 stays within the first bin of 8, so the backward step can be made by
  // subtraction. This run must come before the switch is cleared, because the switch is shared by
  // the class and not held by one object.
  const auto with = Play(base, map, {5.0f, 2.0f});
  FnAnim::gReverseDeltaSumEnabled = 0;
  const auto without = Play(base, map, {5.0f, 2.0f});
  const auto fresh = Play(base, map, {2.0f});
  EXPECT_EQ(without[1], fresh[0]);  // key reloaded, records 0 and 1 added
  // Subtracting steps from frame 5 rounds differently from adding them to the key, so this path is
  // only close, not equal.
  for (size_t i = 0; i < fresh[0].size(); ++i) EXPECT_NEAR(with[1][i], fresh[0][i], 1e-5f);
}

TEST_F(DeltaRotationTest, FastChannelReusesTheNextFrame) {
  const RotationCase c = RotationCurves()[2];
  const tw::DeltaQSpec plan = RotationSpec(c, kBones);
  tw::Blob blob;
  const uint32_t map = tw::WriteDeltaQFast(blob, plan);
  uint8_t* base = Place(blob);
  // 4.5 then 5.5, and 5.5 then 4.5: each pose equals the one a fresh object
  // computes, so the exchanged areas hold the right frames.
  // Forward the exchanged areas hold exactly what a fresh object computes;
  // backward the current frame is reached by subtracting, to rounding.
  const std::vector<float> forward{4.5f, 5.5f, 6.5f}, backward{5.5f, 4.5f, 3.5f};
  // A time of 4.5 needs frames 4 and 5, and 5.5 needs 5 and 6, so one decoded frame can serve
  // twice. The times here touch frames 3 to 7, all within the first bin of 8, so no new key comes
  // between.
  const auto fwd = Play(base, map, forward);
  const auto bwd = Play(base, map, backward);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fwd[i], Play(base, map, {forward[i]})[0]) << forward[i];
    const auto fresh = Play(base, map, {backward[i]})[0];
    for (size_t k = 0; k < fresh.size(); ++k) EXPECT_NEAR(bwd[i][k], fresh[k], 1e-5f) << backward[i];
  }
  // Results are never renormalised: a key of all zero fields reads (-1,-1,-1,-1).
  tw::DeltaQSpec zero;
  zero.binShift = 0;
  zero.bones = {0};
  // This key is not a unit quaternion: its length is 2, so renormalising would turn the components
  // into -0.5.
  zero.frames = {{{-1, -1, -1, -1}}};
  tw::Blob zb;
  const uint32_t zmap = tw::WriteDeltaQFast(zb, zero);
  const auto z = Play(Place(zb), zmap, {0.0f})[0];
  for (int k = 0; k < 4; ++k) EXPECT_EQ(z[4 + k], -1.0f);
}

TEST_F(DeltaRotationTest, SingleAxisBonesComposeTheirConstantAngles) {
  struct Case {
    uint8_t axis;
    float a1, a2;
  } cases[] = {{0, 0.3f, -0.2f}, {1, 0.3f, -0.2f}, {2, -0.7f, 0.1f}, {5, 0.2f, 0.4f}};
  for (const Case& c : cases) {
    tw::DeltaSingleQSpec s;
    s.binShift = 2;
    // The entry lists the bone, its moving axis and two fixed angles. Only the angle about the
    // moving axis is stored per frame.
    s.bones = {{2, c.axis, c.a1, c.a2}};
    for (int f = 0; f < 11; ++f) s.angles.push_back({0.5f + 0.1f * std::sin(0.6f * f)});
    tw::Blob blob;
    const uint32_t map = tw::WriteDeltaSingleQ(blob, s);
    uint8_t* base = Place(blob);
    std::vector<float> times;
    for (int f = 0; f < 11; ++f) times.push_back(static_cast<float>(f));
    const auto played = Play(base, map, times);
    const auto back = Play(base, map, std::vector<float>(times.rbegin(), times.rend()));
    for (int f = 0; f < 11; ++f) {
      const float theta = s.angles[f][0];
      // The fixed angles fill the places the moving one leaves free, in order. This first layout
      // already suits axis 2: with axis 5, angles 0.2 and 0.4, the triple is 0.2, 0.4, theta.
      float e[3] = {c.a1, c.a2, 0};
      if (c.axis == 0) e[0] = theta, e[1] = c.a1, e[2] = c.a2;
      if (c.axis == 1) e[0] = c.a1, e[1] = theta, e[2] = c.a2;
      // An axis above 2 is treated like 2, which the case with axis 5 covers.
      if (c.axis >= 2) e[2] = theta;
      float want[4];
      EulToQuat(e, want);
      EXPECT_LT(QuatDistance(Quat(played[f], 2), {want[0], want[1], want[2], want[3]}), 1.5e-2f)
          << int(c.axis) << " frame " << f;
      // Whole poses are compared exactly, which subtraction could not promise.
      EXPECT_EQ(played[f], back[10 - f]) << "backward play reloads and steps forward";
    }
  }
}

TEST_F(DeltaRotationTest, FloatChannelsDecodeWithinQuantisation) {
  struct Case {
    const char* name;
    int components;
    std::function<float(int channel, int comp, float t)> curve;
    int frames, binShift;
  } cases[] = {
      {"translation walk", 3, [](int ch, int m, float t) { return 0.3f * t * (m + 1) + ch; }, 17, 2},
      {"bouncing", 3, [](int ch, int m, float t) { return std::sin(0.4f * t + m + ch) * 2.0f; }, 30, 3},
      {"weight", 1, [](int ch, int, float t) { return 0.5f + 0.5f * std::cos(0.3f * t + ch); }, 12, 1},
      {"flat", 1, [](int, int, float) { return 4.0f; }, 5, 2},
  };
  for (const Case& c : cases) {
    tw::DeltaFSpec s;
    s.components = c.components;
    s.binShift = c.binShift;
    // These are the x translations of bones 0, 1 and 3, since 20 = 12 + 8 and 44 = 36 + 8. The
    // constant channel at 32 is bone 2, in the gap between them.
    s.channels = {8, 20, 44};
    for (int f = 0; f < c.frames; ++f) {
      std::vector<float> v;
      for (int ch = 0; ch < 3; ++ch)
        for (int m = 0; m < c.components; ++m) v.push_back(c.curve(ch, m, static_cast<float>(f)));
      // Values run by channel and then by component, so component m of channel ch is at ch *
      // components + m. The checks below use the same formula.
      s.frames.push_back(v);
    }
    s.constantChannels = {32};
    for (int m = 0; m < c.components; ++m) s.constants.push_back(9.0f + m);
    tw::Blob blob;
    const uint32_t map = tw::WriteDeltaF(blob, s);
    uint8_t* base = Place(blob);
    std::vector<float> times;
    for (int f = 0; f < c.frames; ++f) times.push_back(static_cast<float>(f));
    const auto played = Play(base, map, times);
    for (int f = 0; f < c.frames; ++f)
      for (int ch = 0; ch < 3; ++ch)
        for (int m = 0; m < c.components; ++m) {
          float lo = 1e9f, hi = -1e9f;
          for (const auto& fr : s.frames) lo = std::min(lo, fr[ch * c.components + m]), hi = std::max(hi, fr[ch * c.components + m]);
          // The tolerance follows the range of the curve itself: the walk's first component covers
          // 0.3 * 16 = 4.8, which allows 0.024, while the flat curve is left with 1e-5.
          const float tol = (hi - lo) / 200.0f + 1e-5f;
          EXPECT_NEAR(played[f][s.channels[ch] + m], s.frames[f][ch * c.components + m], tol) << c.name << " " << f;
        }
    EXPECT_EQ(played[0][32], 9.0f);
    // Forward, backward and jumping agree, between frames too.
    std::vector<float> half;
    for (float t = 0; t <= c.frames - 1; t += 0.5f) half.push_back(t);
    const auto fwd = Play(base, map, half);
    const auto bwd = Play(base, map, std::vector<float>(half.rbegin(), half.rend()));
    for (size_t i = 0; i < half.size(); ++i) {
      const auto jumped = Play(base, map, {half[i]})[0];
      EXPECT_EQ(fwd[i], jumped) << c.name << " " << half[i];
      // As with rotations, backward play is held to a tolerance where the forward comparison above
      // is exact.
      for (size_t k = 0; k < jumped.size(); ++k) EXPECT_NEAR(bwd[half.size() - 1 - i][k], jumped[k], 1e-4f);
    }
  }
}

TEST_F(DeltaRotationTest, FloatChannelsServeAsWeightTracksAndMaskByBone) {
  tw::DeltaFSpec s;
  s.components = 1;
  s.binShift = 2;
  // For weights a channel number is simply an index into the output array, with no bone layout
  // implied.
  s.channels = {0, 25};
  for (int f = 0; f < 8; ++f) s.frames.push_back({0.1f * f, 1.0f - 0.1f * f});
  tw::Blob blob;
  const uint32_t map = tw::WriteDeltaF(blob, s);
  uint8_t* base = Place(blob);
  FnAnim* a = Make(base, map);
  float w[30] = {};
  EXPECT_TRUE(a->EvalWeights(2.5f, w));
  // Halfway between frames 2 and 3 the rising track is at 0.25 and the falling one at 0.75.
  EXPECT_NEAR(w[0], 0.25f, 2e-3f);
  EXPECT_NEAR(w[25], 0.75f, 2e-3f);
  BoneMask mask(false);
  // A mask still works on bones, taking float / 12 as the bone: 25 / 12 rounds down to 2, and
  // float 0 belongs to bone 0.
  mask.SetBone(2, true);  // float 25 is bone 2
  float out[30] = {};
  a->EvalSQT(3.0f, out, &mask);
  // Bone 0 is not in the mask, so the output keeps its starting 0 although the track holds 0.3 at
  // this frame.
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[25], 0.7f, 2e-3f);
  BoneMask count;
  int n = 0, lo = -1, hi = -1;
  EXPECT_TRUE(a->GetAnimatedBonesAux(&count, n, lo, hi));
  // Bones 0 and 2 have channels and bone 1 has none, so the count is 2 although the range runs
  // from 0 to 2.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 2);
}

}  // namespace
}  // namespace animtest

namespace animtest {
namespace {

TEST(DeltaWRule, OvershootNormalisesAndZeroesW) {
  // In the first two cases w follows from unit length: 1 - 0.36 = 0.64, so w is 0.8 with the sign
  // the flag asks for. In the last the squares sum to 1.28, more than 1, so the vector is divided
  // by its length of about 1.131 and w becomes 0.
  struct Case {
    float x, y, z;
    bool negative;
    float want[4];
  } cases[] = {
      {0.6f, 0.0f, 0.0f, false, {0.6f, 0, 0, 0.8f}},
      {0.6f, 0.0f, 0.0f, true, {0.6f, 0, 0, -0.8f}},
      {0.8f, 0.8f, 0.0f, false, {0.70710677f, 0.70710677f, 0, 0}},
  };
  for (const Case& c : cases) {
    // The 5 in w is a mark that the rule must overwrite.
    float q[4] = {c.x, c.y, c.z, 5};
    ApplyWRule(q, c.negative);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], c.want[k], 1e-6f) << k;
  }
}

TEST_F(DeltaRotationTest, MaskedFloatChannelsNeedNoFixedBoneTable) {
  // More channels than a fixed 80-entry table would hold, evaluated masked.
  tw::DeltaFSpec s;
  s.components = 1;
  s.binShift = 1;
  // One channel per bone, at its y translation. The last index is 119 * 12 + 9 = 1437, too large
  // for a byte.
  for (int ch = 0; ch < 120; ++ch) s.channels.push_back(static_cast<uint16_t>(ch * 12 + 9));
  for (int f = 0; f < 4; ++f) s.frames.push_back(std::vector<float>(120, static_cast<float>(f)));
  tw::Blob blob;
  const uint32_t map = tw::WriteDeltaF(blob, s);
  FnAnim* a = Make(Place(blob), map);
  BoneMask mask(false);
  mask.SetBone(100, true);
  // The fill of -1 differs from the stored values 0 to 3, so a write to a neighbour of bone 100
  // would show.
  auto pose = Pose(120, -1.0f);
  EXPECT_TRUE(a->EvalSQT(3.0f, pose.data(), &mask));
  EXPECT_NEAR(pose[100 * 12 + 9], 3.0f, 1e-3f);
  EXPECT_EQ(pose[99 * 12 + 9], -1.0f);
  EXPECT_EQ(pose[101 * 12 + 9], -1.0f);
}

}  // namespace
}  // namespace animtest
