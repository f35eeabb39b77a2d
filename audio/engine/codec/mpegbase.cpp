#include "audio/engine/codec/mpegbase.h"

#include <array>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "audio/engine/codec/layer3tables.h"

namespace Snd {
namespace {

constexpr int kRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
constexpr int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
constexpr int kRingFloats = 2048;
typedef float V4 __attribute__((vector_size(16)));

// Factors 1 / (2 cos(pi (2i + 1) / 2N)) of the even/odd split of the 32-point
// cosine transform, for N = 32, 16, 8, 4, 2 one after the other.
struct DctFactors {
  std::array<float, 62> f{};
  DctFactors() {
    int at = 0;
    for (int n = 32; n >= 2; n /= 2)
      for (int i = 0; i < n / 2; ++i) f[at++] = float(0.5 / std::cos(M_PI * (2 * i + 1) / (2.0 * n)));
  }
};
const DctFactors& Factors() {
  static const DctFactors factors;
  return factors;
}

// X[m] = sum x[i] cos(pi m (2i + 1) / 2N), in place, by halving.
// T is a float or a vector of independent transforms, one a lane.
template <int N, typename T>
__attribute__((always_inline)) inline void Dct(T* x, const float* factors) {
  if constexpr (N == 1) {
    (void)x;
    (void)factors;
  } else {
    constexpr int H = N / 2;
    T a[H], b[H];
    for (int i = 0; i < H; ++i) {
      const T lo = x[i], hi = x[N - 1 - i];
      a[i] = lo + hi;
      b[i] = (lo - hi) * factors[i];
    }
    Dct<H, T>(a, factors + H);
    Dct<H, T>(b, factors + H);
    for (int i = 0; i < H - 1; ++i) {
      x[2 * i] = a[i];
      x[2 * i + 1] = b[i] + b[i + 1];
    }
    x[N - 2] = a[H - 1];
    x[N - 1] = b[H - 1];
  }
}

// The window at 16-bit scale, laid out for the output loop: for tap group i
// (0..7) and output j, taps 64 i + j and 64 i + 32 + j.
struct ScaledWindow {
  alignas(32) std::array<float, 512> d{};
  ScaledWindow() {
    const float* w = L3::SynthesisWindow();
    for (int i = 0; i < 512; ++i) d[i] = w[i] * 32768.0f;
  }
};
const ScaledWindow& Window() {
  static const ScaledWindow window;
  return window;
}

}  // namespace

CMpegBase::CMpegBase() {
  mSynth = static_cast<float*>(PlimNew(sizeof(float) * kRingFloats * 2));
  ResetSynthesis();
}

CMpegBase::~CMpegBase() { PlimDelete(mSynth); }

bool CMpegBase::SetParameters(int version, int rateCode, int mode, int modeExt) {
  if (version == 1 || rateCode > 2 || rateCode < 0) return false;
  mVersion = version;
  mRateIndex = (version == 3 ? 0 : version == 2 ? 3 : 6) + rateCode;
  mSampleRate = kRates[mRateIndex];
  mMode = mode;
  mModeExt = modeExt;
  mChannels = mode == 3 ? 1 : 2;
  return true;
}

bool CMpegBase::ProcessHeader(const uint8_t* data, size_t bytes) {
  if (data == nullptr || bytes < 4) return false;
  const uint32_t h = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
  if ((h >> 21) != 0x7FF) return false;
  const int version = int(h >> 19) & 3;
  const int layer = 4 - (int(h >> 17) & 3);
  const int bitrate = int(h >> 12) & 15;
  if (layer != 3 || bitrate == 0 || bitrate == 15) return false;
  if (!SetParameters(version, int(h >> 10) & 3, int(h >> 6) & 3, int(h >> 4) & 3)) return false;
  mLayer = layer;
  const int kbps = kBitrates[version == 3 ? 0 : 1][bitrate];
  const int padding = int(h >> 9) & 1;
  mFrameSize = (version == 3 ? 144000 : 72000) * kbps / mSampleRate + padding;
  return true;
}

bool CMpegBase::Open(const uint8_t* data, size_t bytes) {
  if (!ProcessHeader(data, bytes)) return false;
  ResetSynthesis();
  return OpenLayer();
}

void CMpegBase::Close() { StartBits(nullptr, 0); }

bool CMpegBase::Seek(const uint8_t* data, size_t bytes) {
  StartBits(data, bytes);
  return data != nullptr;
}

bool CMpegBase::OpenLayer() { return mLayer == 3; }

void CMpegBase::StartBits(const uint8_t* data, size_t bytes) {
  mStart = data;
  mBytes = data != nullptr ? bytes : 0;
  mBitPos = 0;
}


uint32_t CMpegBase::GetBits(int n) {
  if (n == 0) return 0;
  const uint32_t v = PeekBits32() >> (32 - n);
  mBitPos += size_t(n);
  return v;
}

void CMpegBase::ResetSynthesis() {
  std::memset(mSynth, 0, sizeof(float) * kRingFloats * 2);
  mSynthOffset[0] = mSynthOffset[1] = 0;
}

namespace {

// The 16 outputs of one half of a slot, in vectors of W floats: output j sums,
// over the eight tap groups in order, v[128 i + j] d[64 i + j] plus
// v[128 i + 96 + j] d[64 i + 32 + j]. Every lane does the same arithmetic in
// the same order whatever W is, so both widths give the same samples.
template <typename V, int W>
__attribute__((always_inline)) inline void WindowHalf(const float* v, const float* d, float* o) {
  constexpr int kVectors = 16 / W;
  V acc[kVectors] = {};
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const float* a = v + 128 * i;
    const float* w = d + 64 * i;
#pragma GCC unroll 4
    for (int q = 0; q < kVectors; ++q) {
      V lo, hi, w0, w1;
      std::memcpy(&lo, a + W * q, sizeof(V));
      std::memcpy(&hi, a + 96 + W * q, sizeof(V));
      std::memcpy(&w0, w + W * q, sizeof(V));
      std::memcpy(&w1, w + 32 + W * q, sizeof(V));
      acc[q] += lo * w0 + hi * w1;
    }
  }
  std::memcpy(o, acc, sizeof(acc));
}

// Slots come in groups of 8 (see CMpegBase::Synthesise); the transforms of W
// slots run side by side, one a lane, then each slot is windowed in time order.
template <typename V, int W>
__attribute__((always_inline)) inline void SynthesiseSlots(float* ring, int* offset, const float* slots,
                                                           float* out) {
  const float* factors = Factors().f.data();
  const float* d = Window().d.data();
  int off = *offset;
  for (int first = 0; first < 18; first += W) {
    V x[32];
    const float* group = slots + (first >> 3) * 256 + (first & 7);
#pragma GCC unroll 32
    for (int i = 0; i < 32; ++i) std::memcpy(&x[i], group + 8 * i, sizeof(V));
    Dct<32, V>(x, factors);
    float lanes[32][W];
    std::memcpy(lanes, x, sizeof(lanes));
    for (int l = 0; l < W && first + l < 18; ++l) {
      const int t = first + l;
      off = (off - 64) & 1023;
      float* v = ring + off;
      float* v2 = v + 1024;
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) v[i] = lanes[16 + i][l];
      v[16] = 0.0f;
#pragma GCC unroll 32
      for (int i = 17; i <= 48; ++i) v[i] = -lanes[48 - i][l];
#pragma GCC unroll 15
      for (int i = 49; i < 64; ++i) v[i] = -lanes[i - 48][l];
      std::memcpy(v2, v, 64 * sizeof(float));
      WindowHalf<V, W>(v, d, out + 32 * t);
      WindowHalf<V, W>(v + 16, d + 16, out + 32 * t + 16);
    }
  }
  *offset = off;
}

