/*
 * Evaluates rotation channels stored in bins, a 6-byte key per bone followed by 3-byte steps, and
 * writes quaternions into a pose. SetAnimMemoryMap unpacks the step ranges into one pool block
 * that also holds two value areas. Evaluate finds the stored frame, brings the current values to
 * it by a swap, by steps or from a key, and blends towards the next frame when the time falls
 * between two. mLast and mNext name the frames the two areas hold, -1 for none, so code that
 * changes an area must keep them in step.
 */
#include "animation/DeltaQFast.h"

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

constexpr float K12 = 2.0f / 4095.0f;
constexpr float K16 = 2.0f / 65535.0f;
constexpr float kStep6 = 1.0f / 63.0f;

// The top 12 bits of the three words are x, y and z; their low nibbles, first word highest, join
// into w. Raw 0 gives -1 and 4095 gives 1.
void DecodeKey(const uint8_t* key, float* q) {
  const uint16_t k0 = ReadBE16(key), k1 = ReadBE16(key + 2), k2 = ReadBE16(key + 4);
  const uint32_t w = (uint32_t(k0 & 15) << 8) | (uint32_t(k1 & 15) << 4) | (k2 & 15);
  q[0] = K12 * static_cast<float>(k0 >> 4) - 1.0f;
  q[1] = K12 * static_cast<float>(k1 >> 4) - 1.0f;
  q[2] = K12 * static_cast<float>(k2 >> 4) - 1.0f;
  q[3] = K12 * static_cast<float>(w) - 1.0f;
}

// d = min + q x (range / 63) per component; ranges are the bone's 8 floats.
void DecodeStep(const uint8_t* e, const float* ranges, float* d) {
  // Four 6-bit numbers in three bytes, w being split over the low bit pairs. Bytes 5, 2 and 3 give
  // x = 1, y = 0, z = 0 and w = 16 + 8 + 3 = 27.
  const uint32_t q[4] = {uint32_t(e[0] >> 2), uint32_t(e[1] >> 2), uint32_t(e[2] >> 2),
                         (uint32_t(e[0] & 3) << 4) | (uint32_t(e[1] & 3) << 2) | (e[2] & 3u)};
  for (int c = 0; c < 4; ++c) d[c] = ranges[c] + static_cast<float>(q[c]) * (kStep6 * ranges[4 + c]);
}

}  // namespace

uint32_t DeltaQFast::FullBinSize() const {
  const uint32_t frames = 1u << mBinShift;
  // One key and frames - 1 steps per bone: shift 4 and 5 bones give 5 x (45 + 6) = 255, rounded to
  // 256 so that the next bin starts at an even offset.
  return static_cast<uint32_t>(RoundUpEven(uint64_t(mNumBones) * (3 * (frames - 1) + 6)));
}

uint64_t DeltaQFast::BinDataSize() const {
  const uint64_t bones = mNumBones;
  // The partial bin isn't rounded: 20 frames with shift 4 and 5 bones take 256 + 5 x (9 + 6) = 331
  // bytes, so ConstantKeys has to align its own address.
  return DeltaBinDataSize(mNumFrames, mBinShift, FullBinSize(),
                          [&](int rest) { return bones * (3ull * (rest - 1) + 6); });
}

bool DeltaQFast::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const DeltaQFast*>(map);
  // The header must lie in the region before its fields are read, and CheckDeltaTables must bound
  // the shift before ConstantKeys sizes the bins with it.
  if (!region.Holds(m, sizeof(DeltaQFast)) || m->mNumBones > kMaxBones) return false;
  if (!CheckDeltaTables(m->mNumFrames, m->mBinShift, m->mFrameTimes.get(), m->mBones.get(), m->mNumBones, region))
    return false;
  const uint8_t* end = m->ConstantKeys() + 6 * m->mNumConstant;
  return region.Holds(m, static_cast<uint64_t>(end - m->Bytes()));
}

FnDeltaQFast::~FnDeltaQFast() {
  if (mBlock) MemoryPoolManager::gMemoryManager->DeleteBlockAux(mBlock);
}

