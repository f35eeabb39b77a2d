/*
 * Decodes a gait phase angle from byte samples and interpolates between them. CheckMap bounds the
 * sample array using NumSamples, and Eval relies on that same count when it picks a sample pair.
 * Binding a map caches its frames per sample, so Eval needs SetAnimMemoryMap to have run first.
 */
#include "animation/PhaseChan.h"

namespace VornGLAnim {

namespace {

float SampleAngle(uint8_t v) { return static_cast<float>(v) * 360.0f / 255.0f - 180.0f; }

}  // namespace

// The lowest set rate bit wins, and no rate bit at all means a sample every frame.
int PhaseChan::FramesPerSample() const {
  if (mFlags & 0x08) return 1;
  if (mFlags & 0x10) return 2;
  if (mFlags & 0x20) return 4;
  if (mFlags & 0x40) return 8;
  return 1;
}

// With 9 frames and 4 frames per sample this is 8 / 4 + 2 = 4: samples at frames 0, 4 and 8, and
// one more.
int PhaseChan::NumSamples() const { return (mLength - 1) / FramesPerSample() + 2; }

bool PhaseChan::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const PhaseChan*>(map);
  return region.Holds(m, sizeof(PhaseChan)) && m->mLength >= 1 && region.Holds(m->Samples(), m->NumSamples());
}

void FnPhaseChan::SetAnimMemoryMap(AnimMemoryMap* map) {
  FnAnimMemoryMap::SetAnimMemoryMap(map);
  const auto* m = static_cast<const PhaseChan*>(map);
  mCleared = 0;
  if (m == nullptr) return;
  mCycleStart = m->mCycleStart;
  mStepOffset = (m->mFlags & PhaseChan::kFlagNoStepOffset) == 0;
  mFramesPerSample = static_cast<uint8_t>(m->FramesPerSample());
}

void FnPhaseChan::Eval(float, float t, float* out) {
  const auto* m = static_cast<const PhaseChan*>(mMap);
  if (m == nullptr) return;
  const int last = m->mLength - 1;
  const float period = static_cast<float>(last);
  if (m->mFlags & PhaseChan::kFlagLooping) {
    if (t < 0.0f) t = period + Remainder(t, period);
    else if (t > period) t = Remainder(t - period, period);
  }
  const int s = mFramesPerSample;
  // Past either end the phase goes on along the first or last two samples
  // instead of reading beyond them.
  const int lastPair = last / s + 1;
  // At least 1, since last is not negative, so samples[k - 1] below exists.
  int k = TruncToInt(t) / s;
  if (k < 0) k = 0;
  if (k > lastPair) k = lastPair;
  const float f = (t - static_cast<float>(k * s)) / static_cast<float>(s);
  const uint8_t* samples = m->Samples();
  float v = SampleAngle(samples[k]);
  if (k < lastPair) v = (1.0f - f) * v + f * SampleAngle(samples[k + 1]);
  else v = (1.0f + f) * v - f * SampleAngle(samples[k - 1]);
  out[0] = v;
}

bool FnPhaseChan::GetLength(float& length) const {
  if (mMap == nullptr) return false;
  length = static_cast<float>(static_cast<const PhaseChan*>(mMap)->mLength.get());
  return true;
}

}  // namespace VornGLAnim
