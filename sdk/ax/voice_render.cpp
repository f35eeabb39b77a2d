#include "sdk/ax/voice_render.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/mem/mem.h"

namespace axi {

namespace {

// `length` bytes at a bank address, or null unless all of them lie inside one
// bank: sample addresses come from file data.
const uint8_t* BankSpan(uint64_t address, uint64_t length) {
  const uint8_t* banks[2] = {MEMHostBank1(), MEMHostBank2()};
  const uint64_t sizes[2] = {kMEM1Size, kMEM2Size};
  for (int b = 0; b < 2; ++b) {
    if (banks[b] == nullptr) continue;
    const uint64_t lo = uintptr_t(banks[b]);
    if (address >= lo && address + length <= lo + sizes[b]) return banks[b] + (address - lo);
  }
  return nullptr;
}

// At the end address: back to the loop, or the voice stops.
void AtEnd(AXPB& pb) {
  AXPBADDR& a = pb.addr;
  if (a.loopFlag) {
    a.currentAddress = a.loopAddress;
    if (a.format == AX_PB_FORMAT_ADPCM) pb.adpcm.pred_scale = pb.adpcmLoop.loop_pred_scale;
  } else {
    pb.state = AX_PB_STATE_STOP;
  }
}

// ADPCM from the current address up to the end address, at most n samples.
uint32_t DecodeAdpcmRun(AXPB& pb, int16_t* out, uint32_t n) {
  AXPBADDR& a = pb.addr;
  const uint8_t* span = BankSpan((a.currentAddress & ~15u) / 2, (a.endAddress / 2) - (a.currentAddress & ~15u) / 2 + 1);
  if (span == nullptr) {
    pb.state = AX_PB_STATE_STOP;
    return 0;
  }
  const uint32_t first = (a.currentAddress & ~15u) / 2;
  uint32_t addr = a.currentAddress;
  // The history as wide integers, so that no sign extension sits on the chain.
  int64_t yn1 = int16_t(pb.adpcm.yn1), yn2 = int16_t(pb.adpcm.yn2);
  uint8_t ps = uint8_t(pb.adpcm.pred_scale);
  uint32_t got = 0;
  bool ended = false;
  while (got < n) {
    // Frames of 16 nibbles: a predictor/scale byte, then 14 samples.
    if ((addr & 15) < 2) {
      ps = span[(addr & ~15u) / 2 - first];
      addr = (addr & ~15u) + 2;
      if (addr > a.endAddress) {
        ended = true;
        break;
      }
    }
    // The rest of this frame, of the request and of the sample, in one run.
    const uint32_t frameEnd = (addr | 15u);
    uint32_t last = frameEnd < a.endAddress ? frameEnd : a.endAddress;
    if (last - addr + 1 > n - got) last = addr + (n - got) - 1;
    const int pred = (ps >> 4) & 7;
    const int64_t c1 = int16_t(pb.adpcm.a[pred][0]), c2 = int16_t(pb.adpcm.a[pred][1]);
    const int64_t scale = int64_t(2048) << (ps & 15);
    // Coefficients and history from a file can pass 32 bits together. The
    // history-free terms come first: only c1 x yn1 waits for the previous sample.
    const auto step = [&](int raw) {
      const int64_t early = int64_t((raw ^ 8) - 8) * scale + 1024 + c2 * yn2;
      int64_t sample = (early + c1 * yn1) >> 11;
      // Saturation is rare: a branch keeps it off the chain from sample to sample.
      if (sample != int16_t(sample)) [[unlikely]]
        sample = sample < 0 ? -32768 : 32767;
      yn2 = yn1;
      yn1 = sample;
      out[got++] = int16_t(sample);
    };
    // A low nibble first when the run starts mid-byte, then whole bytes.
    if ((addr & 1) && addr <= last) step(span[addr++ / 2 - first] & 15);
    for (; addr + 1 <= last; addr += 2) {
      const uint8_t byte = span[addr / 2 - first];
      step(byte >> 4);
      step(byte & 15);
    }
    if (addr <= last) step(span[addr++ / 2 - first] >> 4);
    --addr;
    if (addr == a.endAddress) {
      ended = true;
      break;
    }
    ++addr;
  }
  pb.adpcm.yn1 = uint16_t(yn1);
  pb.adpcm.yn2 = uint16_t(yn2);
  pb.adpcm.pred_scale = ps;
  a.currentAddress = addr;
  if (ended) AtEnd(pb);
  return got;
}

// Big-endian 16-bit samples to host ones; the sample data never overlaps the
// decode buffer, which lets the loop go wide.
void SwapWords(const uint8_t* __restrict from, int16_t* __restrict to, uint32_t n) {
  uint32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8)));
  }