void FnDeltaQFast::SetAnimMemoryMap(AnimMemoryMap* map) {
  FnAnimMemoryMap::SetAnimMemoryMap(map);
  const DeltaQFast* m = Map();
  if (m == nullptr) return;
  mBins = m->Bins();
  mConstantBones = m->ConstantBones();
  mConstantKeys = m->ConstantKeys();
  mBinSize = static_cast<int32_t>(m->FullBinSize());
  const int bones = m->mNumBones;
  if (bones == 0 || mBlock != nullptr) return;
  // Per bone: 32 bytes of ranges, 16 of current and 16 of next values.
  mBlock = static_cast<float*>(MemoryPoolManager::gMemoryManager->NewBlockAux(64u * bones));
  if (mBlock == nullptr) return;
  const be_u16* u = m->Ranges();
  for (int i = 0; i < 8 * bones; ++i) {
    const float v = K16 * static_cast<float>(u[i].get());
    // Minima map to -1..1 and ranges to 0..2: a raw 65535 becomes 1 as a minimum and 2 as a range.
    mBlock[i] = (i % 8) < 4 ? v - 1.0f : v;
  }
  mCurrent = reinterpret_cast<COORD4*>(mBlock + 8 * bones);
  mNextValues = mCurrent + bones;
}

bool FnDeltaQFast::GetLength(float& frames) const {
  if (Map() == nullptr) return false;
  frames = DeltaLength(Map()->mNumFrames, Map()->mFrameTimes.get(), false);
  return true;
}

void FnDeltaQFast::DecodeKeys(const DeltaQFastPhysical* bin, COORD4* values, const BoneMask* mask) const {
  const DeltaQFast* m = Map();
  for (int l = 0; l < m->mNumBones; ++l)
    if (InMask(mask, m->mBones.get()[l])) DecodeKey(bin->bytes + 6 * l, &values[l].x);
}

namespace {

// Moves the masked bones' values from in-bin frame from to frame to: adding
// records from .. to - 1 going forward, subtracting from - 1 down to to going
// back.
void StepValues(const DeltaQFastPhysical* bin, const DeltaQFast* map, const float* ranges, int from, int to,
                COORD4* values, const BoneMask* mask) {
  const int bones = map->mNumBones;
  // The records start after the keys of all bones; record r leads from in-bin frame r to r + 1.
  const uint8_t* records = bin->bytes + 6 * bones;
  const bool forward = from < to;
  for (int l = 0; l < bones; ++l) {
    if (!InMask(mask, map->mBones.get()[l])) continue;
    float* v = &values[l].x;
    // Going from 3 to 5 adds records 3 and 4, going from 5 to 3 subtracts 4 and 3, and equal
    // frames do nothing.
    for (int r = forward ? from : from - 1; forward ? r < to : r >= to; r += forward ? 1 : -1) {
      float d[4];
      DecodeStep(records + 3 * bones * r + 3 * l, ranges + 8 * l, d);
      for (int c = 0; c < 4; ++c) v[c] = forward ? v[c] + d[c] : v[c] - d[c];
    }
  }
}

}  // namespace

void FnDeltaQFast::AddDeltaMask(const DeltaQFastPhysical* bin, const DeltaQFast* map, int from, int to,
                                COORD4* values, const BoneMask* mask) {
  StepValues(bin, map, mBlock, from, to, values, mask);
}

void FnDeltaQFast::SubDeltaMask(const DeltaQFastPhysical* bin, const DeltaQFast* map, int from, int to,
                                COORD4* values, const BoneMask* mask) {
  StepValues(bin, map, mBlock, from, to, values, mask);
}

// mCurrent must already hold the frame before next. If next opens a new bin, its key is the whole
// value; otherwise the current values are copied and record inBin is added.
void FnDeltaQFast::UpdateNextQsMask(const DeltaQFast* map, int next, int bin, int inBin, const BoneMask* mask) {
  if (mNext == next) return;
  const int nextBin = next >> map->mBinShift;
  const int bones = map->mNumBones;
  if (nextBin != bin) {
    DecodeKeys(Bin(nextBin), mNextValues, mask);
  } else {
    for (int l = 0; l < bones; ++l)
      if (InMask(mask, map->mBones.get()[l])) mNextValues[l] = mCurrent[l];
    AddDeltaMask(Bin(bin), map, inBin, inBin + 1, mNextValues, mask);
  }
  mNext = next;
}

