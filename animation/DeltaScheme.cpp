/*
 * Places a time among the stored frames and bins of a delta map, and measures and checks its
 * tables. Stored frame 0 has no table entry, so entry e belongs to stored frame e + 1 throughout.
 * The search in FindDeltaFrame starts from the caller's last frame, so steady playback moves few
 * entries per call.
 */
#include "animation/DeltaScheme.h"

namespace VornGLAnim {

DeltaFrame FindDeltaFrame(float t, int numFrames, const be_u16* times, int shift, int last) {
  DeltaFrame r{0, 0, 0, false, 0.0f};
  const int i = TruncToInt(t);
  if (times == nullptr || numFrames < 2) {
    r.stored = i < 0 ? 0 : (i > numFrames - 1 ? numFrames - 1 : i);
    if (r.stored < 0) r.stored = 0;
  } else if (i < times[0]) {
    r.stored = 0;
  } else {
    int e = last - 1 > 0 ? last - 1 : 0;
    if (e > numFrames - 2) e = numFrames - 2;
    if (times[e] <= i) {
      while (e < numFrames - 2 && times[e + 1] <= i) ++e;
    } else {
      while (e > 0 && times[e] > i) --e;
    }
    r.stored = e + 1;
  }
  r.bin = r.stored >> shift;
  r.inBin = r.stored & ((1 << shift) - 1);
  // The last stored frame has no successor to blend with, so it is held.
  if (r.stored >= numFrames - 1) return r;
  if (times == nullptr) {
    r.interpolate = t != static_cast<float>(i);
    r.fraction = t - static_cast<float>(i);
  } else if (r.stored == 0) {
    r.interpolate = t != 0.0f;
    r.fraction = t / static_cast<float>(times[0]);
  } else {
    // With times 4, 9 and 15, t = 10.5 finds entry 1, so stored frame 2, and the fraction is 1.5 /
    // 6 = 0.25.
    const float at = times[r.stored - 1];
    r.interpolate = t != at;
    r.fraction = (t - at) / (static_cast<float>(times[r.stored]) - at);
  }
  return r;
}

float DeltaLength(int numFrames, const be_u16* times, bool keep16Bits) {
  if (times == nullptr || numFrames < 2) return static_cast<float>(numFrames);
  // With keep16Bits, a last entry of 65535 wraps to length 0.
  const uint32_t last = times[numFrames - 2] + 1u;
  return static_cast<float>(keep16Bits ? (last & 0xFFFFu) : last);
}

bool CheckDeltaTables(int numFrames, int shift, const be_u16* times, const void* elements, uint64_t elementBytes,
                      const MapRegion& region) {
  if (numFrames < 1 || shift > kMaxBinShift) return false;
  if (times != nullptr && numFrames > 1 && !region.Holds(times, 2ull * (numFrames - 1))) return false;
  return elementBytes == 0 || region.Holds(elements, elementBytes);
}

}  // namespace VornGLAnim
