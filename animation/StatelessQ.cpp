/*
 * Evaluates key-framed rotations and translations at any time and writes them into a pose buffer.
 * A time is turned into frames, FindKey finds the key at or before it and the blend towards the
 * next, and the channel writes the animated values followed by the constant ones. A rotation
 * channel passes its key on to the translation channel it carries, so the two must have equal key
 * counts, which CheckMap ensures.
 */
#include "animation/StatelessQ.h"

#include "animation/InBankObject.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

// Keys: key 0 at frame 0, key j at keyFrames[j - 1] (or frame j without a table).
StatelessKey FindKey(float t, int numKeys, const be_u16* keyFrames, uint16_t& cached) {
  // With three keys and the table {5, 12}, t = 2 gives key 0 and fraction 0.4, t = 8 gives key 1
  // and fraction 3/7, and t = 12.5 gives key 2 without a blend.
  StatelessKey r{0, false, 0.0f};
  // Key frames are whole numbers, so comparing them with the truncated time finds the same key as
  // comparing with t.
  const int e = TruncToInt(t);
  if (keyFrames == nullptr || numKeys < 2) {
    // A single key has no key-frame entries at all: nothing to search.
    r.key = e < 0 ? 0 : (e < numKeys - 1 ? e : numKeys - 1);
    if (r.key < 0) r.key = 0;
    r.fraction = t - static_cast<float>(e);
    r.blend = keyFrames == nullptr && t != static_cast<float>(e);
  } else if (e < keyFrames[0]) {
    r.key = 0;
    r.blend = t != 0.0f;
    r.fraction = t / static_cast<float>(keyFrames[0]);
  } else {
    // The table has no entry for key 0, so key j sits at index j - 1. The clamp keeps the start on
    // the last entry, numKeys - 2, should the cached key be larger.
    int i = cached > 0 ? cached - 1 : 0;
    if (i > numKeys - 2) i = numKeys - 2;
    if (keyFrames[i] <= e) {
      while (i < numKeys - 2 && keyFrames[i + 1] <= e) ++i;
    } else {
      while (i > 0 && keyFrames[i] > e) --i;
    }
    r.key = i + 1;
    const float frame = keyFrames[r.key - 1];
    r.blend = t != frame;
    if (r.blend && r.key + 1 < numKeys) r.fraction = (t - frame) / (static_cast<float>(keyFrames[r.key]) - frame);
  }
  cached = static_cast<uint16_t>(r.key);
  // The last key has no successor, and callers read key + 1 whenever blend is set.
  if (r.key >= numKeys - 1) r.blend = false;
  return r;
}

// The callers refuse a count below 1 first; otherwise numKeys - 1 would turn into a huge size.
bool CheckKeyFrames(const be_u16* keyFrames, int numKeys, const MapRegion& region) {
  return keyFrames == nullptr || region.Holds(keyFrames, 2ull * (numKeys - 1));
}

}  // namespace

const be_f32* StatelessF3::Constants() const {
  // Header, then 32 bytes per animated vector, then 6 bytes per vector and key, rounded up to a
  // multiple of 4 for the floats. One vector with 3 keys gives 24 + 32 + 18 = 74, so the constants
  // start at 76.
  uint32_t offset = 24 + 32u * mNumAnimated + 6u * mNumAnimated * mNumKeys;
  offset = (offset + 3u) & ~3u;
  return reinterpret_cast<const be_f32*>(Bytes() + offset);
}

void StatelessF3::InitAnimMemoryMap(AnimMemoryMap* map) {
  if (FnAnimMemoryMap* object = MakeInBankObject(map)) object->SetAnimMemoryMap(map);
}

void StatelessQ::InitAnimMemoryMap(AnimMemoryMap* map) {
  auto* q = static_cast<FnStatelessQ*>(MakeInBankObject(map));
  if (q == nullptr) return;
  q->SetAnimMemoryMap(map);
  // The carried translation map gets its own function object, which the rotation object then
  // drives; with no such map only rotations are evaluated.
  AnimMemoryMap* translation = static_cast<StatelessQ*>(map)->mTranslation.get();
  if (translation == nullptr) return;
  auto* f3 = static_cast<FnStatelessF3*>(MakeInBankObject(translation));
  if (f3 != nullptr) f3->SetAnimMemoryMap(translation);
  q->SetTranslationChannel(f3);
}

