// The delta channel scheme the delta-compressed kinds share: stored frames
// (optionally at listed frame times) grouped into bins of 2^k frames, each bin a
// key per element followed by one delta record per further frame; running
// values carried between calls so that playing forward costs one step.
#pragma once

#include <cstdint>

#include "animation/AnimUtil.h"
#include "animation/FnAnim.h"
#include "sdk/mem/endian.h"

namespace VornGLAnim {

// Bin shifts beyond this give bins larger than any map can hold.
constexpr int kMaxBinShift = 15;

// Where a time falls among a map's stored frames.
struct DeltaFrame {
  int stored;  // s
  int bin;  // b
  int inBin;  // j
  bool interpolate;
  float fraction;
};

// Steps 1, 2 and 4 of the scheme. last is the stored frame evaluated before (or
// -1); the table search starts there. A map of one stored frame has no table
// entries at all, and none is read.
DeltaFrame FindDeltaFrame(float t, int numFrames, const be_u16* times, int shift, int last);

// Step 3: whether the key of the frame's bin must be decoded again rather than
// stepping from the last frame. inBinZeroReloads: in-bin frame 0 always reloads.
inline bool DeltaNeedsKey(const DeltaFrame& f, int last, int shift, bool inBinZeroReloads) {
  return last == -1 || f.bin != (last >> shift) || (inBinZeroReloads && f.inBin == 0) ||
         (f.stored < last && !FnAnim::gReverseDeltaSumEnabled);
}

// N without a frame time table, else the last table entry + 1.
float DeltaLength(int numFrames, const be_u16* times, bool keep16Bits);

// Bytes of the bins of a map: full bins of fullBin bytes, then a partial bin of
// partialBin(r) bytes for the r frames left over.
template <typename Partial>
uint64_t DeltaBinDataSize(int numFrames, int shift, uint64_t fullBin, Partial partialBin) {
  const uint64_t full = static_cast<uint64_t>(numFrames) >> shift;
  const int rest = numFrames & ((1 << shift) - 1);
  return full * fullBin + (rest > 0 ? partialBin(rest) : 0);
}

inline uint64_t RoundUpEven(uint64_t n) { return (n + 1) & ~uint64_t(1); }
inline const uint8_t* AlignUp(const uint8_t* p, uintptr_t to) {
  return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + to - 1) & ~(to - 1));
}

// Common load-time checks of a delta map: the header fields and the tables.
bool CheckDeltaTables(int numFrames, int shift, const be_u16* times, const void* elements, uint64_t elementBytes,
                      const MapRegion& region);

}  // namespace VornGLAnim
