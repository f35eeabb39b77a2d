/*
 * Decodes delta-compressed channels into a private buffer and writes them to the pose floats their
 * maps name, in groups of four values for the quaternion kinds and of one otherwise.
 * SetAnimMemoryMap binds the data and sizes the buffer. EvalSQT then calls BeginEval to settle the
 * mask, AdvanceTo to bring the buffer to a whole frame or key, and CopyOut or a blend toward the
 * next position to write the pose. mPosition and mLastMask record what the buffer holds, so that
 * order matters.
 */
#include "animation/DeltaChan.h"

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

MemoryPoolManager* Pool() { return MemoryPoolManager::gMemoryManager; }

bool CheckOutputs(const be_u16* out, int groups, int groupSize, const MapRegion& region) {
  if (!region.Holds(out, 2ull * groups)) return false;
  // A group writes groupSize floats from out[g] on, so with 3072 pose floats a quaternion may
  // start at 3068 but not at 3069.
  for (int g = 0; g < groups; ++g)
    if (out[g] + groupSize > kMaxPoseFloats) return false;
  return true;
}

bool CheckValues(const DeltaCompressedData* data, AnimTypeId::Type type, int positions, const MapRegion& region,
                 int& groups, int& groupSize) {
  if (data == nullptr || !data->Check(positions, region)) return false;  // a map that names no data
  const int values = data->GetNumValues();
  groupSize = type == AnimTypeId::kDeltaQuatChan || type == AnimTypeId::kKeyQuatChan ? 4 : 1;
  // The decoded buffer is one size-class block of the pool.
  if (values % groupSize != 0 || 4u * values >= MemoryPoolManager::kMaxBlockSize) return false;
  groups = values / groupSize;
  return true;
}

}  // namespace

bool DeltaChan::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const DeltaChan*>(map);
  if (!region.Holds(m, sizeof(DeltaChan))) return false;
  int groups = 0, groupSize = 1;
  return CheckValues(m->mData.get(), m->GetType(), m->mNumFrames, region, groups, groupSize) &&
         CheckOutputs(m->OutputIndices(), groups, groupSize, region);
}

bool KeyDeltaChan::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const KeyDeltaChan*>(map);
  if (!region.Holds(m, sizeof(KeyDeltaChan))) return false;
  // Key 0 has no stored frame number, so only keys - 1 entries are needed, and none for a single
  // key.
  const int keys = m->mNumKeys;
  int groups = 0, groupSize = 1;
  return CheckValues(m->mData.get(), m->GetType(), keys, region, groups, groupSize) &&
         CheckOutputs(m->OutputIndices(), groups, groupSize, region) &&
         (keys < 2 || region.Holds(m->mKeyFrames.get(), 2ull * (keys - 1)));
}

// --- the shared machinery ---

FnDeltaChanBase::~FnDeltaChanBase() {
  if (mBuffer) Pool()->DeleteBlockAux(mBuffer);
  if (mGroups) Pool()->DeleteBlockAux(mGroups);
}

// Marks the buffer as holding nothing (position -1) and drops the group list, whose size depended
// on the old data. A larger buffer is kept; otherwise a new one is made, and if that fails it
// stays null, which makes BeginEval refuse.
void FnDeltaChanBase::BindData(const DeltaCompressedData* data) {
  mPosition = -1;
  mLastMask = nullptr;
  if (mGroups) Pool()->DeleteBlockAux(mGroups);
  mGroups = nullptr;
  mNumMaskedGroups = 0;
  const int values = data ? data->GetNumValues() : 0;
  mNumGroups = values / GroupSize();
  if (mBuffer && values < mBufferValues) return;
  if (mBuffer) Pool()->DeleteBlockAux(mBuffer);
  mBuffer = static_cast<float*>(MemoryPoolManager::NewBlock(4u * values));
  mBufferValues = mBuffer ? values : 0;
}

