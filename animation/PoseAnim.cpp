/*
 * Plays keys that pick whole poses out of a caller's palette. EvalPose finds the key at or before
 * the time, checks the pose numbers against the palette, then copies one pose or blends two into
 * the output slots the palette lists. The key found is kept in the object, so the next search
 * starts near it.
 */
#include "animation/PoseAnim.h"

#include "animation/InBankObject.h"

namespace VornGLAnim {

void PoseAnim::InitAnimMemoryMap(AnimMemoryMap* map) {
  if (FnAnimMemoryMap* object = MakeInBankObject(map)) object->SetAnimMemoryMap(map);
}

bool PoseAnim::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const PoseAnim*>(map);
  const auto* base = reinterpret_cast<const uint8_t*>(m);
  // The region has to hold the 20 bytes in front of the map as well as the map itself.
  if (!region.Holds(base - 20, 20 + sizeof(PoseAnim))) return false;
  const int keys = m->mNumKeys;
  return keys >= 1 && region.Holds(m->mPoses.get(), keys) && region.Holds(m->mKeyFrames.get(), 2ull * keys);
}

bool FnPoseAnim::EvalPose(float t, const PosePaletteBank* bank, float* out) {
  const auto* m = static_cast<const PoseAnim*>(mMap);
  if (m == nullptr || bank == nullptr || m->mPalette >= bank->numPalettes) return false;
  const PosePalette* palette = bank->palettes[m->mPalette];
  if (palette == nullptr) return false;
  const int keys = m->mNumKeys;
  const be_u16* frames = m->mKeyFrames.get();
  const uint8_t* poses = m->mPoses.get();

  int i = 0;
  bool blend = false;
  float w = 0.0f;
  if (t <= frames[0]) {
    i = 0;
  } else if (t >= frames[keys - 1]) {
    i = keys - 1;
  } else {
    const int e = TruncToInt(t);
    // The cached key is only a starting guess, clamped to the key count; the walk goes either way
    // from it.
    i = mCachedKey < keys ? mCachedKey : keys - 1;
    if (e < frames[i]) {
      while (i > 0 && e < frames[i]) --i;
    } else {
      while (i < keys - 1 && frames[i + 1] <= e) ++i;
    }
    // The walk ends with frames[i] <= e < frames[i + 1], so the divisor is above zero even where
    // keys share a frame. Keys at 10 and 20 with t = 12.5 give w = 0.25, which eases to 0.15625
    // below.
    blend = t != frames[i] && i + 1 < keys;
    if (blend) w = (t - frames[i]) / static_cast<float>(frames[i + 1] - frames[i]);
    mCachedKey = static_cast<uint16_t>(i);
  }

  const int q = palette->numQuats;
  const int entries = q + palette->numTrans;
  const int poseA = poses[i];
  const int poseB = blend ? poses[i + 1] : poseA;
  // Both poses are checked before the first write, so a false return leaves the output untouched.
  if (poseA >= palette->numPoses || poseB >= palette->numPoses) return false;
  const float* a = palette->poses + poseA * entries * 4;
  const float* b = palette->poses + poseB * entries * 4;
  const uint16_t* outIndex = palette->outputIndices;
  if (!blend) {
    // Palette entries are four floats apart, quaternions first; a translation uses only the first
    // three.
    for (int j = entries - 1; j >= q; --j)
      for (int c = 0; c < 3; ++c) out[outIndex[j] + c] = a[4 * j + c];
    for (int j = q - 1; j >= 0; --j)
      for (int c = 0; c < 4; ++c) out[outIndex[j] + c] = a[4 * j + c];
    return true;
  }
  const float eased = w * w * (3.0f - 2.0f * w);
  for (int j = entries - 1; j >= q; --j)
    for (int c = 0; c < 3; ++c) out[outIndex[j] + c] = a[4 * j + c] + eased * (b[4 * j + c] - a[4 * j + c]);
  for (int j = q - 1; j >= 0; --j) BlendQuatShortest(a + 4 * j, b + 4 * j, eased, out + outIndex[j]);
  return true;
}

}  // namespace VornGLAnim
