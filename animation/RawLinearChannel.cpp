/*
 * Reads a frame of plain floats, or a linear mix of two neighbouring frames, and scatters the
 * values to the output slots listed after the header. CheckMap tests sizes and slot numbers once,
 * and Eval then indexes without testing them again.
 */
#include "animation/RawLinearChannel.h"

namespace VornGLAnim {

bool RawLinearChannel::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const RawLinearChannel*>(map);
  if (!region.Holds(m, sizeof(RawLinearChannel))) return false;
  const int values = m->mNumValues, frames = m->mNumFrames;
  if (frames < 1) return false;
  // The index list is padded to four bytes. Three values and two frames give (8 + 6 + 3) & ~3 =
  // 16, plus 24 bytes of floats, 40 in all. The arithmetic is 64-bit because two 16-bit counts
  // times 4 can pass 32 bits.
  const uint64_t bytes = ((8u + 2u * uint64_t(values) + 3u) & ~uint64_t(3)) + 4 * uint64_t(values) * uint64_t(frames);
  if (!region.Holds(m, bytes)) return false;
  for (int v = 0; v < values; ++v)
    if (m->OutputIndices()[v] >= kMaxPoseFloats) return false;
  return true;
}

void FnRawLinearChannel::Eval(float, float t1, float* out) {
  const auto* m = static_cast<const RawLinearChannel*>(mMap);
  if (m == nullptr) return;
  const int values = m->mNumValues, frames = m->mNumFrames;
  const be_u16* index = m->OutputIndices();
  const int i = TruncToInt(t1);
  const be_f32* a;
  const be_f32* b = nullptr;
  float f = 0.0f;
  if (i < 0) {
    a = m->Frame(0);
  } else if (i >= frames - 1) {
    a = m->Frame(frames - 1);
  } else {
    a = m->Frame(i);
    f = t1 - static_cast<float>(i);
    // Leaving b null makes the loop below copy frame i unchanged.
    if (f != 0.0f && mInterpolate) b = m->Frame(i + 1);
  }
  for (int v = 0; v < values; ++v) out[index[v]] = b ? a[v] + f * (b[v] - a[v]) : a[v].get();
}

bool FnRawLinearChannel::GetLength(float& length) const {
  if (mMap == nullptr) return false;
  length = static_cast<float>(static_cast<const RawLinearChannel*>(mMap)->mNumFrames.get());
  return true;
}

}  // namespace VornGLAnim
