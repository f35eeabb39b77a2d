/*
 * Checks the skeleton's still pose, its global and skinning matrices, mirroring, bone masks and
 * the validation of loaded data. Most tests write a skeleton into a blob, map it in memory, fill a
 * pose of 12 floats a bone and compare the result with values worked out by hand. Matrices use row
 * vectors, so a global transform has its translation in the last row. The closing tests feed
 * broken bone tables to the loader and to Skeleton::Check, which must turn them down.
 */
#include "anim_fixture.h"

#include "graphics/runtime/transform.h"

namespace animtest {
namespace {

class SkeletonTest : public AnimTest {
 protected:
  // Bone 0 at (1, 0, 0); bone 1 its child, turned a quarter about z, at (0, 2, 0)
  // below it, with the inverse of its rest global transform as inverse bind.
  static std::vector<tw::BoneSpec> TwoBones() {
    std::vector<tw::BoneSpec> bones(2);
    bones[0].translation[0] = 1;
    bones[0].mirror = 0;
    bones[1].parent = 0;
    bones[1].mirror = 1;
    const float s = std::sqrt(0.5f);
    bones[1].rotation = {0, 0, s, s};
    bones[1].translation[1] = 2;
    // Bone 1's rest global is a quarter turn about z placed at (1, 2, 0). The inverse has the
    // transposed rotation, and its last row is the negated position taken through that rotation:
    // (-2, 1, 0).
    const float inv[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, 0, 1};
    std::memcpy(bones[1].inverseBind, inv, sizeof inv);
    bones[0].inverseBind[12] = -1;
    return bones;
  }
  Skeleton* Build(const std::vector<tw::BoneSpec>& bones, const std::vector<float>& factors = {}) {
    tw::Blob b;
    const uint32_t at = tw::WriteSkeleton(b, bones, factors);
    return MapAt<Skeleton>(Place(b), at);
  }
};

// Elements are compared row by row. Taking the array by reference fixes its size at 16, so a
// shorter list of expected values does not go unnoticed as a pointer would.
void ExpectMatrix(const VornGL::Transform& m, const float (&want)[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], want[i], 1e-5f) << "element " << i;
}

TEST_F(SkeletonTest, StillPoseFillsEveryFloatAndHonoursTheMask) {
  Skeleton* s = Build(TwoBones());
  auto pose = Pose(2, 7.0f);
  BoneMask mask(false);
  mask.SetBone(1, true);
  s->GetStillPose(pose.data(), &mask);
  EXPECT_EQ(pose[0], 7.0f);  // bone 0 untouched
  // The layout of one bone: scale, a factor in float 3, the quaternion, the translation and a
  // closing 1. The factor is 1 when the skeleton has no factor list.
  const float want1[12] = {1, 1, 1, 1, 0, 0, std::sqrt(0.5f), std::sqrt(0.5f), 0, 2, 0, 1};
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(pose[12 + k], want1[k]) << k;
  Skeleton* f = Build(TwoBones(), {-1.0f, 0.5f});
  f->GetStillPose(pose.data(), nullptr);
  // Factors from the list go to float 3 of their own bone and leave float 11 at 1.
  EXPECT_EQ(pose[3], -1.0f);
  EXPECT_EQ(pose[15], 0.5f);
  EXPECT_EQ(pose[11], 1.0f);
}

TEST_F(SkeletonTest, SkinMatricesMatchHandComputedOnes) {
  Skeleton* s = Build(TwoBones());
  auto pose = Pose(2);
  s->GetStillPose(pose.data(), nullptr);
  pose[10] = 3.0f;  // bone 0 moved 3 along z
  VornGL::Transform out[2];
  s->PoseSQTToGlobal(pose.data(), out, nullptr);
  // The child inherits the 3 along z from its parent: its own offset (0, 2, 0) is added to the
  // parent's (1, 0, 3), giving (1, 2, 3) in the last row.
  ExpectMatrix(out[1], {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  // Skinning = inverse bind x global, handed over transposed: both bones carry
  // the 3 along z in their last column.
  BoneMask onlyChild(false);
  onlyChild.SetBone(1, true);
  VornGL::Transform skin[2];
  skin[0].BuildIdentity();
  // Bone 0 is outside the mask, yet its global is still needed for the child's. A mask may limit
  // what is written but not the parent transforms this depends on.
  s->PoseSQTToSkin(pose.data(), skin, &onlyChild);
  ExpectMatrix(skin[1], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1});
  s->PoseSQTToSkin(pose.data(), skin, nullptr);
  ExpectMatrix(skin[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1});
}

TEST_F(SkeletonTest, XColumnFactorAppliesToGlobalsNotToTheSingleBoneChain) {
  Skeleton* s = Build(TwoBones());
  auto pose = Pose(2);
  s->GetStillPose(pose.data(), nullptr);
  // The factor scales the x column of the global matrix, so -1 flips that axis while the
  // translation stays at x = 1. The single-bone call ignores the factor and returns the unflipped
  // matrix.
  pose[3] = -1.0f;
  VornGL::Transform out[2];
  s->PoseSQTToGlobal(pose.data(), out, nullptr);
  ExpectMatrix(out[0], {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
  VornGL::Transform one;
  s->PoseBoneSQTToGlobal(0, pose.data(), one);
  ExpectMatrix(one, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
  // Puts the factor back to 1 for the check of the two-bone chain.
  pose[3] = 1.0f;
  s->PoseBoneSQTToGlobal(1, pose.data(), one);
  ExpectMatrix(one, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1});
  s->PoseBoneSQTToGlobal(5, pose.data(), one);  // no such bone: identity
  ExpectMatrix(one, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// Several bones at once share their chains' common part, and each global is
// the one-bone call's to the bit: on a branching skeleton in a turned pose, and
// on a wide one with more bones asked for than are kept along the way.
TEST_F(SkeletonTest, SeveralBonesAtOnceAreTheOneBoneGlobalsToTheBit) {
  struct Case {
    std::vector<int> parents;
    std::vector<int> asked;
  } cases[] = {
      {{-1, 0, 1, 1, 0, 4, 5}, {2, 3, 6, 2, 0, 9, -1, 1, 5}},
      {{-1, 0, 1, 2, 3, 4, 5, 6}, {7, 3, 7, 0}},
      {std::vector<int>(41, 0), {}},
  };
  // The third case is a root with 40 direct children. Asking from the last bone to the first
  // brings each child before the root they share.
  cases[2].parents[0] = -1;
  for (int b = 40; b >= 0; --b) cases[2].asked.push_back(b);
  for (const Case& c : cases) {
    std::vector<tw::BoneSpec> bones(c.parents.size());
    for (size_t b = 0; b < bones.size(); ++b) {
      bones[b].parent = c.parents[b];
      bones[b].mirror = int(b);
    }
    Skeleton* s = Build(bones);
    const int n = int(bones.size());
    auto pose = Pose(n);
    s->GetStillPose(pose.data(), nullptr);
    for (int b = 0; b < n; ++b) {
      float* p = &pose[size_t(b) * 12];
      // The formulas give the bones different rotations, offsets and scales, so a result taken
      // from the wrong bone or parent would not match by accident.
      const float q[4] = {0.1f * float(b % 3), 0.3f, -0.2f * float(b % 5), 0.9f};
      const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      for (int k = 0; k < 4; ++k) p[4 + k] = q[k] / len;
      p[8] = 0.37f * float(b), p[9] = 1.13f, p[10] = -0.71f * float(b % 4);
      p[0] = p[1] = p[2] = 1.0f + 0.01f * float(b);
    }
    std::vector<VornGL::Transform> many(c.asked.size());
    s->PoseBonesSQTToGlobal(c.asked.data(), int(c.asked.size()), pose.data(), many.data());
    for (size_t j = 0; j < c.asked.size(); ++j) {
      VornGL::Transform one;
      s->PoseBoneSQTToGlobal(c.asked[j], pose.data(), one);
      // Comparing bytes demands the same operations in the same order, since even a last-bit
      // difference fails. The lists also hold repeats and the invalid bones 9 and -1, which must
      // come out just as the one-bone call gives them.
      EXPECT_EQ(0, std::memcmp(&one, &many[j], sizeof one)) << "bone " << c.asked[j];
    }
  }
}

TEST_F(SkeletonTest, MirrorInPlaceSwapsPairsAndTurnsTheRoot) {
  std::vector<tw::BoneSpec> bones(3);
  bones[0].mirror = 0;
  bones[1].parent = 0, bones[1].mirror = 2;
  bones[2].parent = 0, bones[2].mirror = 1;
  Skeleton* s = Build(bones);
  auto pose = Pose(3);
  const float root[12] = {1, 1, 1, 1, 0, 0, 0, 1, 4, 5, 6, 1};
  const float left[12] = {2, 2, 2, 1, 0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3, 1};
  const float right[12] = {3, 3, 3, 1, 0.4f, 0.5f, 0.6f, 0.7f, 7, 8, 9, 1};
  std::memcpy(&pose[0], root, sizeof root);
  std::memcpy(&pose[12], left, sizeof left);
  std::memcpy(&pose[24], right, sizeof right);
  // Source and destination are the same pose, so one bone of a pair must be kept aside before its
  // partner overwrites it.
  s->MirrorPose(pose.data(), pose.data(), true, nullptr);
  const float want0[12] = {1, 1, 1, 1, 0, 0, 0, 1, 4, 5, -6, 1};
  // Bone 1 receives bone 2's rotation and translation but keeps its own scale of 2. Mirroring
  // negates the quaternion's x and y and the translation's z, so (7, 8, 9) arrives as (7, 8, -9).
  const float want1[12] = {2, 2, 2, 1, -0.4f, -0.5f, 0.6f, 0.7f, 7, 8, -9, 1};
  const float want2[12] = {3, 3, 3, 1, -0.1f, -0.2f, 0.3f, 0.9f, 1, 2, -3, 1};
  for (int k = 0; k < 12; ++k) {
    EXPECT_FLOAT_EQ(pose[k], want0[k]) << k;
    EXPECT_FLOAT_EQ(pose[12 + k], want1[k]) << k;
    EXPECT_FLOAT_EQ(pose[24 + k], want2[k]) << k;
  }
  // Turning the root: (0, 0, 0, 1) becomes (0, 1, 0, 0), translation x, z negated.
  s->MirrorPose(pose.data(), pose.data(), false, nullptr);
  // The root enters this call at (4, 5, -6). Mirroring brings it back to (4, 5, 6), and the half
  // turn about y then gives (-4, 5, -6).
  EXPECT_FLOAT_EQ(pose[4], 0.0f);
  EXPECT_FLOAT_EQ(pose[5], 1.0f);
  EXPECT_FLOAT_EQ(pose[7], 0.0f);
  EXPECT_FLOAT_EQ(pose[8], -4.0f);
  EXPECT_FLOAT_EQ(pose[10], -6.0f);
}

TEST_F(SkeletonTest, MirrorCopyLeavesFactorAndLastFloatAlone) {
  std::vector<tw::BoneSpec> bones(2);
  bones[0].mirror = 1;
  bones[1].mirror = 0;
  Skeleton* s = Build(bones);
  auto src = Pose(2, 0.5f);
  auto dst = Pose(2, 9.0f);
  BoneMask mask(false);
  // The mask selects source bones. Bone 0 mirrors to bone 1, so only bone 1 of the destination is
  // written.
  mask.SetBone(0, true);
  s->MirrorPose(src.data(), dst.data(), true, &mask);
  EXPECT_EQ(dst[12 + 3], 9.0f);
  EXPECT_EQ(dst[12 + 11], 9.0f);
  EXPECT_EQ(dst[12 + 4], -0.5f);
  EXPECT_EQ(dst[12 + 6], 0.5f);
  EXPECT_EQ(dst[12 + 10], -0.5f);
  EXPECT_EQ(dst[4], 9.0f);  // no masked source bone maps to bone 0
}

TEST_F(SkeletonTest, BoneMaskBits) {
  BoneMask m(false);
  m.SetBone(255, true);
  // Bones are packed 32 to a word: bone 255 is the top bit of word 7, and bone 33 is bit 1 of word
  // 1, which has the value 2.
  EXPECT_EQ(m.Word(7), 0x80000000u);
  m.SetBone(33, true);
  EXPECT_EQ(m.Word(1), 2u);
  m.SetBone(33, false);
  EXPECT_FALSE(m.IsSet(33));
  EXPECT_TRUE(BoneMask(true).IsSet(200));
}

TEST_F(SkeletonTest, LinkedSkeletonsAreCheckedAgainstTheirFile) {
  struct Case {
    const char* why;
    void (*spoil)(std::vector<tw::BoneSpec>&);
    bool ok;
  } cases[] = {
      {"sound", [](std::vector<tw::BoneSpec>&) {}, true},
      {"parent after its child", [](std::vector<tw::BoneSpec>& b) { b[0].parent = 1; }, false},
      {"parent beyond the bones", [](std::vector<tw::BoneSpec>& b) { b[1].parent = 7; }, false},
      {"mirror beyond the bones", [](std::vector<tw::BoneSpec>& b) { b[1].mirror = 9; }, false},
      {"mirror not paired back", [](std::vector<tw::BoneSpec>& b) { b[2].mirror = 1; }, false},
      {"negative mirror", [](std::vector<tw::BoneSpec>& b) { b[0].mirror = -1; }, false},
  };
  for (const Case& c : cases) {
    std::vector<tw::BoneSpec> bones(3);
    // The starting point is a valid chain in which each bone mirrors to itself. Each case then
    // spoils one field, so a refusal can only come from that field.
    for (int i = 0; i < 3; ++i) bones[i].mirror = i, bones[i].parent = i - 1;
    c.spoil(bones);
    tw::Blob b;
    const uint32_t at = tw::WriteSkeleton(b, bones, {});
    VornGL::DynamicLoader* l = Link(tw::WriteAssetFile(b, {{"skel", "Skeleton", at}}));
    void* p = nullptr;
    // A refused skeleton shows up in the lookup, either as a failed GetAddr or as a null address.
    EXPECT_EQ(l->GetAddr("Skeleton", "skel", p) && p != nullptr, c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(static_cast<Skeleton*>(p)->GetNumBones(), 3);
    }
  }
}

TEST_F(SkeletonTest, BoneCountsAndChainsBeyondTheModelAreRefused) {
  // Calls the check directly on the placed bytes, which lets a test state a file size smaller than
  // the data.
  auto check = [](tw::Blob& b, uint32_t at, uint32_t size) {
    uint8_t* base = Place(b);
    return Skeleton::Check(base + at, base, size);
  };
  std::vector<tw::BoneSpec> chain(29);
  for (int i = 0; i < 29; ++i) chain[i].parent = i - 1, chain[i].mirror = i;
  tw::Blob deep;
  uint32_t at = tw::WriteSkeleton(deep, chain, {});
  EXPECT_FALSE(check(deep, at, deep.Size()));
  // Removing one bone turns the refused chain of 29 into an accepted one of 28, so the two checks
  // pin the depth limit from both sides.
  chain.pop_back();
  tw::Blob ok;
  at = tw::WriteSkeleton(ok, chain, {});
  EXPECT_TRUE(check(ok, at, ok.Size()));
  EXPECT_FALSE(check(ok, at, ok.Size() - 4));  // the last record cut short
  // One bone more than the 256 a BoneMask has bits for.
  std::vector<tw::BoneSpec> many(257);
  for (int i = 0; i < 257; ++i) many[i].mirror = i;
  tw::Blob big;
  at = tw::WriteSkeleton(big, many, {});
  EXPECT_FALSE(check(big, at, big.Size()));
}

}  // namespace
}  // namespace animtest
