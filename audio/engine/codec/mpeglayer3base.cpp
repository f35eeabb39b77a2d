/*
 * Carries one granule of layer III from scaled spectrum to samples, working in place on mXr with
 * the side information in mGr and mSf. The stages depend on their order: Requantise on each
 * channel, ProcessStereo once over both, then Reconstruct on each channel. mNonZero bounds the
 * work, and ProcessStereo widens it when energy moves between channels. The overlap buffer links
 * each granule to the next of the same channel, so granules must be reconstructed in stream order,
 * with ResetLayer3 to start afresh.
 */
#include "audio/engine/codec/mpeglayer3base.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/engine/codec/layer3tables.h"

namespace Snd {
namespace {

// Largest index into pow43: 15 + 8191 = 8206, hence the table's 8207 entries.
constexpr int kMaxQuant = 8206;
typedef float V4 __attribute__((vector_size(16)));  // 15 plus the largest 13-bit linbits value

struct Tables {
  std::array<float, kMaxQuant + 1> pow43{};
  float quarter[4]{};
  float cs[8]{}, ca[8]{};
  // 36-point inverse transform: the 18 distinct outputs (0..8 and 18..26) per
  // input line, laid out [line][output] so the inner loop runs over outputs.
  alignas(32) float imdct36[18][24]{};  // padded to whole vectors of 4 or 8
  float imdct12[6][12]{};
  float window[4][36]{};  // block types 0, 1, 3 by index, 2 holds the short window in 0..11
  float isRatio[7][2]{};  // first standard's intensity positions 0..6: left, right
  float lsfIs[2][32]{};   // second standard: io to the power n, n = 0..31, by intensity scale
  Tables() {
    for (int i = 0; i <= kMaxQuant; ++i) pow43[i] = float(std::pow(double(i), 4.0 / 3.0));
    for (int i = 0; i < 4; ++i) quarter[i] = float(std::exp2(i / 4.0));
    // Each pair satisfies cs * cs + ca * ca = 1, so the alias butterfly is a rotation and keeps
    // the energy of its two lines. For c = -0.6, s is about 1.166, giving cs about 0.857 and ca
    // about -0.514.
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      const double s = std::sqrt(1.0 + c[i] * c[i]);
      cs[i] = float(1.0 / s);
      ca[i] = float(c[i] / s);
    }
    for (int k = 0; k < 18; ++k)
      for (int m = 0; m < 18; ++m) {
        // Column 9 stands for output 18 and column 17 for output 26. Outputs 9..17 and 27..35 are
        // mirror images of the stored ones, and Reconstruct unfolds them.
        const int i = m < 9 ? m : m + 9;
        imdct36[k][m] = float(std::cos(M_PI / 72.0 * (2 * i + 19) * (2 * k + 1)));
      }
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < 12; ++i) imdct12[k][i] = float(std::cos(M_PI / 24.0 * (2 * i + 7) * (2 * k + 1)));
    for (int i = 0; i < 36; ++i) window[0][i] = float(std::sin(M_PI / 36.0 * (i + 0.5)));
    // Type 1 rises like the long window, stays at one, falls along a short slope over 24..29 and
    // ends in zeros; type 3 is its mirror in time. They join long blocks to short ones with
    // matching overlaps.
    for (int i = 0; i < 36; ++i) {
      window[1][i] = i < 18   ? window[0][i]
                     : i < 24 ? 1.0f
                     : i < 30 ? float(std::sin(M_PI / 12.0 * (i - 18 + 0.5)))
                              : 0.0f;
      window[3][i] = i < 6    ? 0.0f
                     : i < 12 ? float(std::sin(M_PI / 12.0 * (i - 6 + 0.5)))
                     : i < 18 ? 1.0f
                              : window[0][i];
    }
    for (int i = 0; i < 12; ++i) window[2][i] = float(std::sin(M_PI / 12.0 * (i + 0.5)));
    // The two ratios add up to one: position 0 puts everything on the right, position 3 (t = 1)
    // gives half to each, and position 6 puts practically everything on the left.
    for (int p = 0; p < 7; ++p) {
      const double t = std::tan(p * M_PI / 12.0);
      isRatio[p][0] = float(t / (1.0 + t));
      isRatio[p][1] = float(1.0 / (1.0 + t));
    }
    for (int n = 0; n < 32; ++n) {
      lsfIs[0][n] = float(std::pow(2.0, -0.25 * n));
      lsfIs[1][n] = float(std::pow(2.0, -0.5 * n));
    }
  }
};
// Built on the first call, which the language makes safe between threads, and only read
// afterwards.
const Tables& T() {
  static const Tables tables;
  return tables;
}