bool StatelessF3::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const StatelessF3*>(map);
  const uint8_t* base = m->Bytes();
  if (!region.Holds(base - 24, 48) || m->GetType() != AnimTypeId::kStatelessF3) return false;
  const int keys = m->mNumKeys;
  const int n = m->mNumAnimated;
  const int total = n + m->mNumConstant;
  if (keys < 1) return false;
  // The constants come last in the block, so one range from the map to their end covers the
  // records and keys as well.
  const uint8_t* end = reinterpret_cast<const uint8_t*>(m->Constants()) + 12 * m->mNumConstant;
  if (!region.Holds(base, static_cast<uint64_t>(end - base))) return false;
  if (!CheckKeyFrames(m->mKeyFrames.get(), keys, region)) return false;
  if (!CheckAttributeBlock(m->mAttributes.get(), region)) return false;
  const be_u16* out = m->mOutputIndices.get();
  if (!region.Holds(out, 2ull * total)) return false;
  // Each entry is the index of an x, with y and z in the next two floats, so all three must fit in
  // a pose.
  for (int i = 0; i < total; ++i)
    if (out[i] + 3 > kMaxPoseFloats) return false;
  return true;
}

bool StatelessQ::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const StatelessQ*>(map);
  const auto* base = reinterpret_cast<const uint8_t*>(m);
  if (!region.Holds(base - 24, 48) || m->GetType() != AnimTypeId::kStatelessQ) return false;
  const int keys = m->mNumKeys;
  const int q = m->mNumAnimated;
  const int c = m->mNumConstant;
  if (keys < 1) return false;
  // A quaternion takes 8 bytes, four components of 16 bits, and the constant ones are stored once
  // instead of per key.
  if (!region.Holds(base, 24 + 8ull * (uint64_t(keys) * q + c))) return false;
  if (!region.Holds(m->mBones.get(), uint64_t(q) + c)) return false;
  if (!CheckKeyFrames(m->mKeyFrames.get(), keys, region)) return false;
  if (!CheckAttributeBlock(m->mAttributes.get(), region)) return false;
  if (const AnimMemoryMap* t = m->mTranslation.get()) {
    // The translation channel is evaluated with this channel's key, so it must
    // have as many keys.
    if (!region.Holds(t, sizeof(AnimMemoryMap)) || !StatelessF3::CheckMap(t, region)) return false;
    if (static_cast<const StatelessF3*>(t)->mNumKeys != keys) return false;
  }
  return true;
}

template <typename Map>
bool FnStatelessChannel<Map>::GetAnimatedBones(BoneMask* mask, int& count, int& lo, int& hi) {
  mask->SetAll(false);
  count = 0;
  return GetAnimatedBonesAux(mask, count, lo, hi);
}
// The member above is defined in this source file, so both kinds are instantiated here for code
// that includes only the header.
template class FnStatelessChannel<StatelessQ>;
template class FnStatelessChannel<StatelessF3>;

// --- FnStatelessF3 ---

bool FnStatelessF3::EvalSQT(float t, float* pose, const BoneMask* mask) {
  const StatelessF3* m = M();
  if (m == nullptr) return false;
  const StatelessKey key = FindKey(ToFrames(t), m->mNumKeys, m->mKeyFrames.get(), mCachedKey);
  EvalSQTfast(key, pose, mask);
  return true;
}

