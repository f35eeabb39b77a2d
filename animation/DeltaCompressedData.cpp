/*
 * Rebuilds values at a wanted position by adding quantised steps to the initial values or to
 * floats decoded earlier. The public decoders choose which values to touch and where they land,
 * then share Decode for the arithmetic. Nothing is kept between calls: the caller owns the buffer
 * and passes the position it holds as from, with -1 for none.
 */
#include "animation/DeltaCompressedData.h"

namespace VornGLAnim {

// An odd count of 4-bit deltas leaves half a byte over: 5 values take 3 bytes per step.
uint32_t DeltaCompressedData::StepBytes() const {
  const uint32_t v = mNumValues;
  if (mDeltaBits == 16) return 2 * v;
  if (mDeltaBits == 8) return v;
  return (v + 1) / 2;
}

bool DeltaCompressedData::Check(int positions, const MapRegion& region) const {
  if (!region.Holds(this, sizeof *this)) return false;
  if (mDeltaBits != 4 && mDeltaBits != 8 && mDeltaBits != 16) return false;
  if (positions < 1) return false;
  // Summed in 64 bits so that large counts cannot wrap: 5 values at 4 bits over 10 positions take
  // 4 + 60 + 3 x 9 = 91 bytes.
  const uint64_t size = sizeof *this + 12ull * mNumValues + uint64_t(StepBytes()) * (positions - 1);
  return region.Holds(this, size);
}

uint32_t DeltaCompressedData::Delta(int step, int value) const {
  const uint8_t* s = Steps() + static_cast<uint32_t>(step) * StepBytes();
  if (mDeltaBits == 16) return ReadBE16(s + 2 * value);
  if (mDeltaBits == 8) return s[value];
  const uint8_t b = s[value / 2];
  // Even values sit in the low nibble, odd ones in the high nibble.
  return (value & 1) ? b >> 4 : b & 0x0F;
}

// covered(visit) calls visit(value) for every covered value; place(value) is
// the float of dst that value lives in.
template <typename Covered, typename Place>
void DeltaCompressedData::Decode(int from, int to, const float* src, float* dst, float w, Covered covered,
                                 Place place) const {
  if (from == to) return;
  const DeltaValueRecord* rec = Records();
  // Going backwards restarts from the initial values, which are set unweighted; w scales the steps
  // alone.
  if (to < from || to == 0 || from == -1) {
    covered([&](int v) { dst[place(v)] = rec[v].initial; });
    from = 0;
  } else if (src != dst) {
    // Here src holds position from; with to = from + 1 and w = 0.25, dst ends a quarter of the way
    // to the next position.
    covered([&](int v) { dst[place(v)] = src[v]; });
  }
  for (int s = from; s < to; ++s)
    covered([&](int v) { dst[place(v)] += w * (static_cast<float>(Delta(s, v)) * rec[v].scale + rec[v].bias); });
}

void DeltaCompressedData::DecompressValues(int first, int count, int from, int to, const float* src,
                                           float* dst) const {
  // dst is indexed from the first covered value, src by the values' own indices.
  auto covered = [&](auto visit) {
    for (int v = first; v < first + count; ++v) visit(v);
  };
  Decode(from, to, src, dst, 1.0f, covered, [&](int v) { return v - first; });
}

void DeltaCompressedData::DecompressValuesIndexed(int first, int count, int from, int to, const float* src,
                                                  float* dst, int groupSize, const be_u16* outIdx,
                                                  float w) const {
  auto covered = [&](auto visit) {
    for (int v = first; v < first + count; ++v) visit(v);
  };
  // Groups count from value 0, not from first: value 6 in groups of 4 with outIdx[1] = 16 lands at
  // 18.
  Decode(from, to, src, dst, w, covered,
         [&](int v) { return static_cast<int>(outIdx[v / groupSize]) + v % groupSize; });
}

void DeltaCompressedData::DecompressValues(int groupSize, int from, int to, const float* src, float* dst,
                                           int groupCount, const uint16_t* groups) const {
  auto covered = [&](auto visit) {
    for (int g = 0; g < groupCount; ++g)
      for (int v = groups[g] * groupSize; v < (groups[g] + 1) * groupSize; ++v) visit(v);
  };
  // Unlisted groups keep their old floats in dst, so a changed list needs a restart with from =
  // -1.
  Decode(from, to, src, dst, 1.0f, covered, [](int v) { return v; });
}

void DeltaCompressedData::DecompressValuesIndexed(int from, int to, const float* src, float* dst, int groupSize,
                                                  const be_u16* outIdx, float w, int groupCount,
                                                  const uint16_t* groups) const {
  auto covered = [&](auto visit) {
    for (int g = 0; g < groupCount; ++g)
      for (int v = groups[g] * groupSize; v < (groups[g] + 1) * groupSize; ++v) visit(v);
  };
  Decode(from, to, src, dst, w, covered,
         [&](int v) { return static_cast<int>(outIdx[v / groupSize]) + v % groupSize; });
}

}  // namespace VornGLAnim
