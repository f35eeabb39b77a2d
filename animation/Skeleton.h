// Skeletons, pose buffers and bone masks.
//
// A pose buffer holds 12 floats per bone in bone order: scale x, y, z; the
// bone's x-column factor; rotation quaternion x, y, z, w; translation x, y, z;
// 1.0. A skeleton is an object of loader type "Skeleton" in a linked asset file,
// read in place (big-endian); the checks run when the file is linked, so the
// per-frame operations below trust the data.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"
#include "sdk/mem/ptr32.h"

namespace VornGL {
class Transform;
class DynamicLoader;
}  // namespace VornGL

namespace VornGLAnim {

// 256 bits; bone i is bit i mod 32 of word i / 32.
class BoneMask {
 public:
  BoneMask() : BoneMask(false) {}
  explicit BoneMask(bool all) { SetAll(all); }
  void SetAll(bool on) {
    for (uint32_t& w : mBits) w = on ? 0xFFFFFFFFu : 0u;
  }
  void SetBone(int bone, bool on) {
    const uint32_t bit = 1u << (bone & 31);
    if (on) mBits[(bone >> 5) & 7] |= bit;
    else mBits[(bone >> 5) & 7] &= ~bit;
  }
  bool IsSet(int bone) const { return (mBits[(bone >> 5) & 7] >> (bone & 31)) & 1u; }
  uint32_t Word(int i) const { return mBits[i]; }

 private:
  uint32_t mBits[8];
};

// Masks may be absent: no mask selects every bone.
inline bool InMask(const BoneMask* mask, int bone) { return mask == nullptr || mask->IsSet(bone); }

// The library's 4x4 product: dst = b x a (b on the left); dst may be a or b.
using MatrixMultiplyFn = void (*)(VornGL::Transform* dst, const VornGL::Transform* a,
                                  const VornGL::Transform* b);
void MtxMult(VornGL::Transform* dst, const VornGL::Transform* a, const VornGL::Transform* b);
extern MatrixMultiplyFn MatrixMultiply;

struct BoneRecord {
  be_f32 scale[3];
  be_s32 parent;  // negative for a root
  be_f32 rotation[4];
  be_f32 translation[3];
  be_s32 mirror;  // the counterpart bone, or the bone itself on the centre line
  be_f32 inverseBind[16];
};
static_assert(sizeof(BoneRecord) == 112);

class Skeleton {
 public:
  static constexpr int kMaxChain = 28;

  int GetNumBones() const { return mNumBones; }
  const BoneRecord& GetBone(int i) const { return Bones()[i]; }

  void GetStillPose(float* pose, const BoneMask* mask) const;
  void PoseSQTToGlobal(float* pose, VornGL::Transform* out, BoneMask* mask);
  void PoseSQTToSkin(float* pose, VornGL::Transform* out, BoneMask* mask);
  void PoseBoneSQTToGlobal(int bone, float* pose, VornGL::Transform& out);
  // The globals of several bones of one pose, each the same to the bit as
  // PoseBoneSQTToGlobal's: the part of a chain met before is not built again.
  void PoseBonesSQTToGlobal(const int* bones, int count, float* pose, VornGL::Transform* out);
  void MirrorPose(float* src, float* dst, bool keepRootFacing, const BoneMask* mask);

  // Holds a skeleton against its data model inside the image it was loaded in:
  // bone count at most 256, every record and the factors inside the image,
  // parents before their children, mirrors paired both ways and chains at most
  // 28 deep. False with a line on the print channel.
  static bool Check(const void* skeleton, const void* image, unsigned imageSize);
  // The linker's constructor for "Skeleton" objects: a skeleton that fails the
  // checks is not handed out, so nothing ever reads its records.
  static void Constructor(void* object, VornGL::DynamicLoader* loader, const char* name);
  static void Destructor(void*) {}

 private:
  const BoneRecord* Bones() const { return reinterpret_cast<const BoneRecord*>(this + 1); }
  float Factor(int i) const { return mFactors ? mFactors.get()[i].get() : 1.0f; }

  be_u32 mUnused0;
  be_u32 mUnused1;
  be_s32 mNumBones;
  be_ptr32<be_f32> mFactors;
};
static_assert(sizeof(Skeleton) == 16);

}  // namespace VornGLAnim