typedef float V8 __attribute__((vector_size(32)));

void SynthesiseAny(float* ring, int* offset, const float* slots, float* out) {
  SynthesiseSlots<V4, 4>(ring, offset, slots, out);
}
// Rows r[0..7] (lanes = slots) to columns: out[l] holds lane l of every row.
__attribute__((target("avx2"), always_inline)) inline void Transpose8(const __m256* r, __m256* out) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  out[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  out[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  out[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  out[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  out[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  out[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  out[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  out[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// As SynthesiseSlots<V8, 8>, with the ring rows built from transposed blocks
// rather than lane by lane; the same values land in the same places.
__attribute__((target("avx2"))) void SynthesiseAvx2(float* ring, int* offset, const float* slots, float* out) {
  const float* factors = Factors().f.data();
  const float* d = Window().d.data();
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  int off = *offset;
  for (int first = 0; first < 18; first += 8) {
    V8 x[32];
    const float* group = slots + (first >> 3) * 256;
#pragma GCC unroll 32
    for (int i = 0; i < 32; ++i) std::memcpy(&x[i], group + 8 * i, sizeof(V8));
    Dct<32, V8>(x, factors);
    __m256 rows[32], cols[4][8];  // cols[b][l]: lane l of rows 8 b .. 8 b + 7
    std::memcpy(rows, x, sizeof(rows));
    for (int b = 0; b < 4; ++b) Transpose8(rows + 8 * b, cols[b]);
    for (int l = 0; l < 8 && first + l < 18; ++l) {
      const int t = first + l;
      off = (off - 64) & 1023;
      float* v = ring + off;
      const __m256 c0 = cols[0][l], c1 = cols[1][l], c2 = cols[2][l], c3 = cols[3][l];
      for (float* row : {v, v + 1024}) {
        // v[0..15] = x[16..31]; v[16] = 0; v[17..48] = -x[31..0]; v[49..63] = -x[1..15].
        _mm256_storeu_ps(row, c2);
        _mm256_storeu_ps(row + 8, c3);
        row[16] = 0.0f;
        _mm256_storeu_ps(row + 17, _mm256_xor_ps(_mm256_permutevar8x32_ps(c3, reverse), sign));
        _mm256_storeu_ps(row + 25, _mm256_xor_ps(_mm256_permutevar8x32_ps(c2, reverse), sign));
        _mm256_storeu_ps(row + 33, _mm256_xor_ps(_mm256_permutevar8x32_ps(c1, reverse), sign));
        _mm256_storeu_ps(row + 41, _mm256_xor_ps(_mm256_permutevar8x32_ps(c0, reverse), sign));
        _mm256_storeu_ps(row + 48, _mm256_xor_ps(c0, sign));
        _mm256_storeu_ps(row + 56, _mm256_xor_ps(c1, sign));
      }
      WindowHalf<V8, 8>(v, d, out + 32 * t);
      WindowHalf<V8, 8>(v + 16, d + 16, out + 32 * t + 16);
    }
  }
  *offset = off;
}
using SynthesiseFn = void (*)(float*, int*, const float*, float*);
SynthesiseFn PickSynthesise() { return __builtin_cpu_supports("avx2") ? SynthesiseAvx2 : SynthesiseAny; }

}  // namespace

void CMpegBase::Synthesise(int channel, const float* slots, float* out) {
  static const SynthesiseFn synthesise = PickSynthesise();
  synthesise(mSynth + kRingFloats * channel, &mSynthOffset[channel], slots, out);
}

}  // namespace Snd