#endif
  for (; i < n; ++i) {
    uint16_t w;
    std::memcpy(&w, from + 2 * i, 2);
    if constexpr (std::endian::native == std::endian::little) w = uint16_t(w << 8 | w >> 8);
    to[i] = int16_t(w);
  }
}

// Decodes up to n samples from the current address, following loops; fewer when
// the voice stopped.
uint32_t Decode(AXPB& pb, int16_t* out, uint32_t n) {
  uint32_t got = 0;
  bool emptyRun = false;
  while (got < n && pb.state == AX_PB_STATE_RUN) {
    AXPBADDR& a = pb.addr;
    if (a.currentAddress > a.endAddress) {
      pb.state = AX_PB_STATE_STOP;
      break;
    }
    if (a.format == AX_PB_FORMAT_ADPCM) {
      const uint32_t run = DecodeAdpcmRun(pb, out + got, n - got);
      // A loop that holds only a frame header gives no samples at all.
      if (run == 0 && emptyRun) {
        pb.state = AX_PB_STATE_STOP;
        break;
      }
      emptyRun = run == 0;
      got += run;
      continue;
    }
    const uint64_t left = uint64_t(a.endAddress) - a.currentAddress + 1;
    const uint32_t run = uint32_t(left < n - got ? left : n - got);
    if (a.format == AX_PB_FORMAT_PCM16) {
      const uint8_t* p = BankSpan(uint64_t(a.currentAddress) * 2, uint64_t(run) * 2);
      if (p == nullptr) {
        pb.state = AX_PB_STATE_STOP;
        break;
      }
      SwapWords(p, out + got, run);
    } else if (a.format == AX_PB_FORMAT_PCM8) {
      const uint8_t* p = BankSpan(a.currentAddress, run);
      if (p == nullptr) {
        pb.state = AX_PB_STATE_STOP;
        break;
      }
      for (uint32_t i = 0; i < run; ++i) out[got + i] = int16_t(int8_t(p[i]) * 256);
    } else {
      pb.state = AX_PB_STATE_STOP;
      break;
    }
    got += run;
    if (run == left) {
      AtEnd(pb);
    } else {
      a.currentAddress += run;
    }
  }
  return got;
}

// bus += v x gain, the gain moving by its delta every sample (16 bits, wrapping
// as the console's does); the gain is left where the block ends.
[[gnu::always_inline]] inline void AddGained(const int32_t* v, uint16_t& gain, uint16_t delta, int32_t* bus) {
  if (gain == 0 && delta == 0) return;
  const uint32_t g0 = gain, d = delta;
  if (d == 0) {  // a gain at rest, the usual case
    const int32_t g = int32_t(g0);
    for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) bus[i] += (v[i] * g) >> 15;
    return;
  }
  for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
    const int32_t g = int32_t((g0 + i * d) & 0xFFFF);
    bus[i] += (v[i] * g) >> 15;  // 16 bits by 16: inside 32
  }
  gain = uint16_t(g0 + kAIHostBlockFrames * d);
}