void FnDeltaQFast::UpdateNextQs(const DeltaQFast* map, int next, int bin, int inBin) {
  UpdateNextQsMask(map, next, bin, inBin, nullptr);
}

bool FnDeltaQFast::EvalSQT(float t, float* pose, const BoneMask* mask) {
  if (mask) return EvalSQTMask(t, pose, mask);
  // A masked call updates just the masked bones, so its values can't be carried into a full
  // evaluation. The -1 in mLast forces a key reload, and in mNext it matches no frame.
  if (mLastMask != nullptr) {
    mLast = -1;
    mNext = -1;
    mLastMask = nullptr;
  }
  return Evaluate(t, pose, nullptr);
}

bool FnDeltaQFast::EvalSQTMask(float t, float* pose, const BoneMask* mask) {
  if (mask != mLastMask) {
    mLastMask = mask;
    mLast = -1;
    mNext = -1;
  }
  return Evaluate(t, pose, mask);
}

bool FnDeltaQFast::Evaluate(float t, float* pose, const BoneMask* mask) {
  const DeltaQFast* m = Map();
  if (m == nullptr) return false;
  const int bones = m->mNumBones;
  if (bones > 0) {
    if (mBlock == nullptr) return false;
    const int shift = m->mBinShift;
    const DeltaFrame f = FindDeltaFrame(t, m->mNumFrames, m->mFrameTimes.get(), shift, mLast);
    const int s = f.stored;
    auto bringCurrent = [&]() {
      // In the masked evaluation in-bin frame 0 is reached by stepping back
      // like any other frame.
      const bool reload = DeltaNeedsKey(f, mLast, shift, mask == nullptr);
      const int j0 = reload ? 0 : (mLast & ((1 << shift) - 1));
      if (reload) DecodeKeys(Bin(f.bin), mCurrent, mask);
      if (j0 < f.inBin) AddDeltaMask(Bin(f.bin), m, j0, f.inBin, mCurrent, mask);
      if (j0 > f.inBin) SubDeltaMask(Bin(f.bin), m, j0, f.inBin, mCurrent, mask);
    };
    // Forward by one: after frame 4 was blended towards 5, mNextValues already holds 5. The swap
    // makes it current and leaves frame 4 in the other area, so mNext takes the old mLast.
    if (mNext == s) {
      COORD4* swap = mCurrent;
      mCurrent = mNextValues;
      mNextValues = swap;
      mNext = mLast;
    } else if (mLast == s + 1) {
      // Back by one: the old current frame is the new blend target, so it is saved before
      // bringCurrent overwrites it.
      for (int l = 0; l < bones; ++l) mNextValues[l] = mCurrent[l];
      mNext = mLast;
      bringCurrent();
    } else {
      bringCurrent();
    }
    mLast = s;
    if (f.interpolate) {
      UpdateNextQsMask(m, s + 1, f.bin, f.inBin, mask);
      for (int l = 0; l < bones; ++l) {
        const int bone = m->mBones.get()[l];
        if (!InMask(mask, bone)) continue;
        const float* a = &mCurrent[l].x;
        const float* b = &mNextValues[l].x;
        float* out = pose + bone * kFloatsPerBone + 4;
        for (int c = 0; c < 4; ++c) out[c] = a[c] + f.fraction * (b[c] - a[c]);
      }
    } else {
      for (int l = 0; l < bones; ++l) {
        const int bone = m->mBones.get()[l];
        if (!InMask(mask, bone)) continue;
        const float* a = &mCurrent[l].x;
        float* out = pose + bone * kFloatsPerBone + 4;
        for (int c = 0; c < 4; ++c) out[c] = a[c];
      }
    }
  }
  // Constant bones have a single key and no steps, so they need neither the block nor the running
  // values.
  for (int c = 0; c < m->mNumConstant; ++c) {
    const int bone = mConstantBones[c];
    if (InMask(mask, bone)) DecodeKey(mConstantKeys + 6 * c, pose + bone * kFloatsPerBone + 4);
  }
  return true;
}

bool FnDeltaQFast::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  const DeltaQFast* m = Map();
  if (m == nullptr) return false;
  for (int l = m->mNumBones - 1; l >= 0; --l) AddAnimatedBone(mask, count, lo, hi, m->mBones.get()[l]);
  return true;
}

}  // namespace VornGLAnim