typedef float V8 __attribute__((vector_size(32)));

// z[m] = sum over lines k in order of in[k] imdct36[k][m], in vectors of W
// floats; every lane does the same arithmetic whatever W is.
template <typename V, int W>
__attribute__((always_inline)) inline void Imdct36Lines(const float* in0, const float* in1, float* z0, float* z1,
                                                        const float (*table)[24]) {
  // Two subbands side by side: independent sums that the processor overlaps.
  constexpr int kVectors = (18 + W - 1) / W;
  // The 18 outputs round up to five vectors of 4 or three of 8, so up to 24 floats are written to
  // z0 and z1; both need that much room. The lanes past 18 come from the table's padding.
  V acc0[kVectors] = {}, acc1[kVectors] = {};
#pragma GCC unroll 18
  for (int k = 0; k < 18; ++k) {
    V v0, v1;
#pragma GCC unroll 8
    for (int l = 0; l < W; ++l) {
      v0[l] = in0[k];
      v1[l] = in1[k];
    }
#pragma GCC unroll 5
    for (int q = 0; q < kVectors; ++q) {
      V c;
      std::memcpy(&c, table[k] + W * q, sizeof(V));
      acc0[q] += v0 * c;
      acc1[q] += v1 * c;
    }
  }
  std::memcpy(z0, acc0, sizeof(acc0));
  std::memcpy(z1, acc1, sizeof(acc1));
}
// z[m] = sum over lines k in order of in[k] imdct36[k][m] for two subbands,
// in vectors of 4 or 8 floats; every lane does the same arithmetic either way.
void Imdct36Any(const float* in0, const float* in1, float* z0, float* z1) {
  Imdct36Lines<V4, 4>(in0, in1, z0, z1, T().imdct36);
}
// May only be called on a processor with AVX2; the shared body is inlined here so that it is
// compiled for that target.
__attribute__((target("avx2"))) void Imdct36Avx2(const float* in0, const float* in1, float* z0, float* z1) {
  Imdct36Lines<V8, 8>(in0, in1, z0, z1, T().imdct36);
}
using Imdct36Fn = void (*)(const float*, const float*, float*, float*);
Imdct36Fn PickImdct36() { return __builtin_cpu_supports("avx2") ? Imdct36Avx2 : Imdct36Any; }

// Answers 2 to the power quarterSteps / 4, split into a table entry and a whole exponent. It holds
// for negative steps too: -7 gives index 1 and exponent -2, so 2^0.25 * 2^-2 = 2^-1.75.
inline float Gain(int quarterSteps) {
  return std::ldexp(T().quarter[quarterSteps & 3], quarterSteps >> 2);
}

// Does nothing when end is not above start, which happens when a caller has cut the end to the
// nonzero count.
inline void Scale(float* xr, int start, int end, float gain) {
  for (int i = start; i < end; ++i) xr[i] *= gain;
}

// The factor of one over root two keeps the total energy of the pair, and both inputs are read
// before either is overwritten.
void MsLines(float* l, float* r, int start, int end) {
  constexpr float k = 0.70710678118654752f;
  for (int i = start; i < end; ++i) {
    const float m = l[i], s = r[i];
    l[i] = (m + s) * k;
    r[i] = (m - s) * k;
  }
}

}  // namespace

const float* CMpegLayer3Base::Pow43() { return T().pow43.data(); }

CMpegLayer3Base::CMpegLayer3Base() {
  mOverlap = static_cast<float*>(PlimNew(sizeof(float) * 2 * 576));
  ResetLayer3();
}

CMpegLayer3Base::~CMpegLayer3Base() { PlimDelete(mOverlap); }

void CMpegLayer3Base::ResetLayer3() {
  std::memset(mOverlap, 0, sizeof(float) * 2 * 576);
  mSf[0] = ScaleFactors{};
  mSf[1] = ScaleFactors{};
}