// From the fetched samples to the buses: in[k] and in[k + 1] around each output
// position, linear interpolation, the envelope, then each gain that is not silent.
// Every step is a short loop of independent lanes the compiler can widen; only
// the fetch of the sample pairs is one lane at a time.
[[gnu::always_inline]] inline void ShapeAndMixBody(const int16_t* in, uint32_t frac, uint32_t ratio, AXPB& pb,
                                                   Bus& bus, int32_t* v) {
  // The positions stay inside 32 bits: ratio is at most 16.0 and frac below 1.0.
  uint32_t pair[kAIHostBlockFrames];
  for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
    const uint32_t k = (frac + (i + 1) * ratio) >> 16;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&pair[i], in + k, 4);  // in[k] low, in[k + 1] high: one load
    } else {
      pair[i] = uint32_t(uint16_t(in[k])) | uint32_t(uint16_t(in[k + 1])) << 16;
    }
  }
  const uint32_t ve0 = pb.ve.currentVolume, veDelta = uint16_t(pb.ve.currentDelta);
  for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
    const int32_t prev = int16_t(uint16_t(pair[i])), cur = int16_t(uint16_t(pair[i] >> 16));
    const int32_t t = int32_t(((frac + (i + 1) * ratio) & 0xFFFF) >> 1);
    // 17 bits of difference by 15 bits of position stay inside 32 bits.
    const int32_t sample = prev + (((cur - prev) * t) >> 15);
    const int32_t ve = int32_t((ve0 + i * veDelta) & 0xFFFF);
    // Saturated to 16 bits, as the console's voice output is.
    const int32_t x = (sample * ve) >> 15;
    v[i] = x < -32768 ? -32768 : (x > 32767 ? 32767 : x);
  }
  pb.ve.currentVolume = uint16_t(ve0 + kAIHostBlockFrames * veDelta);
  AXPBMIX& m = pb.mix;
  AddGained(v, m.vL, m.vDeltaL, bus.main[0]);
  AddGained(v, m.vR, m.vDeltaR, bus.main[1]);
  AddGained(v, m.vS, m.vDeltaS, bus.main[2]);
  AddGained(v, m.vAuxAL, m.vDeltaAuxAL, bus.auxA[0]);
  AddGained(v, m.vAuxAR, m.vDeltaAuxAR, bus.auxA[1]);
  AddGained(v, m.vAuxAS, m.vDeltaAuxAS, bus.auxA[2]);
}

// v receives the voice's samples after the envelope.
using ShapeAndMixFn = void (*)(const int16_t*, uint32_t, uint32_t, AXPB&, Bus&, int32_t*);

void ShapeAndMixAny(const int16_t* in, uint32_t frac, uint32_t ratio, AXPB& pb, Bus& bus, int32_t* v) {
  ShapeAndMixBody(in, frac, ratio, pb, bus, v);
}

// Where the processor has AVX2 the same integer steps run eight lanes wide, with
// the 32-bit multiplies the baseline lacks; both builds give the same samples.
#if defined(__x86_64__) && !defined(__AVX2__)
__attribute__((target("avx2"))) void ShapeAndMixAvx2(const int16_t* in, uint32_t frac, uint32_t ratio, AXPB& pb,
                                                     Bus& bus, int32_t* v) {
  ShapeAndMixBody(in, frac, ratio, pb, bus, v);
}
ShapeAndMixFn PickShapeAndMix() { return __builtin_cpu_supports("avx2") ? ShapeAndMixAvx2 : ShapeAndMixAny; }
#else
ShapeAndMixFn PickShapeAndMix() { return ShapeAndMixAny; }
#endif

