/*
 * Rebuilds bone quaternions from quantised keys and steps of x, y and z, and writes them to the
 * rotation floats of each bone in the pose. The first evaluation runs Prepare, which allocates the
 * running values and caches pointers into the map. Evaluate then brings each selected bone to the
 * wanted frame from a key or from the frame in mLast, restores w, and mixes with the following
 * frame if needed. Constant bones are decoded straight into the pose.
 */
#include "animation/DeltaQ.h"

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

// x gives its lowest bit to the sign of w, so it has 15 bits in a key and 7 in a step, while y and
// z keep 16 and 8.
constexpr float K15 = 2.0f / 32767.0f;
constexpr float K16 = 2.0f / 65535.0f;
constexpr float kStep7 = 1.0f / 127.0f;
constexpr float kStep8 = 1.0f / 255.0f;

void DecodeKey(const uint8_t* key, float* q) {
  const uint16_t x = ReadBE16(key), y = ReadBE16(key + 2), z = ReadBE16(key + 4);
  q[0] = K15 * static_cast<float>(x >> 1) - 1.0f;
  q[1] = K16 * static_cast<float>(y) - 1.0f;
  q[2] = K16 * static_cast<float>(z) - 1.0f;
  ApplyWRule(q, (x & 1) != 0);
}

// The step of one record entry for a bone, x, y, z.
void DecodeStep(const uint8_t* entry, const be_u16* range, float* d) {
  // The minimum spans -1..1 and the range 0..2. A minimum of 26214 is -0.2 and a range of 13107 is
  // 0.4, so an entry byte of 254, which is 127 after the shift, gives a step of +0.2.
  d[0] = (K16 * range[0] - 1.0f) + static_cast<float>(entry[0] >> 1) * (kStep7 * (K16 * range[3]));
  d[1] = (K16 * range[1] - 1.0f) + static_cast<float>(entry[1]) * (kStep8 * (K16 * range[4]));
  d[2] = (K16 * range[2] - 1.0f) + static_cast<float>(entry[2]) * (kStep8 * (K16 * range[5]));
}

}  // namespace

void ApplyWRule(float* q, bool negativeW) {
  const float m = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  // Rounding in the summed steps can push x, y, z past unit length, where the square root would be
  // NaN. Within it, 0.6, 0, 0 gives w = 0.8.
  if (m <= 1.0f) {
    const float w = std::sqrt(1.0f - m);
    q[3] = negativeW ? -w : w;
  } else {
    const float r = std::sqrt(m);
    q[0] /= r;
    q[1] /= r;
    q[2] /= r;
    q[3] = 0.0f;
  }
}

uint32_t DeltaQ::FullBinSize() const {
  const uint32_t frames = 1u << mBinShift;
  // Each bone takes 6 key bytes plus 3 per later frame, rounded up to an even size: 3 bones with
  // shift 1 need 3 x 9 = 27, so 28.
  return static_cast<uint32_t>(RoundUpEven(uint64_t(mNumBones) * (3 * (frames - 1) + 6)));
}

uint64_t DeltaQ::BinDataSize() const {
  const uint64_t bones = mNumBones;
  // The last bin may be shorter and stores just the frames that remain.
  return DeltaBinDataSize(mNumFrames, mBinShift, FullBinSize(),
                          [&](int rest) { return bones * (3ull * (rest - 1) + 6); });
}

bool DeltaQ::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const DeltaQ*>(map);
  if (!region.Holds(m, sizeof(DeltaQ))) return false;
  if (!CheckDeltaTables(m->mNumFrames, m->mBinShift, m->mFrameTimes.get(), m->mBones.get(), m->mNumBones, region))
    return false;
  // The constant keys end the block, so this one test covers the ranges, bins and constant bones
  // before them.
  const uint8_t* end = m->ConstantKeys() + 6 * m->mNumConstant;
  return region.Holds(m, static_cast<uint64_t>(end - m->Bytes()));
}

FnDeltaQ::~FnDeltaQ() {
  if (mBlock) MemoryPoolManager::gMemoryManager->DeleteBlockAux(mBlock);
}

bool FnDeltaQ::GetLength(float& frames) const {
  if (Map() == nullptr) return false;
  frames = DeltaLength(Map()->mNumFrames, Map()->mFrameTimes.get(), false);
  return true;
}

bool FnDeltaQ::Prepare() {
  const DeltaQ* m = Map();
  if (m->mNumBones > 0 && mBlock == nullptr) {
    mBlock = static_cast<COORD4*>(MemoryPoolManager::gMemoryManager->NewBlockAux(16u * m->mNumBones));
    // Returning before mBins is set leaves the object unprepared, so the next evaluation tries the
    // allocation again.
    if (mBlock == nullptr) return false;
    mValues = mBlock;
  }
  mRanges = m->Ranges();
  mBins = m->Bins();
  mBinSize = static_cast<int32_t>(m->FullBinSize());
  mConstantBones = m->ConstantBones();
  mConstantKeys = m->ConstantKeys();
  return true;
}

