#include "audio/engine/codec/mpegbase.h"

#include <array>
#include <cmath>
#include <cstring>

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
template <int N>
inline void Dct(float* x, const float* factors) {
  if constexpr (N == 1) {
    (void)x;
    (void)factors;
  } else {
    constexpr int H = N / 2;
    float a[H], b[H];
    for (int i = 0; i < H; ++i) {
      const float lo = x[i], hi = x[N - 1 - i];
      a[i] = lo + hi;
      b[i] = (lo - hi) * factors[i];
    }
    Dct<H>(a, factors + H);
    Dct<H>(b, factors + H);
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

uint32_t CMpegBase::PeekBits32() const {
  const size_t byte = mBitPos >> 3;
  uint64_t v = 0;
  if (byte + 8 <= mBytes) {
    std::memcpy(&v, mStart + byte, 8);
    v = __builtin_bswap64(v);
  } else {
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (byte + i < mBytes ? mStart[byte + i] : 0u);
  }
  return uint32_t((v << (mBitPos & 7)) >> 32);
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

void CMpegBase::Synthesise(int channel, const float* slots, float* out) {
  const float* factors = Factors().f.data();
  const float* d = Window().d.data();
  float* ring = mSynth + kRingFloats * channel;
  int& off = mSynthOffset[channel];
  for (int t = 0; t < 18; ++t) {
    float x[32];
    std::memcpy(x, slots + 32 * t, sizeof(x));
    Dct<32>(x, factors);
    off = (off - 64) & 1023;
    float* v = ring + off;
    float* v2 = v + 1024;
    for (int i = 0; i < 16; ++i) v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i <= 48; ++i) v[i] = -x[48 - i];
    for (int i = 49; i < 64; ++i) v[i] = -x[i - 48];
    std::memcpy(v2, v, 64 * sizeof(float));
    // Two halves of 16 outputs, each kept in four vector registers.
    for (int half = 0; half < 2; ++half) {
      V4 c0 = {}, c1 = {}, c2 = {}, c3 = {};
      for (int i = 0; i < 8; ++i) {
        const float* a = v + 128 * i + 16 * half;
        const V4* w = reinterpret_cast<const V4*>(d + 64 * i + 16 * half);
        V4 lo[4], hi[4];
        std::memcpy(lo, a, sizeof(lo));
        std::memcpy(hi, a + 96, sizeof(hi));
        c0 += lo[0] * w[0] + hi[0] * w[8];
        c1 += lo[1] * w[1] + hi[1] * w[9];
        c2 += lo[2] * w[2] + hi[2] * w[10];
        c3 += lo[3] * w[3] + hi[3] * w[11];
      }
      float* o = out + 32 * t + 16 * half;
      std::memcpy(o, &c0, sizeof(V4));
      std::memcpy(o + 4, &c1, sizeof(V4));
      std::memcpy(o + 8, &c2, sizeof(V4));
      std::memcpy(o + 12, &c3, sizeof(V4));
    }
  }
}

}  // namespace Snd