// The controller taps at 6000 Hz: the low-pass over the block, then every 16/3th
// sample at each channel's main gain.
void RenderRemote(AXPB& pb, const int32_t* v, Bus& bus) {
  int32_t taken[AX_RMT_SAMPLES_PER_FRAME];
  int64_t y = pb.lpfYn1;
  uint32_t next = 0;
  for (uint32_t i = 0; i < kAIHostBlockFrames && next < AX_RMT_SAMPLES_PER_FRAME; ++i) {
    // 0.15 coefficients: y = a0 x + b0 y', held to 16 bits.
    if (pb.lpfOn) y = std::clamp<int64_t>((int64_t(pb.lpfA0) * v[i] + int64_t(pb.lpfB0) * y) >> 15, -32768, 32767);
    else y = v[i];
    if (i == next * 16 / 3) taken[next++] = int32_t(y);
  }
  // Samples the block skips after the last pick still move the filter on.
  for (uint32_t i = (AX_RMT_SAMPLES_PER_FRAME - 1) * 16 / 3 + 1; pb.lpfOn && i < kAIHostBlockFrames; ++i)
    y = std::clamp<int64_t>((int64_t(pb.lpfA0) * v[i] + int64_t(pb.lpfB0) * y) >> 15, -32768, 32767);
  pb.lpfYn1 = int16_t(y);
  for (int r = 0; r < AX_MAX_RMT_CHANNELS; ++r) {
    AXPBRMTCHAN& c = pb.rmtMix.ch[r];
    const uint32_t g0 = c.vMain, d = c.vDeltaMain;
    if (g0 != 0 || d != 0) {
      for (uint32_t j = 0; j < AX_RMT_SAMPLES_PER_FRAME; ++j)
        bus.rmt[r][j] += (taken[j] * int32_t((g0 + j * d) & 0xFFFF)) >> 15;
    }
    c.vMain = uint16_t(g0 + AX_RMT_SAMPLES_PER_FRAME * d);
    c.vAux = uint16_t(c.vAux + AX_RMT_SAMPLES_PER_FRAME * c.vDeltaAux);
  }
}

}  // namespace

void Bus::Clear() { std::memset(this, 0, sizeof *this); }

int16_t DecodeAdpcm(int nibble, uint8_t predScale, const uint16_t (&coefs)[8][2], int16_t yn1,
                    int16_t yn2) {
  const int pred = (predScale >> 4) & 7;
  const int scale = predScale & 15;
  const int32_t c1 = int16_t(coefs[pred][0]), c2 = int16_t(coefs[pred][1]);
  const int64_t v = ((int64_t(nibble) << scale) * 2048 + 1024 + int64_t(c1) * yn1 + int64_t(c2) * yn2) >> 11;
  return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

void RenderVoice(AXPB& pb, Bus& bus) {
  uint32_t ratio = uint32_t(pb.src.ratioHi) << 16 | pb.src.ratioLo;
  if (pb.srcType == AX_SRC_TYPE_NONE) ratio = 0x10000;
  // Faster than 16 times the output rate reads at most this many a block.
  constexpr uint32_t kMaxRatio = 16u << 16;
  if (ratio > kMaxRatio) ratio = kMaxRatio;
  uint32_t frac = pb.src.currentAddressFrac;
  // in[0] and in[1] are the last two samples of the previous block.
  int16_t in[2 + kAIHostBlockFrames * 16 + 1];
  in[0] = int16_t(pb.src.last_samples[2]);
  in[1] = int16_t(pb.src.last_samples[3]);
  const uint32_t needed = uint32_t((uint64_t(frac) + uint64_t(ratio) * kAIHostBlockFrames) >> 16);
  const uint32_t got = Decode(pb, in + 2, needed);
  for (uint32_t i = got; i < needed; ++i) in[2 + i] = 0;  // silence after the end
  static const ShapeAndMixFn shapeAndMix = PickShapeAndMix();
  int32_t v[kAIHostBlockFrames];
  shapeAndMix(in, frac, ratio, pb, bus, v);
  if (pb.rmtOn) RenderRemote(pb, v, bus);
  const uint64_t pos = uint64_t(frac) + uint64_t(ratio) * kAIHostBlockFrames;
  pb.src.currentAddressFrac = uint16_t(pos & 0xFFFF);
  pb.src.last_samples[2] = uint16_t(in[needed]);
  pb.src.last_samples[3] = uint16_t(in[needed + 1]);
}

}  // namespace axi