bool FnDeltaChanBase::BeginEval(const DeltaCompressedData* data, const be_u16* outIdx, const BoneMask* mask) {
  if (mBuffer == nullptr || data == nullptr) return false;
  mOutIdx = outIdx;
  // Masks are compared by address, so the group list is built once per change of pointer.
  if (mask == mLastMask) return true;
  // The buffer holds only the groups of the last mask: start again.
  mLastMask = mask;
  mPosition = -1;
  if (mask == nullptr) return true;
  if (mGroups == nullptr && mNumGroups > 0) {
    mGroups = static_cast<uint16_t*>(MemoryPoolManager::NewBlock(2u * mNumGroups));
    if (mGroups == nullptr) {
      // Forgets the mask, or the next call with it would return early without a group list.
      mLastMask = nullptr;
      return false;
    }
  }
  mNumMaskedGroups = 0;
  // Twelve floats make a bone: a group writing at float 30 belongs to bone 2.
  for (int g = 0; g < mNumGroups; ++g)
    if (mask->IsSet(outIdx[g] / kFloatsPerBone)) mGroups[mNumMaskedGroups++] = static_cast<uint16_t>(g);
  return true;
}

// Decodes in place from where the buffer stands to the wanted position, passing only the masked
// groups when there is a mask.
void FnDeltaChanBase::AdvanceTo(const DeltaCompressedData* data, int position) {
  if (mLastMask) {
    data->DecompressValues(GroupSize(), mPosition, position, mBuffer, mBuffer, mNumMaskedGroups, mGroups);
  } else {
    data->DecompressValues(0, data->GetNumValues(), mPosition, position, mBuffer, mBuffer);
  }
  mPosition = position;
}

// Writes the pose directly and leaves mPosition alone, so the buffer must already stand at from,
// and the next call continues from there.
void FnDeltaChanBase::WeightedStep(const DeltaCompressedData* data, int from, const be_u16* outIdx, float w,
                                   float* out) const {
  if (mLastMask) {
    data->DecompressValuesIndexed(from, from + 1, mBuffer, out, GroupSize(), outIdx, w, mNumMaskedGroups, mGroups);
  } else {
    data->DecompressValuesIndexed(0, data->GetNumValues(), from, from + 1, mBuffer, out, GroupSize(), outIdx, w);
  }
}

void FnDeltaChanBase::CopyOut(const be_u16* outIdx, float* out) const {
  const int size = GroupSize();
  ForGroups(mNumGroups, [&](int g) {
    for (int c = 0; c < size; ++c) out[outIdx[g] + c] = mBuffer[g * size + c];
  });
}

bool FnDeltaChanBase::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  if (mMap == nullptr) return false;
  const be_u16* out = mType == AnimTypeId::kKeyLerpChan || mType == AnimTypeId::kKeyQuatChan
                          ? static_cast<const KeyDeltaChan*>(mMap)->OutputIndices()
                          : static_cast<const DeltaChan*>(mMap)->OutputIndices();
  // Covers the groups of the whole map, whatever mask was used last.
  for (int g = mNumGroups - 1; g >= 0; --g) AddAnimatedBone(mask, count, lo, hi, out[g] / kFloatsPerBone);
  return true;
}

// --- frame by frame ---

void FnDeltaChan::SetAnimMemoryMap(AnimMemoryMap* map) {
  FnAnimMemoryMap::SetAnimMemoryMap(map);
  BindData(map ? Map()->mData.get() : nullptr);
}

bool FnDeltaChan::EvalSQT(float t, float* out, const BoneMask* mask) {
  const DeltaChan* m = Map();
  if (m == nullptr) return false;
  const DeltaCompressedData* data = m->mData.get();
  if (!BeginEval(data, m->OutputIndices(), mask)) return false;
  const int frames = m->mNumFrames;
  const int e = TruncToInt(t);
  const int p = e < 0 ? 0 : (e > frames - 1 ? frames - 1 : e);
  AdvanceTo(data, p);
  // With 10 frames, t = 3.25 decodes frame 3 and steps a quarter toward frame 4; t = 9.5 has no
  // next frame and copies frame 9.
  if (t != static_cast<float>(e) && e + 1 < frames) {
    WeightedStep(data, e, m->OutputIndices(), t - static_cast<float>(e), out);
  } else {
    CopyOut(m->OutputIndices(), out);
  }
  return true;
}