// Applies only the gains; the 4/3 power must already be in mXr. A global gain of 210 with no other
// terms is unity, and 218 with a scale factor of 3 at shift 2 leaves 218 - 210 - 6 = 2 quarter
// steps, a factor of 2^0.5.
void CMpegLayer3Base::Requantise(int ch) {
  const GranuleChannel& g = mGr[ch];
  const ScaleFactors& sf = mSf[ch];
  const int16_t* lb = L3::LongBands(mRateIndex);
  const int16_t* sb = L3::ShortBands(mRateIndex);
  float* xr = mXr[ch];
  const int n = mNonZero[ch];
  const int shift = g.scalefacScale ? 4 : 2;  // quarter steps per scale-factor step
  // The stereo stage scans the right channel over all 576 lines, so stale values above n would be
  // taken for signal.
  std::fill(xr + n, xr + 576, 0.0f);
  if (g.windowSwitching && g.blockType == 2) {
    int longEnd = 0, sfbStart = 0;
    if (g.mixed) {
      int b = 0;
      while (lb[b + 1] <= 36 && b < 21) {
        const float gain = Gain(g.globalGain - 210 - shift * sf.l[b]);
        Scale(xr, lb[b], std::min<int>(lb[b + 1], n), gain);
        ++b;
      }
      longEnd = lb[b];
      while (sfbStart < 13 && sb[sfbStart] * 3 < longEnd) ++sfbStart;
    }
    for (int s = sfbStart; s < 13; ++s) {
      const int width = sb[s + 1] - sb[s];
      for (int w = 0; w < 3; ++w) {
        // One step of subblock gain is 8 quarter steps, a factor of four. The three windows of a
        // band lie one after another here, width lines each.
        const float gain = Gain(g.globalGain - 210 - 8 * g.subblockGain[w] - shift * sf.s[s][w]);
        const int start = 3 * sb[s] + w * width;
        Scale(xr, start, std::min(start + width, n), gain);
      }
    }
  } else {
    for (int b = 0; b < 22 && lb[b] < n; ++b) {
      // The pretab value is added before the shift, so it grows with the scale-factor step size.
      const int pre = g.preflag ? L3::kPretab[b] : 0;
      const float gain = Gain(g.globalGain - 210 - shift * (sf.l[b] + pre));
      Scale(xr, lb[b], std::min<int>(lb[b + 1], n), gain);
    }
  }
}

// The left channel holds the shared signal and is spread over both. A position equal to isMax
// marks a band without intensity coding, which gets mid/side decoding or stays as it is.
void CMpegLayer3Base::IntensityBand(int start, int end, int isPos, int isMax, bool ms) {
  float* l = mXr[0];
  float* r = mXr[1];
  if (isPos == isMax) {
    if (ms) MsLines(l, r, start, end);
    return;
  }
  float kl, kr;
  if (mVersion == 3) {
    kl = T().isRatio[isPos][0];
    kr = T().isRatio[isPos][1];
  } else {
    const float* io = T().lsfIs[mIntensityScale];
    // Odd positions weaken the left channel and even ones the right: position 3 gives left io^2
    // and right 1, position 4 the reverse, and position 0 leaves both at 1.
    kl = (isPos & 1) ? io[(isPos + 1) >> 1] : 1.0f;
    kr = (isPos & 1) ? 1.0f : io[isPos >> 1];
  }
  for (int i = start; i < end; ++i) {
    const float x = l[i];
    l[i] = x * kl;
    r[i] = x * kr;
  }
}

// lastBandRight is the highest band with signal in the right channel, -1 for none. Bands up to it
// are ordinary stereo, and those above it are intensity coded.
void CMpegLayer3Base::IntensityLong(int lastBandRight, bool ms) {
  const int16_t* lb = L3::LongBands(mRateIndex);
  const ScaleFactors& sf = mSf[1];
  const int bound = lastBandRight < 0 ? 0 : lb[lastBandRight + 1];
  if (ms) MsLines(mXr[0], mXr[1], 0, bound);
  for (int b = lastBandRight + 1; b < 22; ++b) {
    // The top band takes its position from the band below it, as does the top short band in
    // IntensityShort.
    const int src = b == 21 ? 20 : b;
    const int isMax = mVersion == 3 ? 7 : sf.lMax[src];
    IntensityBand(lb[b], lb[b + 1], sf.l[src], isMax, ms);
  }
}

