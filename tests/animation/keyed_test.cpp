// Stateless key-framed channels, delta-compressed data with its four channel
// kinds, and pose animations.
#include "anim_fixture.h"

#include "animation/DeltaChan.h"
#include "animation/DeltaCompressedData.h"
#include "animation/PoseAnim.h"
#include "animation/StatelessQ.h"

namespace animtest {
namespace {

using KeyedTest = AnimTest;

// Each pair is checked in both directions with exact comparison, so these values must survive
// packing and unpacking without rounding. The top bit is the sign (0x7F00 is 1, 0xFF00 is -1), and
// one less in the high byte halves the value (0x7E00 is 0.5). Zero has the plain code 0.
TEST_F(KeyedTest, CompressedQuaternionComponents) {
  struct Case {
    uint16_t h;
    float v;
  } cases[] = {{0x7F00, 1.0f}, {0xFF00, -1.0f}, {0x7E00, 0.5f}, {0, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(DecompressQuatComponent(c.h), c.v) << c.h;
    EXPECT_EQ(tw::CompressQuatComponent(c.v), c.h) << c.v;
  }
}

// Builds a small bank with one animation, links it and asks the pool for the object made from its
// map. Both tracks share one list of key frames, so a test of the translation's key search also
// covers the times used by the rotation.
class StatelessTest : public AnimTest {
 protected:
  // Bone 1 turning about z by 0.1 a key, bone 4 constant; translations of bone
  // 1 moving 1 along x a key.
  FnAnim* Build(std::vector<uint16_t> keyFrames, int keys, bool fps = false) {
    // An empty keyFrames list means one key a frame. Otherwise it holds one entry fewer than there
    // are keys, since key 0 sits at frame 0 without an entry: {10, 20} goes with three keys.
    tw::Blob b;
    tw::StatelessF3Spec t;
    // A pose has 12 floats a bone, with the quaternion at float 4 and the translation at float 8,
    // so this is slot 20, bone 1's x.
    t.outIdx = {1 * 12 + 8};
    // The x value equals the key's index, so the evaluated translation directly reads as the
    // fractional key position that the search arrived at.
    for (int k = 0; k < keys; ++k) t.keys.push_back({{static_cast<float>(k), 0.5f, -2.0f}});
    t.keyFrames = keyFrames;
    t.constantIdx = {4 * 12 + 8};
    t.constants = {{7, 8, 9}};
    // The translation track has to be written before the rotation spec, which stores its offset in
    // the blob.
    const int64_t trans = tw::WriteStatelessF3(b, t);
    tw::StatelessQSpec q;
    q.bones = {1};
    for (int k = 0; k < keys; ++k) q.keys.push_back({AxisAngle(0, 0, 1, 0.1f * k)});
    q.keyFrames = keyFrames;
    q.constantBones = {4};
    q.constants = {{0, 0, 0, 1}};
    q.translation = trans;
    // Like the translation, the attribute list must be in the blob before WriteStatelessQ, which
    // records where it is.
    if (fps) q.attributes = tw::WriteAttributes(b, {{1, tw::ByteAttribute(30)}});
    const uint32_t map = tw::WriteStatelessQ(b, q);
    const uint32_t bank = tw::WriteBank(b, {{"walk", map}});
    AnimBank* ab = LinkBank(b, bank);
    return Pool()->NewFnAnimAux(ab->GetAnim(0));
  }
  // (the key blend position of bone 1's x translation)
  static float KeyPosition(FnAnim* a, float t) {
    // Five bones are needed because the constant tracks write to bone 4.
    auto pose = Pose(5);
    a->EvalSQT(t, pose.data(), nullptr);
    return pose[1 * 12 + 8];
  }
};

TEST_F(StatelessTest, KeySearchWithAndWithoutKeyFrames) {
  FnAnim* every = Build({}, 10);
  struct Case {
    float t, pos;
  } plain[] = {{2.5f, 2.5f}, {9.2f, 9.0f}, {-0.5f, -0.5f}, {0, 0}, {4, 4}};
  // With a key on each frame the position is the time itself. Past the last key it holds (9.2
  // gives 9), while before frame 0 the first two keys are extended backwards (-0.5 gives -0.5).
  for (const Case& c : plain) EXPECT_NEAR(KeyPosition(every, c.t), c.pos, 1e-3f) << c.t;
  float len = 0;
  every->GetLength(len);
  EXPECT_EQ(len, 10.0f);
  FnAnim* listed = Build({10, 20}, 3);
  // Time 12 lies two tenths of the way from frame 10 to frame 20, hence position 1.2. From the
  // last listed frame on, key 2 is held, so 20 and 25 both give 2.
  const Case keyed[] = {{5, 0.5f}, {15, 1.5f}, {25, 2.0f}, {20, 2.0f}, {12, 1.2f}, {3, 0.3f}};
  for (const Case& c : keyed) EXPECT_NEAR(KeyPosition(listed, c.t), c.pos, 1e-3f) << c.t;
  listed->GetLength(len);
  // The length is the last key's frame plus one, 20 + 1, and not the number of keys.
  EXPECT_EQ(len, 21.0f);
  // One key leaves no neighbour to blend with, so a time well past it must still give key 0's
  // value.
  FnAnim* single = Build({}, 1);
  EXPECT_NEAR(KeyPosition(single, 3.5f), 0.0f, 1e-6f);
}

TEST_F(StatelessTest, RotationsConstantsAndObjectIdentity) {
  FnAnim* a = Build({}, 4);
  auto pose = Pose(5);
  a->EvalSQT(1.5f, pose.data(), nullptr);
  // Time 1.5 falls halfway between keys 1 and 2, which are turned by 0.1 and 0.2. The expected
  // components are therefore plain averages of these two quaternions.
  const tw::Quat q1 = AxisAngle(0, 0, 1, 0.1f), q2 = AxisAngle(0, 0, 1, 0.2f);
  // Per-component blend, not renormalised; components are 8-bit mantissas.
  EXPECT_NEAR(pose[12 + 6], 0.5f * (q1.z + q2.z), 2e-3f);
  EXPECT_NEAR(pose[12 + 7], 0.5f * (q1.w + q2.w), 4e-3f);
  EXPECT_EQ(pose[4 * 12 + 7], 1.0f);
  EXPECT_EQ(pose[4 * 12 + 8], 7.0f);
  // One object per map, whatever the number of requests; deleting keeps it.
  AnimMemoryMap* map = static_cast<FnAnimMemoryMap*>(a)->GetAnimMemoryMap();
  EXPECT_EQ(Pool()->NewFnAnimAux(map), a);
  // The pool's usage is taken before the delete and compared after the next request. It must not
  // move, because this object is tied to its map and deleting it frees no pool block.
  const unsigned used = Pool()->GetMemoryPoolUsageAux();
  Pool()->DeleteFnAnimAux(a);
  EXPECT_EQ(Pool()->NewFnAnimAux(map), a);
  EXPECT_EQ(Pool()->GetMemoryPoolUsageAux(), used);
  BoneMask bones;
  int n = 0, lo = 0, hi = 0;
  EXPECT_TRUE(a->GetAnimatedBones(&bones, n, lo, hi));
  EXPECT_EQ(n, 1);  // bone 1 (rotation and translation); the constant bone 4 is not reported
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);
}

TEST_F(StatelessTest, SecondsUseTheFrameRateAttribute) {
  // Forty keys keep the expected frame well inside the track: 0.5 seconds at 30 frames a second is
  // frame 15, and key 15 has x = 15.
  FnAnim* a = Build({}, 40, true);
  a->UseFPS(true);
  EXPECT_NEAR(KeyPosition(a, 0.5f), 15.0f, 1e-2f);
  FnAnim* none = Build({}, 40, false);
  none->UseFPS(true);
  EXPECT_NEAR(KeyPosition(none, 0.7f), 0.0f, 1e-6f);  // no rate: every time is 0
}

TEST_F(KeyedTest, DeltaDataFourBitStepsShareBytes) {
  // V = 3, 4-bit: two bytes a step, value 2 in the low nibble of the second.
  tw::Blob b;
  // The three rows are frames of three values each. Twelve bits a step round up to two whole
  // bytes, which leaves the upper half of the second byte unused.
  const uint32_t at = tw::WriteDeltaData(b, {{0, 0, 0}, {1, 2, 3}, {3, 2, 1}}, 4);
  uint8_t* base = Place(b);
  const auto* d = reinterpret_cast<const DeltaCompressedData*>(base + at);
  EXPECT_EQ(d->StepBytes(), 2u);
  const uint8_t* steps = base + at + 4 + 36;
  EXPECT_EQ(steps[1] >> 4, 0);  // no value 3
  float v[3];
  // Running from -1 to step 2 must add up both steps and land on the last row, {3, 2, 1}. The
  // tolerances are wide because 4-bit steps are coarse and their errors add up.
  d->DecompressValues(0, 3, -1, 2, nullptr, v);
  EXPECT_NEAR(v[0], 3, 0.2f);
  EXPECT_NEAR(v[2], 1, 0.4f);
  float part[1];
  // Decoding can begin in the middle of a step: value 2 alone, up to step 1, is the 3 of row {1,
  // 2, 3}. This reads the low nibble without touching the two values before it.
  d->DecompressValues(2, 1, -1, 1, nullptr, part);
  EXPECT_NEAR(part[0], 3, 0.4f);
}

TEST_F(KeyedTest, DeltaChannelsDecodeTheirCurves) {
  std::vector<std::vector<float>> floats;
  std::vector<std::vector<float>> quats;
  for (int f = 0; f < 12; ++f) {
    floats.push_back({std::sin(0.3f * f), 0.2f * f});
    const tw::Quat q = AxisAngle(0, 1, 0, 0.15f * f);
    quats.push_back({q.x, q.y, q.z, q.w});
  }
  for (int bits : {4, 8, 16}) {
    // The allowed error follows the step width, from 0.08 at 4 bits down to 1e-4 at 16 bits, as
    // fewer bits leave a coarser grid for each step.
    const float tol = bits == 4 ? 0.08f : bits == 8 ? 6e-3f : 1e-4f;
    tw::Blob b;
    // Slots 8 and 21 are bone 0's x and bone 1's y translation. The quaternion takes slots 16 to
    // 19, so both channels can write into the same pose without overlapping.
    const uint32_t lerp = tw::WriteDeltaChan(b, false, {8, 21}, floats, bits);
    const uint32_t quat = tw::WriteDeltaChan(b, true, {1 * 12 + 4}, quats, bits);
    uint8_t* base = Place(b);
    FnAnim* l = Make(base, lerp);
    FnAnim* q = Make(base, quat);
    float len = 0;
    l->GetLength(len);
    EXPECT_EQ(len, 12.0f);
    // Frames are visited in rising order, so each evaluation continues from the one before it and
    // any error in the running sums would show up in later frames.
    for (int f = 0; f < 12; ++f) {
      auto pose = Pose(2);
      l->EvalSQT(static_cast<float>(f), pose.data(), nullptr);
      q->EvalSQT(static_cast<float>(f), pose.data(), nullptr);
      EXPECT_NEAR(pose[8], floats[f][0], tol) << bits << " " << f;
      EXPECT_NEAR(pose[21], floats[f][1], tol) << bits << " " << f;
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(pose[16 + k], quats[f][k], tol) << bits << " " << f;
    }
    // Back to 0 resets to the initial values; a weighted step blends.
    auto p0 = Pose(2), pHalf = Pose(2), p1 = Pose(2);
    // The loop has left the channel at frame 11. Asking for 0, then 1, then 0.5 makes it go
    // backwards twice, and neither step back may keep the sums of the later frame.
    l->EvalSQT(0.0f, p0.data(), nullptr);
    l->EvalSQT(1.0f, p1.data(), nullptr);
    l->EvalSQT(0.5f, pHalf.data(), nullptr);
    EXPECT_NEAR(pHalf[21], 0.5f * (p0[21] + p1[21]), 1e-5f);
    // No tolerance is given here for any bit width: at frame 0 no compressed step has been added
    // yet.
    EXPECT_EQ(p0[8], floats[0][0]);
  }
}

TEST_F(KeyedTest, KeyedChannelsFindTheirKeysAndBlendQuaternionsShortestArc) {
  const tw::Quat a = AxisAngle(0, 0, 1, 0.2f);
  const tw::Quat b = AxisAngle(0, 0, 1, 0.6f);
  tw::Blob blob;
  // The three keys lie at frames 0, 5 and 9, the first being implied. The unequal spans of 5 and 4
  // frames make a search that assumed even spacing fail.
  const uint32_t lerp = tw::WriteKeyDeltaChan(blob, false, {0}, {5, 9}, {{0}, {10}, {30}}, 16);
  // The second key stored as -b: the blend must head back toward +b.
  const uint32_t quat = tw::WriteKeyDeltaChan(blob, true, {4}, {4}, {{a.x, a.y, a.z, a.w}, {-b.x, -b.y, -b.z, -b.w}}, 16);
  const uint32_t one = tw::WriteKeyDeltaChan(blob, false, {0}, {}, {{3}}, 16);
  uint8_t* base = Place(blob);
  FnAnim* l = Make(base, lerp);
  float len = 0;
  l->GetLength(len);
  // Last key frame 9 plus one.
  EXPECT_EQ(len, 10.0f);
  struct Case {
    float t, v;
  } cases[] = {{2.5f, 5}, {5, 10}, {7, 20}, {9, 30}, {15, 30}, {-2, 0}, {6, 15}};
  // Time 7 is halfway through the span from 5 to 9, so the value is 10 + 0.5 * 20 = 20. Unlike the
  // stateless channel, this one holds its first value before frame 0, so -2 gives 0.
  for (const Case& c : cases) {
    float out[1] = {};
    l->Eval(0, c.t, out);
    EXPECT_NEAR(out[0], c.v, 1e-3f) << c.t;
  }
  FnAnim* q = Make(base, quat);
  auto pose = Pose(1);
  q->EvalSQT(2.0f, pose.data(), nullptr);
  const tw::Quat mid = AxisAngle(0, 0, 1, 0.4f);
  // Blending a with the stored -b as they stand would nearly cancel out. Flipping the second key
  // first gives the turn halfway between 0.2 and 0.6, which is 0.4.
  EXPECT_LT(QuatDistance(pose.data() + 4, mid), 2e-3f);
  EXPECT_GT(pose[7], 0.0f);  // not the negated side
  // A single key reads no key-frame entry.
  FnAnim* o = Make(base, one);
  float v[1] = {};
  o->Eval(0, 3.5f, v);
  EXPECT_EQ(v[0], 3.0f);
  o->GetLength(len);
  EXPECT_EQ(len, 1.0f);
}

TEST_F(KeyedTest, MaskedDeltaChannelsWriteOnlyTheirBonesAndRestart) {
  std::vector<std::vector<float>> frames;
  for (int f = 0; f < 6; ++f) frames.push_back({1.0f * f, 10.0f * f});
  tw::Blob b;
  // The two values belong to bones 0 and 3, so a mask with only bone 3 leaves one of them to be
  // skipped.
  const uint32_t map = tw::WriteDeltaChan(b, false, {8, 3 * 12 + 8}, frames, 16);
  FnAnim* a = Make(Place(b), map);
  BoneMask mask(false);
  mask.SetBone(3, true);
  auto pose = Pose(4, -1.0f);
  a->EvalSQT(2.0f, pose.data(), &mask);
  // The pose was filled with -1, so a bone outside the mask shows that nothing was written to it.
  EXPECT_EQ(pose[8], -1.0f);
  EXPECT_NEAR(pose[3 * 12 + 8], 20.0f, 1e-3f);
  a->EvalSQT(4.0f, pose.data(), nullptr);  // after a masked evaluation: all groups again
  // Bone 0 was not advanced by the masked call. Going on from frame 2 would add only the steps to
  // frames 3 and 4 and give about 2, so the channel has to start over to reach 4.
  EXPECT_NEAR(pose[8], 4.0f, 1e-3f);
  EXPECT_NEAR(pose[3 * 12 + 8], 40.0f, 1e-3f);
}

TEST_F(KeyedTest, PoseAnimationsEaseBetweenPalettePoses) {
  // Palette: two poses of one quaternion and one translation.
  const tw::Quat qb = AxisAngle(1, 0, 0, 0.5f);
  // Each pose takes eight floats: a quaternion for slot 4, then a translation padded to four
  // floats for slot 8. The second pose's translation is (4, 8, 12).
  const float poses[16] = {0, 0, 0, 1, 0, 0, 0, 0, qb.x, qb.y, qb.z, qb.w, 4, 8, 12, 0};
  const uint16_t idx[2] = {4, 8};
  PosePalette palette{poses, idx, 0, 1, 1, 2};
  const PosePalette* list[1] = {&palette};
  PosePaletteBank bank{{0, 0}, list, 1};
  tw::Blob b;
  const uint32_t map = tw::WritePoseAnim(b, 0, {10, 20}, {0, 1});
  const uint32_t single = tw::WritePoseAnim(b, 0, {5}, {1});
  // This animation names palette 3 while the bank holds a single palette. Linking accepts it, and
  // the refusal comes when it is evaluated.
  const uint32_t badPalette = tw::WritePoseAnim(b, 3, {5}, {1});
  AnimBank* ab = LinkBank(b, tw::WriteBank(b, {{"a", map}, {"b", single}, {"c", badPalette}}));
  FnAnim* a = Pool()->NewFnAnimAux(ab->GetAnim(0));
  struct Case {
    float t, w;
  } cases[] = {{15, 0.5f}, {12.5f, 0.15625f}, {3, 0}, {25, 1}, {10, 0}, {20, 1}};
  // The weight follows 3u^2 - 2u^3 between the key frames 10 and 20. At 12.5, u is 0.25 and the
  // weight 0.1875 - 0.03125 = 0.15625. Outside the keys the nearest pose is held.
  for (const Case& c : cases) {
    float out[12] = {};
    ASSERT_TRUE(a->EvalPose(c.t, &bank, out));
    EXPECT_NEAR(out[8], 4 * c.w, 1e-5f) << c.t;
  }
  // Starting from -1 shows that GetLength really stores its 0.
  float len = -1;
  a->GetLength(len);
  EXPECT_EQ(len, 0.0f);
  float out[12] = {};
  FnAnim* s = Pool()->NewFnAnimAux(ab->GetAnim(1));
  // With one key the time does not matter: frame 0 lies before the key at 5 and still gets pose 1,
  // whose y translation is 8.
  EXPECT_TRUE(s->EvalPose(0, &bank, out));
  EXPECT_EQ(out[9], 8.0f);
  EXPECT_FALSE(Pool()->NewFnAnimAux(ab->GetAnim(2))->EvalPose(0, &bank, out));
}

}  // namespace
}  // namespace animtest
