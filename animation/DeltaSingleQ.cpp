/*
 * Evaluates bones that turn about one animated axis, carrying that axis component and w between
 * calls, and writes full quaternions into a pose. The first evaluation runs Prepare, which locates
 * the arrays and turns each bone's two fixed angles into the quaternions mQa and mQb. Evaluate
 * then loads the key or adds steps to mValues, blends towards the next stored frame and combines
 * the result with the fixed quaternions. mLast names the frame mValues holds, or is -1 when the
 * next call must start from a key.
 */
#include "animation/DeltaSingleQ.h"

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

constexpr float kAngleStep = static_cast<float>(2.0 * 3.14159265358979323846 / 65535.0);
constexpr float kPi = static_cast<float>(3.14159265358979323846);
constexpr float K16 = 2.0f / 65535.0f;
constexpr float K8 = 2.0f / 255.0f;
constexpr float kStep4 = 1.0f / 15.0f;

// The result indexes a quaternion, so other bytes must fall to 2 to stay in range.
int AxisOf(uint8_t axis) { return axis == 0 ? 0 : axis == 1 ? 1 : 2; }

// Raw 0 gives -1 and 255 gives 1. The two components zeroed here stay zero, since AddStep doesn't
// touch them.
void DecodeKey(const uint8_t* key, int axis, float* q) {
  q[0] = q[1] = q[2] = 0.0f;
  q[axis] = K8 * static_cast<float>(key[0]) - 1.0f;
  q[3] = K8 * static_cast<float>(key[1]) - 1.0f;
}

// The high nibble steps the axis component and the low one w: entry 0xF0 adds minAxis + rangeAxis
// to the first and minW to the second.
void AddStep(uint8_t entry, const DeltaSingleQMinRangef& r, int axis, float* q) {
  q[axis] += r.minAxis + static_cast<float>(entry >> 4) * (kStep4 * r.rangeAxis);
  q[3] += r.minW + static_cast<float>(entry & 15) * (kStep4 * r.rangeW);
}

}  // namespace

void DeltaSingleQMinRange::UnQuantize(DeltaSingleQMinRangef& out) const {
  // Raw 0 is -pi and 65535 is pi; below, minima span -1..1 and ranges 0..2.
  out.angle1 = -kPi + kAngleStep * static_cast<float>(angle1.get());
  out.angle2 = -kPi + kAngleStep * static_cast<float>(angle2.get());
  out.minAxis = K16 * static_cast<float>(minAxis.get()) - 1.0f;
  out.minW = K16 * static_cast<float>(minW.get()) - 1.0f;
  out.rangeAxis = K16 * static_cast<float>(rangeAxis.get());
  out.rangeW = K16 * static_cast<float>(rangeW.get());
  out.axis = static_cast<uint8_t>(axis.get() & 0xFF);
}

void EulToQuat(const float* e, float* q) {
  const double a = e[0] * 0.5, b = e[1] * 0.5, c = e[2] * 0.5;
  const float sa = static_cast<float>(std::sin(a)), ca = static_cast<float>(std::cos(a));
  const float sb = static_cast<float>(std::sin(b)), cb = static_cast<float>(std::cos(b));
  const float sc = static_cast<float>(std::sin(c)), cc = static_cast<float>(std::cos(c));
  q[0] = sa * cb * cc - ca * sb * sc;
  q[1] = ca * sb * cc + sa * cb * sc;
  q[2] = ca * cb * sc - sa * sb * cc;
  q[3] = ca * cb * cc + sa * sb * sc;
}

uint32_t DeltaSingleQ::GetBinSize() const {
  // A 2-byte key and 2^shift - 1 one-byte steps make 2^shift + 1 bytes a bone: shift 4 and 3 bones
  // give 51, rounded to 52.
  return static_cast<uint32_t>(RoundUpEven(uint64_t(mNumBones) * ((1u << mBinShift) + 1)));
}

