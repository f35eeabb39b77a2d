/*
 * Converts poses of scale, rotation and translation into matrices, mirrors them, and checks
 * skeleton data when it is linked. The matrix code works with row vectors, so a bone's global is
 * its local times its parent's global. It leans on what Check establishes: parents stand before
 * their children, so one forward pass meets each parent first, and chains fit a fixed array of
 * kMaxChain entries.
 */
#include "animation/Skeleton.h"

#include "animation/AnimUtil.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/transform.h"

namespace VornGLAnim {

void MtxMult(VornGL::Transform* dst, const VornGL::Transform* a, const VornGL::Transform* b) {
  VornGL::MultMatrix(b->AsMatrix(), a->AsMatrix(), dst->AsMatrix());
}
MatrixMultiplyFn MatrixMultiply = MtxMult;

namespace {

// Leaves out p[3], the x-column factor; PoseSQTToGlobal applies it to the finished matrix.
void BuildLocal(const float* p, VornGL::Transform& out) {
  out.BuildSQT(p[0], p[1], p[2], p[4], p[5], p[6], p[7], p[8], p[9], p[10]);
}

}  // namespace

void Skeleton::GetStillPose(float* pose, const BoneMask* mask) const {
  const int n = GetNumBones();
  for (int i = 0; i < n; ++i) {
    if (!InMask(mask, i)) continue;
    const BoneRecord& b = Bones()[i];
    float* p = pose + i * kFloatsPerBone;
    for (int k = 0; k < 3; ++k) p[k] = b.scale[k];
    p[3] = Factor(i);
    for (int k = 0; k < 4; ++k) p[4 + k] = b.rotation[k];
    for (int k = 0; k < 3; ++k) p[8 + k] = b.translation[k];
    p[11] = 1.0f;
  }
}

// A selected bone reads out[parent] even when the mask leaves that parent out, so the caller must
// then have the parent's global there already.
void Skeleton::PoseSQTToGlobal(float* pose, VornGL::Transform* out, BoneMask* mask) {
  const int n = GetNumBones();
  for (int i = 0; i < n; ++i) {
    if (!InMask(mask, i)) continue;
    const float* p = pose + i * kFloatsPerBone;
    BuildLocal(p, out[i]);
    // The factor scales the x column only (a mirrored bone has -1 here); the
    // translation row keeps its values.
    for (int r = 0; r < 3; ++r) out[i].m[r][0] *= p[3];
    const int parent = Bones()[i].parent;
    // The factor is already in the local matrix at this point, so it carries on to the bone's
    // children through out[i].
    if (parent >= 0) MatrixMultiply(&out[i], &out[parent], &out[i]);
  }
}

void Skeleton::PoseSQTToSkin(float* pose, VornGL::Transform* out, BoneMask* mask) {
  // All globals first, so a masked child of an unmasked parent still has its
  // parent's transform to build on.
  PoseSQTToGlobal(pose, out, nullptr);
  const int n = GetNumBones();
  VornGL::Transform inverseBind;
  // A separate pass, because out[i] stops being a global here; done in the first pass, it would
  // give children a skin matrix as their parent. Entries the mask leaves out stay plain globals,
  // not transposed.
  for (int i = 0; i < n; ++i) {
    if (!InMask(mask, i)) continue;
    const BoneRecord& b = Bones()[i];
    for (int k = 0; k < 16; ++k) inverseBind.m[k / 4][k % 4] = b.inverseBind[k];
    // The inverse bind goes on the left, so a vertex first moves from bind space into the bone's
    // space and then out through the bone's global.
    MatrixMultiply(&out[i], &out[i], &inverseBind);
    out[i].Transpose();
  }
}

void Skeleton::PoseBoneSQTToGlobal(int bone, float* pose, VornGL::Transform& out) {
  if (bone < 0 || bone >= GetNumBones()) {
    out.BuildIdentity();
    return;
  }
  int chain[kMaxChain];
  int n = 0;
  // Collected from the bone up and multiplied from the far end down: for bone 5 under 2 under 0
  // the chain is 5, 2, 0, and the product starts with 0.
  for (int b = bone; b >= 0 && n < kMaxChain; b = Bones()[b].parent) chain[n++] = b;
  BuildLocal(pose + chain[n - 1] * kFloatsPerBone, out);
  VornGL::Transform local;
  for (int k = n - 2; k >= 0; --k) {
    BuildLocal(pose + chain[k] * kFloatsPerBone, local);
    MatrixMultiply(&out, &out, &local);
  }
}

void Skeleton::PoseBonesSQTToGlobal(const int* bones, int count, float* pose, VornGL::Transform* out) {
  // A bone's global is its parent's times its local, the parent's built the
  // same way from the root: a global kept here starts every chain through it.
  constexpr int kKept = 32;
  int keptBone[kKept];
  VornGL::Transform kept[kKept];
  int nKept = 0;
  const auto keep = [&](int bone, const VornGL::Transform& t) {
    // A full store only costs speed: later chains are built from the nearest ancestor that was
    // kept, or from the root.
    if (nKept == kKept) return;
    keptBone[nKept] = bone;
    kept[nKept++] = t;
  };
  for (int j = 0; j < count; ++j) {
    const int bone = bones[j];
    if (bone < 0 || bone >= GetNumBones()) {
      out[j].BuildIdentity();
      continue;
    }
    int chain[kMaxChain];
    int n = 0;
    for (int b = bone; b >= 0 && n < kMaxChain; b = Bones()[b].parent) chain[n++] = b;
    if (Bones()[chain[n - 1]].parent >= 0) {
      // Deeper than a chain may be: built from its cut end, as the one-bone call does.
      PoseBoneSQTToGlobal(bone, pose, out[j]);
      continue;
    }
    int k = 0, at = -1;
    // Searches from the bone upward, so the first hit is the deepest kept ancestor and leaves the
    // fewest products to do.
    for (; k < n && at < 0; ++k)
      for (int i = 0; i < nKept && at < 0; ++i)
        if (keptBone[i] == chain[k]) at = i;
    VornGL::Transform& t = out[j];
    if (at >= 0) {
      t = kept[at];
      // The loop steps k once more after a hit. With 5, 2, 0 kept and chain 7, 2, 0, the hit is at
      // index 1, k leaves as 2 and becomes 0, so only bone 7 is multiplied on. If the bone itself
      // was kept, k becomes -1 and the copy is the answer.
      k -= 2;  // the child of the kept bone
    } else {
      BuildLocal(pose + chain[n - 1] * kFloatsPerBone, t);
      keep(chain[n - 1], t);
      k = n - 2;
    }
    VornGL::Transform local;
    for (; k >= 0; --k) {
      BuildLocal(pose + chain[k] * kFloatsPerBone, local);
      MatrixMultiply(&t, &t, &local);
      keep(chain[k], t);
    }
  }
}

// Reflects the pose through z = 0, each bone's result going to its mirror bone: the quaternion's x
// and y and the translation's z change sign.
void Skeleton::MirrorPose(float* src, float* dst, bool keepRootFacing, const BoneMask* mask) {
  const int n = GetNumBones();
  // Floats 3 and 11 of each bone are not copied, so dst must already hold them, for example from
  // GetStillPose.
  if (src != dst) {
    for (int i = 0; i < n; ++i) {
      if (!InMask(mask, i)) continue;
      const float* s = src + i * kFloatsPerBone;
      float* d = dst + Bones()[i].mirror * kFloatsPerBone;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[4] = -s[4];
      d[5] = -s[5];
      d[6] = s[6];
      d[7] = s[7];
      d[8] = s[8];
      d[9] = s[9];
      d[10] = -s[10];
    }
  } else {
    for (int i = 0; i < n; ++i) {
      if (!InMask(mask, i)) continue;
      const int m = Bones()[i].mirror;
      float* a = dst + i * kFloatsPerBone;
      if (m == i) {
        a[4] = -a[4];
        a[5] = -a[5];
        a[10] = -a[10];
      } else if (m > i) {
        float* b = dst + m * kFloatsPerBone;
        for (int k = 4; k <= 10; ++k) {
          const float t = a[k];
          a[k] = b[k];
          b[k] = t;
        }
        a[4] = -a[4], a[5] = -a[5], a[10] = -a[10];
        b[4] = -b[4], b[5] = -b[5], b[10] = -b[10];
      }
    }
  }
  if (!keepRootFacing && n > 0) {
    // Half a turn about y on the left: the reflection through z = 0 becomes one
    // through x = 0 and the character keeps facing the same way.
    float* r = dst;
    const float x = r[4], y = r[5], z = r[6], w = r[7];
    r[4] = z;
    r[5] = w;
    r[6] = -x;
    r[7] = -y;
    r[8] = -r[8];
    r[10] = -r[10];
  }
}

bool Skeleton::Check(const void* skeleton, const void* image, unsigned imageSize) {
  MapRegion region{static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + imageSize};
  auto refuse = [](const char* why) {
    ReportBadData("skeleton", why);
    return false;
  };
  if (!region.Holds(skeleton, sizeof(Skeleton))) return refuse("header outside the file");
  const auto* s = static_cast<const Skeleton*>(skeleton);
  // Readable only now that the header is known to be inside the image; the count is then bounded
  // before it sizes any range or indexes depth.
  const int n = s->mNumBones;
  if (n < 0 || n > kMaxBones) return refuse("bone count");
  if (!region.Holds(s->Bones(), uint64_t(n) * sizeof(BoneRecord))) return refuse("bones outside the file");
  if (s->mFactors && !region.Holds(s->mFactors.get(), uint64_t(n) * 4)) return refuse("factors outside the file");
  int depth[kMaxBones];
  for (int i = 0; i < n; ++i) {
    const BoneRecord& b = s->Bones()[i];
    const int parent = b.parent;
    const int mirror = b.mirror;
    // Also refuses a parent number beyond the last bone, and makes sure depth[parent] is already
    // filled in below.
    if (parent >= i) return refuse("a parent after its child");
    if (mirror < 0 || mirror >= n || s->Bones()[mirror].mirror != i) return refuse("mirror bones");
    depth[i] = parent < 0 ? 1 : depth[parent] + 1;
    if (depth[i] > kMaxChain) return refuse("bone chain too deep");
  }
  return true;
}

void Skeleton::Constructor(void* object, VornGL::DynamicLoader* loader, const char* name) {
  // Without a loader there is no image to hold the skeleton against, and the check is skipped.
  if (loader == nullptr || Check(object, loader->GetImage(), loader->GetImageSize())) return;
  PRINT_string(PRINT_CH_ALERT, "VornGLAnim: skeleton %s refused\n", name ? name : "");
  // Not handed out, and nothing written: its header may be another object's
  // bytes, already checked.
  loader->RefuseObject(object);
}

}  // namespace VornGLAnim