bool FnDeltaQ::EvalSQT(float t, float* pose, const BoneMask* mask) {
  return mask ? EvalSQTMasked(t, mask, pose) : Evaluate(t, pose, nullptr);
}

bool FnDeltaQ::EvalSQTMasked(float t, const BoneMask* mask, float* pose) { return Evaluate(t, pose, mask); }

bool FnDeltaQ::Evaluate(float t, float* pose, const BoneMask* mask) {
  const DeltaQ* m = Map();
  if (m == nullptr) return false;
  if (mBins == nullptr && !Prepare()) return false;
  const int bones = m->mNumBones;
  if (bones > 0) {
    const int shift = m->mBinShift;
    const DeltaFrame f = FindDeltaFrame(t, m->mNumFrames, m->mFrameTimes.get(), shift, mLast);
    const bool reload = DeltaNeedsKey(f, mLast, shift, true);
    const int j0 = reload ? 0 : (mLast & ((1 << shift) - 1));
    const int j = f.inBin;
    const uint8_t* bin = mBins + static_cast<uint32_t>(f.bin) * static_cast<uint32_t>(mBinSize);
    const int nextBinIndex = (f.stored + 1) >> shift;
    const uint8_t* nextBin = mBins + static_cast<uint32_t>(nextBinIndex) * static_cast<uint32_t>(mBinSize);
    const uint8_t* records = bin + 6 * bones;
    const uint8_t* boneTable = m->mBones.get();
    for (int l = 0; l < bones; ++l) {
      const int bone = boneTable[l];
      if (!InMask(mask, bone)) continue;
      // Running values are indexed by the slot l in the bone table, while the pose is indexed by
      // the bone number found there.
      float* v = &mValues[l].x;
      const be_u16* range = mRanges + 6 * l;
      if (reload) DecodeKey(bin + 6 * l, v);
      if (j0 != j) {
        float d[3];
        // Steps change x, y and z alone, so w is stale until the rule below runs. With shift 4,
        // going from frame 18 to 21 adds records 2, 3 and 4.
        if (j0 < j) {
          for (int r = j0; r < j; ++r) {
            DecodeStep(records + 3 * bones * r + 3 * l, range, d);
            v[0] += d[0], v[1] += d[1], v[2] += d[2];
          }
        } else {
          for (int r = j0 - 1; r >= j; --r) {
            DecodeStep(records + 3 * bones * r + 3 * l, range, d);
            v[0] -= d[0], v[1] -= d[1], v[2] -= d[2];
          }
        }
        // Record j - 1 leads to frame j and carries the sign of its w, whichever direction the
        // steps were taken in.
        ApplyWRule(v, (records[3 * bones * (j - 1) + 3 * l] & 1) != 0);
      }
      float* out = pose + bone * kFloatsPerBone + 4;
      if (f.interpolate) {
        float next[4];
        // The target is rebuilt on each call and not stored: from the key of the next bin if the
        // frame lies there, otherwise by adding record j to a copy, leaving the running values at
        // the current frame.
        if (nextBinIndex != f.bin) {
          DecodeKey(nextBin + 6 * l, next);
        } else {
          const uint8_t* entry = records + 3 * bones * j + 3 * l;
          float d[3];
          DecodeStep(entry, range, d);
          next[0] = v[0] + d[0], next[1] = v[1] + d[1], next[2] = v[2] + d[2];
          ApplyWRule(next, (entry[0] & 1) != 0);
        }
        float q[4];
        for (int c = 0; c < 4; ++c) q[c] = v[c] + f.fraction * (next[c] - v[c]);
        // A straight mix falls short of unit length: halfway between two perpendicular quaternions
        // it is about 0.707, so the result is scaled back to 1.
        const float inv = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int c = 0; c < 4; ++c) out[c] = q[c] * inv;
      } else {
        for (int c = 0; c < 4; ++c) out[c] = v[c];
      }
    }
    // A masked evaluation leaves the other bones' running values behind.
    mLast = mask ? -1 : f.stored;
  }
  for (int c = 0; c < m->mNumConstant; ++c) {
    const int bone = mConstantBones[c];
    if (!InMask(mask, bone)) continue;
    // DecodeKey fills all four floats, w included, so no buffer is needed.
    DecodeKey(mConstantKeys + 6 * c, pose + bone * kFloatsPerBone + 4);
  }
  return true;
}

bool FnDeltaQ::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  const DeltaQ* m = Map();
  if (m == nullptr) return false;
  // Just the animated bones are reported; constant bones are left out.
  for (int l = m->mNumBones - 1; l >= 0; --l) AddAnimatedBone(mask, count, lo, hi, m->mBones.get()[l]);
  return true;
}

}  // namespace VornGLAnim