bool FnDeltaChan::GetLength(float& length) const {
  if (Map() == nullptr) return false;
  length = static_cast<float>(Map()->mNumFrames.get());
  return true;
}

// --- keyed ---

void FnKeyDeltaChan::SetAnimMemoryMap(AnimMemoryMap* map) {
  FnAnimMemoryMap::SetAnimMemoryMap(map);
  BindData(map ? Map()->mData.get() : nullptr);
}

// Finds the last key at or before t, or key 0 for earlier times. With stored frames 5, 12, 20 and
// t = 13, i moves from 0 to 1 because 12 <= 13, stops because 20 > 13, and key 2 is returned; its
// frame is entry 1.
int FnKeyDeltaChan::FindLowerKey(float t) const {
  const KeyDeltaChan* m = Map();
  const int keys = m->mNumKeys;
  // With one key there is no key-frame entry to compare with.
  if (keys < 2) return 0;
  const be_u16* frames = m->mKeyFrames.get();
  if (t < frames[0]) return 0;
  const int e = TruncToInt(t);
  // Starts at the entry of the key decoded last, so steady playback needs few steps.
  int i = mPosition - 1 > 0 ? mPosition - 1 : 0;
  if (i > keys - 2) i = keys - 2;
  while (i < keys - 2 && frames[i + 1] <= e) ++i;
  while (i > 0 && frames[i] > e) --i;
  return i + 1;
}

bool FnKeyDeltaChan::EvalSQT(float t, float* out, const BoneMask* mask) {
  const KeyDeltaChan* m = Map();
  if (m == nullptr) return false;
  const DeltaCompressedData* data = m->mData.get();
  if (!BeginEval(data, m->OutputIndices(), mask)) return false;
  const int keys = m->mNumKeys;
  const be_u16* frames = m->mKeyFrames.get();
  const int k = FindLowerKey(t);
  AdvanceTo(data, k);
  const float frame = k == 0 ? 0.0f : static_cast<float>(frames[k - 1]);
  // Key 0 stands at frame 0, and negative times hold it. The last key is held too, which keeps
  // frames[k] below from being read past the table.
  if (t == frame || k >= keys - 1 || (k == 0 && t < 0.0f)) {
    CopyOut(m->OutputIndices(), out);
    return true;
  }
  const float f = (t - frame) / (static_cast<float>(frames[k]) - frame);
  if (mType == AnimTypeId::kKeyLerpChan) {
    WeightedStep(data, k, m->OutputIndices(), f, out);
    return true;
  }
  const be_u16* outIdx = m->OutputIndices();
  // Quaternions are blended along the shortest arc instead. The next key is decoded into a local,
  // so mBuffer stays at key k, as mPosition says.
  ForGroups(mNumGroups, [&](int g) {
    float next[4];
    data->DecompressValues(4 * g, 4, k, k + 1, mBuffer, next);
    BlendQuatShortest(mBuffer + 4 * g, next, f, out + outIdx[g]);
  });
  return true;
}

bool FnKeyDeltaChan::GetLength(float& length) const {
  const KeyDeltaChan* m = Map();
  if (m == nullptr) return false;
  const int keys = m->mNumKeys;
  // One past the last key's frame: 5, 12, 20 gives 21. A single key counts as one frame.
  length = keys >= 2 ? static_cast<float>(m->mKeyFrames.get()[keys - 2] + 1) : 1.0f;
  return true;
}

}  // namespace VornGLAnim