void CMpegLayer3Base::IntensityShort(int window, int lastBandRight, bool ms) {
  const int16_t* sb = L3::ShortBands(mRateIndex);
  const ScaleFactors& sf = mSf[1];
  const int first = mGr[1].mixed ? 3 : 0;
  for (int s = first; s < 13; ++s) {
    const int width = sb[s + 1] - sb[s];
    const int start = 3 * sb[s] + window * width;
    if (s <= lastBandRight) {
      if (ms) MsLines(mXr[0], mXr[1], start, start + width);
      continue;
    }
    const int src = s == 12 ? 11 : s;
    const int isMax = mVersion == 3 ? 7 : sf.sMax[src][window];
    IntensityBand(start, start + width, sf.s[src][window], isMax, ms);
  }
}

void CMpegLayer3Base::ProcessStereo() {
  if (mChannels != 2 || mMode != 1) return;
  const bool ms = (mModeExt & 2) != 0;
  const bool intensity = (mModeExt & 1) != 0;
  // After mid/side decoding either channel can be nonzero wherever one of them was, so both take
  // the larger count.
  const int n = std::max(mNonZero[0], mNonZero[1]);
  if (!intensity) {
    if (ms) MsLines(mXr[0], mXr[1], 0, n);
    mNonZero[0] = mNonZero[1] = n;
    return;
  }
  const float* r = mXr[1];
  const GranuleChannel& g = mGr[1];
  if (g.windowSwitching && g.blockType == 2) {
    const int16_t* sb = L3::ShortBands(mRateIndex);
    const int first = g.mixed ? 3 : 0;
    if (g.mixed && ms) MsLines(mXr[0], mXr[1], 0, 3 * sb[first]);
    // Each window finds its own limit, since the right channel may fall silent at a different band
    // in each. Starting from first - 1 makes every short band intensity coded when the window is
    // empty.
    for (int w = 0; w < 3; ++w) {
      int last = first - 1;
      for (int s = first; s < 13; ++s) {
        const int width = sb[s + 1] - sb[s];
        const int start = 3 * sb[s] + w * width;
        for (int i = start; i < start + width; ++i)
          if (r[i] != 0.0f) last = s;
      }
      IntensityShort(w, last, ms);
    }
  } else {
    const int16_t* lb = L3::LongBands(mRateIndex);
    int last = -1;
    for (int b = 0; b < 22; ++b)
      for (int i = lb[b]; i < lb[b + 1]; ++i)
        if (r[i] != 0.0f) last = b;
    IntensityLong(last, ms);
  }
  // Intensity decoding can fill the right channel up to the top band, so the old counts no longer
  // bound anything.
  mNonZero[0] = mNonZero[1] = 576;
}