void FnStatelessF3::EvalSQTfast(const StatelessKey& key, float* pose, const BoneMask* mask) {
  const StatelessF3* m = M();
  if (m == nullptr) return;
  // Keeps this channel's own cache in step when the key was found by a rotation channel, so a
  // later EvalSQT starts its search nearby.
  mCachedKey = static_cast<uint16_t>(key.key);
  const int n = m->mNumAnimated;
  const be_u16* out = m->mOutputIndices.get();
  const be_s16* a = m->Key(key.key);
  const be_s16* b = key.blend ? m->Key(key.key + 1) : nullptr;
  for (int v = 0; v < n; ++v) {
    const int index = out[v];
    // The index counts floats, 12 to a bone: index 20 is bone 1, float 8, the start of its
    // translation.
    if (!InMask(mask, index / kFloatsPerBone)) continue;
    const be_f32* rec = m->Record(v);
    for (int c = 0; c < 3; ++c) {
      const float scale = rec[4 + c];
      const float va = static_cast<float>(a[3 * v + c].get()) * scale;
      if (b) {
        const float vb = static_cast<float>(b[3 * v + c].get()) * scale;
        pose[index + c] = va + key.fraction * (vb - va);
      } else {
        pose[index + c] = va;
      }
    }
  }
  // Constants are full floats and take no scale; their output indices follow the animated ones.
  const be_f32* constants = m->Constants();
  for (int v = 0; v < m->mNumConstant; ++v) {
    const int index = out[n + v];
    if (!InMask(mask, index / kFloatsPerBone)) continue;
    for (int c = 0; c < 3; ++c) pose[index + c] = constants[3 * v + c];
  }
}

bool FnStatelessF3::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  const StatelessF3* m = M();
  if (m == nullptr) return false;
  const be_u16* out = m->mOutputIndices.get();
  // Reports animated vectors only; bones that just receive constants are not added.
  for (int v = m->mNumAnimated - 1; v >= 0; --v) AddAnimatedBone(mask, count, lo, hi, out[v] / kFloatsPerBone);
  return true;
}

// --- FnStatelessQ ---

bool FnStatelessQ::EvalSQT(float t, float* pose, const BoneMask* mask) {
  const StatelessQ* m = M();
  if (m == nullptr) return false;
  const StatelessKey key = FindKey(ToFrames(t), m->mNumKeys, m->mKeyFrames.get(), mCachedKey);
  const int q = m->mNumAnimated;
  const uint8_t* bones = m->mBones.get();
  const be_u16* a = m->Key(key.key);
  const be_u16* b = key.blend ? m->Key(key.key + 1) : nullptr;
  for (int i = 0; i < q; ++i) {
    if (!InMask(mask, bones[i])) continue;
    // The rotation starts at float 4 of a bone, after the scale and the factor.
    float* out = pose + bones[i] * kFloatsPerBone + 4;
    for (int c = 0; c < 4; ++c) {
      const float va = DecompressQuatComponent(a[4 * i + c]);
      // Components are blended one by one, with no normalising afterwards.
      out[c] = b ? va + key.fraction * (DecompressQuatComponent(b[4 * i + c]) - va) : va;
    }
  }
  // The key index one past the last lands on the constants: with 2 animated bones and 5 keys that
  // is 40 components after the first.
  const be_u16* constants = m->Key(m->mNumKeys);
  for (int i = 0; i < m->mNumConstant; ++i) {
    const int bone = bones[q + i];
    if (!InMask(mask, bone)) continue;
    float* out = pose + bone * kFloatsPerBone + 4;
    for (int c = 0; c < 4; ++c) out[c] = DecompressQuatComponent(constants[4 * i + c]);
  }
  // Uses the key and fraction found above, so the translation map's own key frames are not
  // searched.
  if (mTranslation) mTranslation->EvalSQTfast(key, pose, mask);
  return true;
}

bool FnStatelessQ::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  const StatelessQ* m = M();
  if (m == nullptr) return false;
  const uint8_t* bones = m->mBones.get();
  for (int i = m->mNumAnimated - 1; i >= 0; --i) AddAnimatedBone(mask, count, lo, hi, bones[i]);
  if (mTranslation) mTranslation->GetAnimatedBonesAux(mask, count, lo, hi);
  return true;
}

}  // namespace VornGLAnim
