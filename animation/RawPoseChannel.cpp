/*
 * Decodes whole-skeleton frames by walking an operation table alongside the frame's floats.
 * FnRawPoseChannel passes its bound map to RawPoseChannel::Eval, which picks one frame or two
 * neighbours and hands them to WriteFrame. The walk has no bounds tests of its own; it depends on
 * CheckMap having accepted both tables.
 */
#include "animation/RawPoseChannel.h"

#include "animation/Skeleton.h"

namespace VornGLAnim {

// Builds one quaternion per axis from half angles, w last, and multiplies them. An x of 90 with y
// and z zero gives about (0.707, 0, 0, 0.707).
void EulerDegreesToQuat(float x, float y, float z, float* q) {
  const float k = 0.017453292f;
  const float hx = x * k * 0.5f, hy = y * k * 0.5f, hz = z * k * 0.5f;
  const float qx[4] = {std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
  const float qy[4] = {0.0f, std::sin(hy), 0.0f, std::cos(hy)};
  const float qz[4] = {0.0f, 0.0f, std::sin(hz), std::cos(hz)};
  float zy[4];
  QuatMultiply(qz, qy, zy);
  QuatMultiply(zy, qx, q);
}

namespace {

int FloatsOf(uint32_t op) { return op == RawPoseChannel::kQuatF4 ? 4 : 3; }

void ReadQuat(uint32_t op, const be_f32* v, float* q) {
  if (op == RawPoseChannel::kQuatF4) {
    for (int c = 0; c < 4; ++c) q[c] = v[c];
  } else {
    EulerDegreesToQuat(v[0], v[1], v[2], q);
  }
}

// Writes one frame (b null) or the blend of two.
void WriteFrame(const be_u32* ops, int words, const be_f32* a, const be_f32* b, float f, float* pose,
                const BoneMask* mask) {
  // Each bone's group is a count followed by that many codes, and a bone with no values still
  // takes a count of 0 to keep the numbering. The words 2, 0, 2, 0, 1, 1 mean a quaternion and a
  // translation for bone 0, nothing for bone 1 and Euler angles for bone 2: 10 floats.
  int w = 0;
  for (int bone = 0; w < words; ++bone) {
    const int n = static_cast<int>(ops[w++].get());
    const bool on = InMask(mask, bone);
    float* entry = pose + bone * kFloatsPerBone;
    for (int i = 0; i < n; ++i) {
      const uint32_t op = ops[w++];
      if (on) {
        if (op == RawPoseChannel::kTranF3) {
          for (int c = 0; c < 3; ++c)
            entry[8 + c] = b ? a[c] + f * (b[c] - a[c]) : a[c].get();
        } else {
          float qa[4];
          ReadQuat(op, a, qa);
          if (b) {
            float qb[4];
            ReadQuat(op, b, qb);
            BlendQuatShortest(qa, qb, f, entry + 4);
          } else {
            for (int c = 0; c < 4; ++c) entry[4 + c] = qa[c];
          }
        }
      }
      // Masked bones have their floats skipped too, otherwise every later bone would read the
      // wrong values.
      a += FloatsOf(op);
      if (b) b += FloatsOf(op);
    }
  }
}

// A table of groups whose codes are all known and whose floats fit in a frame.
bool CheckTable(const be_u32* ops, int words, int floatsPerFrame) {
  int w = 0, floats = 0, bones = 0;
  while (w < words) {
    const uint32_t n = ops[w++];
    // The unsigned comparison also refuses counts that would be negative as an int. The bone limit
    // matters because WriteFrame turns the group number straight into a pose offset.
    if (n > static_cast<uint32_t>(words - w) || ++bones > kMaxBones) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t op = ops[w++];
      if (op > RawPoseChannel::kTranF3) return false;
      floats += FloatsOf(op);
    }
  }
  return floats <= floatsPerFrame;
}

}  // namespace

void RawPoseChannel::Eval(float t, float* pose, bool interpolate, const BoneMask* mask) const {
  const int frames = mNumFrames;
  const int i = TruncToInt(t);
  if (i < 0) return WriteFrame(Ops(), mTableWords, Frame(0), nullptr, 0.0f, pose, mask);
  // Holding the last frame here also guarantees that Frame(i + 1) exists for the blend below.
  if (i >= frames - 1) return WriteFrame(Ops(), mTableWords, Frame(frames - 1), nullptr, 0.0f, pose, mask);
  const float f = t - static_cast<float>(i);
  if (f == 0.0f || !interpolate) return WriteFrame(Ops(), mTableWords, Frame(i), nullptr, 0.0f, pose, mask);
  // Blending walks the second table, while single frames use the first.
  WriteFrame(InterpOps(), mTableWords, Frame(i), Frame(i + 1), f, pose, mask);
}

bool RawPoseChannel::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const RawPoseChannel*>(map);
  if (!region.Holds(m, sizeof(RawPoseChannel))) return false;
  const int64_t words = m->mTableWords, floats = m->mFloatsPerFrame, frames = m->mNumFrames;
  if (words < 0 || floats < 0 || frames < 1) return false;
  // Unsigned: each count is below 2^31, so the sum stays below 2^64.
  const uint64_t bytes = 8 * uint64_t(words) + 4 * uint64_t(floats) * uint64_t(frames);
  // Must pass before CheckTable reads any words; 8 bytes per table word covers the two tables of
  // 4-byte words.
  if (!region.Holds(m->Ops(), bytes)) return false;
  return CheckTable(m->Ops(), m->mTableWords, m->mFloatsPerFrame) &&
         CheckTable(m->InterpOps(), m->mTableWords, m->mFloatsPerFrame);
}

bool FnRawPoseChannel::EvalSQT(float t, float* pose, const BoneMask* mask) {
  if (mMap == nullptr) return false;
  static_cast<const RawPoseChannel*>(mMap)->Eval(t, pose, mInterpolate, mask);
  return true;
}

bool FnRawPoseChannel::GetLength(float& length) const {
  if (mMap == nullptr) return false;
  length = static_cast<float>(static_cast<const RawPoseChannel*>(mMap)->mNumFrames.get());
  return true;
}

}  // namespace VornGLAnim