uint64_t DeltaSingleQ::BinDataSize() const {
  const uint64_t bones = mNumBones;
  // The frames left over take 2 + (rest - 1) bytes a bone, without rounding.
  return DeltaBinDataSize(mNumFrames, mBinShift, GetBinSize(), [&](int rest) { return bones * (rest + 1ull); });
}

void DeltaSingleQ::GetArrays(const DeltaSingleQMinRange*& records, const uint8_t*& bins) const {
  const auto* base = reinterpret_cast<const uint8_t*>(this);
  records = reinterpret_cast<const DeltaSingleQMinRange*>(base + 16);
  bins = base + 16 + 14 * mNumBones;
}

bool DeltaSingleQ::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const DeltaSingleQ*>(map);
  if (!region.Holds(m, sizeof(DeltaSingleQ))) return false;
  // This bounds the shift before BinDataSize uses it.
  if (!CheckDeltaTables(m->mNumFrames, m->mBinShift, m->mFrameTimes.get(), m->mBones.get(), m->mNumBones, region))
    return false;
  return region.Holds(m, 16 + 14ull * m->mNumBones + m->BinDataSize());
}

FnDeltaSingleQ::~FnDeltaSingleQ() {
  MemoryPoolManager* pool = MemoryPoolManager::gMemoryManager;
  if (mValues) pool->DeleteBlockAux(mValues);
  if (mQa) pool->DeleteBlockAux(mQa);
  if (mQb) pool->DeleteBlockAux(mQb);
}

bool FnDeltaSingleQ::GetLength(float& frames) const {
  if (Map() == nullptr) return false;
  frames = DeltaLength(Map()->mNumFrames, Map()->mFrameTimes.get(), false);
  return true;
}

bool FnDeltaSingleQ::Prepare() {
  const DeltaSingleQ* m = Map();
  const int bones = m->mNumBones;
  m->GetArrays(mRecords, mBins);
  mBinSize = static_cast<int32_t>(m->GetBinSize());
  if (bones == 0) return true;
  const unsigned size = 16u * bones;
  auto* values = static_cast<COORD4*>(MemoryPoolManager::NewBlock(size));
  auto* qa = static_cast<COORD4*>(MemoryPoolManager::NewBlock(size));
  auto* qb = static_cast<COORD4*>(MemoryPoolManager::NewBlock(size));
  if (values == nullptr || qa == nullptr || qb == nullptr) {
    MemoryPoolManager* pool = MemoryPoolManager::gMemoryManager;
    if (values) pool->DeleteBlockAux(values);
    if (qa) pool->DeleteBlockAux(qa);
    if (qb) pool->DeleteBlockAux(qb);
    return false;
  }
  mValues = values;
  mQa = qa;
  mQb = qb;
  for (int l = 0; l < bones; ++l) {
    DeltaSingleQMinRangef r;
    mRecords[l].UnQuantize(r);
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float a[3], b[3];
    // Angles of axes before the animated one in X, Y, Z order go to a, later ones to b. For Y, a
    // turns about X by angle1 and b about Z by angle2.
    switch (AxisOf(r.axis)) {
      case 0:
        a[0] = 0, a[1] = 0, a[2] = 0;
        b[0] = 0, b[1] = r.angle1, b[2] = r.angle2;
        break;
      case 1:
        a[0] = r.angle1, a[1] = 0, a[2] = 0;
        b[0] = 0, b[1] = 0, b[2] = r.angle2;
        break;
      default:
        a[0] = r.angle1, a[1] = r.angle2, a[2] = 0;
        b[0] = 0, b[1] = 0, b[2] = 0;
        break;
    }
    EulToQuat(a, &mQa[l].x);
    EulToQuat(b, &mQb[l].x);
    if (AxisOf(r.axis) == 0) mQa[l] = COORD4{identity[0], identity[1], identity[2], identity[3]};
    if (AxisOf(r.axis) == 2) mQb[l] = COORD4{identity[0], identity[1], identity[2], identity[3]};
  }
  return true;
}

bool FnDeltaSingleQ::EvalSQT(float t, float* pose, const BoneMask* mask) {
  return mask ? EvalSQTMasked(t, mask, pose) : Evaluate(t, pose, nullptr);
}