void CMpegLayer3Base::Reconstruct(int ch, float* out) {
  static const Imdct36Fn imdct36 = PickImdct36();
  const Tables& t = T();
  const GranuleChannel& g = mGr[ch];
  float* x = mXr[ch];
  const bool shortBlocks = g.windowSwitching && g.blockType == 2;
  const int n = mNonZero[ch];
  // Subbands holding nonzero lines, rounded up: n = 18 gives 1 and n = 19 gives 2.
  int sbLimit = std::min(32, (n + 17) / 18);

  if (shortBlocks) {
    const int16_t* sb = L3::ShortBands(mRateIndex);
    int s = 0;
    if (g.mixed) {
      const int16_t* lb = L3::LongBands(mRateIndex);
      int b = 0;
      while (lb[b + 1] <= 36 && b < 21) ++b;
      while (s < 13 && sb[s] * 3 < lb[b]) ++s;
    }
    float tmp[576];
    for (; s < 13; ++s) {
      const int width = sb[s + 1] - sb[s];
      const int base = 3 * sb[s];
      if (base >= n) break;
      for (int w = 0; w < 3; ++w)
        for (int k = 0; k < width; ++k) tmp[base + 3 * k + w] = x[base + w * width + k];
      std::memcpy(x + base, tmp + base, sizeof(float) * 3 * width);
      // Reordering moves lines up to the end of the band.
      sbLimit = std::max(sbLimit, std::min(32, (base + 3 * width + 17) / 18));
    }
  }
  if (!shortBlocks || g.mixed) {
    // Butterflies cross the border between subbands sb - 1 and sb. Short blocks have none, so a
    // mixed block needs only the border between its two long subbands.
    const int last = shortBlocks ? 1 : std::min(31, sbLimit);
    for (int sb = 1; sb <= last; ++sb)
      for (int i = 0; i < 8; ++i) {
        float& a = x[18 * sb - 1 - i];
        float& b = x[18 * sb + i];
        const float av = a, bv = b;
        a = av * t.cs[i] - bv * t.ca[i];
        b = bv * t.cs[i] + av * t.ca[i];
      }
    // The last butterfly spread signal into the first subband that was empty, which must now be
    // transformed too.
    if (!shortBlocks) sbLimit = std::min(32, sbLimit + 1);
  }

  // The subbands go straight into the synthesis' time-major slots, every second
  // sample of every odd subband inverted.
  // Long blocks: every transform first, two subbands at a time.
  alignas(32) float zs[32][24];
  // With an odd sbLimit the last pair includes one subband too many; its result is not read.
  if (!shortBlocks)
    for (int sb = 0; sb < sbLimit; sb += 2) imdct36(x + 18 * sb, x + 18 * sb + 18, zs[sb], zs[sb + 1]);
  alignas(32) float slots[kSynthSlotFloats];
  // The unused slots of the last group stay zero.
  for (int s = 0; s < 32; ++s) std::memset(slots + SynthSlot(18, s), 0, 6 * sizeof(float));
  float* overlap = mOverlap + 576 * ch;
  for (int sb = 0; sb < 32; ++sb) {
    float* o = overlap + 18 * sb;
    const bool odd = (sb & 1) != 0;
    auto h = [&](int i) -> float& { return slots[SynthSlot(i, sb)]; };
    // An empty subband adds nothing new, so its output is the tail of the previous granule, and
    // the tail it leaves is zero.
    if (sb >= sbLimit) {
#pragma GCC unroll 18
      for (int i = 0; i < 18; ++i) h(i) = (odd && (i & 1)) ? -o[i] : o[i];
      std::memset(o, 0, sizeof(float) * 18);
      continue;
    }
    const float* in = x + 18 * sb;
    float y[36];
    if (shortBlocks && !(g.mixed && sb < 2)) {
      std::fill(y, y + 36, 0.0f);
      for (int w = 0; w < 3; ++w) {
        float z[12] = {};
        for (int k = 0; k < 6; ++k) {
          const float v = in[3 * k + w];
          for (int i = 0; i < 12; ++i) z[i] += v * t.imdct12[k][i];
        }
        // The three windows start at 6, 12 and 18 and overlap by half, filling y[6..29]; both ends
        // stay zero.
        for (int i = 0; i < 12; ++i) y[6 + 6 * w + i] += z[i] * t.window[2][i];
      }
    } else {
      alignas(32) float pair[2][24];
      const float* z = zs[sb];
      if (shortBlocks) {
        // zs is filled only for long blocks, so the long subbands of a mixed block are transformed
        // here. The routine takes two inputs, so the same one goes in twice and the second result
        // is dropped.
        imdct36(in, in, pair[0], pair[1]);
        z = pair[0];
      }
      // A mixed block's long part uses the normal window, because entry 2 of the table holds the
      // 12-point window.
      const int type = (shortBlocks || !g.windowSwitching) ? 0 : g.blockType;
      const float* win = t.window[type == 2 ? 0 : type];
#pragma GCC unroll 9
      // Unfolds 18 values to 36: the first half mirrors with its sign changed, the second without.
      // So z[0] gives y[0] and y[17], and z[9] gives y[18] and y[35].
      for (int i = 0; i < 9; ++i) {
        y[i] = z[i] * win[i];
        y[17 - i] = -z[i] * win[17 - i];
        y[18 + i] = z[9 + i] * win[18 + i];
        y[35 - i] = z[9 + i] * win[35 - i];
      }
    }
    if (odd) {
#pragma GCC unroll 9
      for (int i = 0; i < 18; i += 2) {
        h(i) = y[i] + o[i];
        h(i + 1) = -(y[i + 1] + o[i + 1]);
      }
    } else {
#pragma GCC unroll 18
      for (int i = 0; i < 18; ++i) h(i) = y[i] + o[i];
    }
    // The tail is kept without the odd-subband inversion, which is applied whenever a slot is
    // written; storing it inverted would flip it twice.
    for (int i = 0; i < 18; ++i) o[i] = y[18 + i];
  }
  Synthesise(ch, slots, out);
}

}  // namespace Snd