bool FnDeltaSingleQ::EvalSQTMasked(float t, const BoneMask* mask, float* pose) { return Evaluate(t, pose, mask); }

bool FnDeltaSingleQ::Evaluate(float t, float* pose, const BoneMask* mask) {
  const DeltaSingleQ* m = Map();
  if (m == nullptr) return false;
  if (mBinSize < 0 && !Prepare()) return false;
  const int bones = m->mNumBones;
  if (bones == 0) return true;
  const int shift = m->mBinShift;
  const DeltaFrame f = FindDeltaFrame(t, m->mNumFrames, m->mFrameTimes.get(), shift, mLast);
  // This kind never steps backwards: going back reloads the key.
  const bool reload = mLast == -1 || f.bin != (mLast >> shift) || f.stored < mLast;
  // Steps resume from the in-bin frame mValues holds; after a reload that is 0, the key's own
  // frame.
  const int j0 = reload ? 0 : (mLast & ((1 << shift) - 1));
  const int j = f.inBin;
  const uint8_t* bin = mBins + static_cast<uint32_t>(f.bin) * static_cast<uint32_t>(mBinSize);
  const uint8_t* records = bin + 2 * bones;
  // Differs from f.bin when the next stored frame opens a new bin. After the last frame there may
  // be no such bin, but nextBin is read just when interpolating, which FindDeltaFrame rules out
  // there.
  const int nextBinIndex = (f.stored + 1) >> shift;
  const uint8_t* nextBin = mBins + static_cast<uint32_t>(nextBinIndex) * static_cast<uint32_t>(mBinSize);
  const uint8_t* boneTable = m->mBones.get();
  for (int l = 0; l < bones; ++l) {
    const int bone = boneTable[l];
    if (!InMask(mask, bone)) continue;
    DeltaSingleQMinRangef r;
    mRecords[l].UnQuantize(r);
    const int axis = AxisOf(r.axis);
    float* v = &mValues[l].x;
    if (reload) DecodeKey(bin + 2 * l, axis, v);
    // Record k leads from in-bin frame k to k + 1, so going from 2 to 4 adds records 2 and 3.
    for (int k = j0; k < j; ++k) AddStep(records[bones * k + l], r, axis, v);
    float rot[4];
    if (f.interpolate) {
      float next[4];
      if (nextBinIndex != f.bin) {
        DecodeKey(nextBin + 2 * l, axis, next);
      } else {
        for (int c = 0; c < 4; ++c) next[c] = v[c];
        AddStep(records[bones * j + l], r, axis, next);
      }
      for (int c = 0; c < 4; ++c) rot[c] = v[c] + f.fraction * (next[c] - v[c]);
      // Blending component by component can change the length, so the result is scaled back to a
      // unit quaternion before the products.
      const float inv = 1.0f / std::sqrt(rot[0] * rot[0] + rot[1] * rot[1] + rot[2] * rot[2] + rot[3] * rot[3]);
      for (int c = 0; c < 4; ++c) rot[c] *= inv;
    } else {
      for (int c = 0; c < 4; ++c) rot[c] = v[c];
    }
    float* out = pose + bone * kFloatsPerBone + 4;
    // The factors stand in the order mQb, rot, mQa. Those skipped here are the identities Prepare
    // stored.
    if (axis != 0) QuatMultiply(rot, &mQa[l].x, rot);
    if (axis != 2) QuatMultiply(&mQb[l].x, rot, rot);
    for (int c = 0; c < 4; ++c) out[c] = rot[c];
  }
  // Bones outside the mask kept older values, so the call after a masked one has to reload the
  // key.
  mLast = mask ? -1 : f.stored;
  return true;
}

bool FnDeltaSingleQ::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  const DeltaSingleQ* m = Map();
  if (m == nullptr) return false;
  for (int l = m->mNumBones - 1; l >= 0; --l) AddAnimatedBone(mask, count, lo, hi, m->mBones.get()[l]);
  return true;
}

}  // namespace VornGLAnim
