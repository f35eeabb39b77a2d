#include "sdk/ax/voice_render.h"

#include <cstring>

#include "sdk/mem/mem.h"

namespace axi {

namespace {

// The byte at a bank address, or null outside both banks: sample addresses come
// from file data.
const uint8_t* BankByte(uint32_t address) {
  const uint8_t* b1 = MEMHostBank1();
  const uint8_t* b2 = MEMHostBank2();
  const uintptr_t a = address;
  if (b1 != nullptr && a >= uintptr_t(b1) && a < uintptr_t(b1) + kMEM1Size) return b1 + (a - uintptr_t(b1));
  if (b2 != nullptr && a >= uintptr_t(b2) && a < uintptr_t(b2) + kMEM2Size) return b2 + (a - uintptr_t(b2));
  return nullptr;
}

int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Decodes the sample at the voice's current address and moves the address on,
// following the loop or stopping at the end. False when the voice stopped.
bool NextSample(AXPB& pb, int16_t* out) {
  AXPBADDR& a = pb.addr;
  if (pb.state != AX_PB_STATE_RUN) return false;
  int16_t s = 0;
  switch (a.format) {
    case AX_PB_FORMAT_PCM16: {
      const uint8_t* p = BankByte(a.currentAddress * 2u);
      const uint8_t* q = BankByte(a.currentAddress * 2u + 1u);
      if (p == nullptr || q == nullptr || a.currentAddress >= 0x80000000u) return pb.state = AX_PB_STATE_STOP, false;
      s = int16_t(uint16_t(p[0] << 8 | q[0]));
      break;
    }
    case AX_PB_FORMAT_PCM8: {
      const uint8_t* p = BankByte(a.currentAddress);
      if (p == nullptr) return pb.state = AX_PB_STATE_STOP, false;
      s = int16_t(int8_t(p[0]) * 256);
      break;
    }
    case AX_PB_FORMAT_ADPCM: {
      // Frames of 16 nibbles: a predictor/scale byte, then 14 samples.
      if ((a.currentAddress & 15) < 2) {
        const uint8_t* h = BankByte((a.currentAddress & ~15u) / 2);
        if (h == nullptr) return pb.state = AX_PB_STATE_STOP, false;
        pb.adpcm.pred_scale = h[0];
        a.currentAddress = (a.currentAddress & ~15u) + 2;
      }
      const uint8_t* p = BankByte(a.currentAddress / 2);
      if (p == nullptr) return pb.state = AX_PB_STATE_STOP, false;
      const int raw = (a.currentAddress & 1) ? (p[0] & 15) : (p[0] >> 4);
      const int nibble = raw >= 8 ? raw - 16 : raw;
      s = DecodeAdpcm(nibble, uint8_t(pb.adpcm.pred_scale), pb.adpcm.a, int16_t(pb.adpcm.yn1),
                      int16_t(pb.adpcm.yn2));
      pb.adpcm.yn2 = pb.adpcm.yn1;
      pb.adpcm.yn1 = uint16_t(s);
      break;
    }
    default:
      pb.state = AX_PB_STATE_STOP;
      return false;
  }
  *out = s;
  if (a.currentAddress == a.endAddress) {
    if (a.loopFlag) {
      a.currentAddress = a.loopAddress;
      if (a.format == AX_PB_FORMAT_ADPCM) pb.adpcm.pred_scale = pb.adpcmLoop.loop_pred_scale;
    } else {
      pb.state = AX_PB_STATE_STOP;  // this sample still sounds
    }
  } else {
    ++a.currentAddress;
  }
  return true;
}

// A gain and its per-sample delta.
inline int32_t Step(uint16_t& gain, uint16_t delta) {
  const int32_t g = gain;
  gain = uint16_t(gain + delta);
  return g;
}

}  // namespace

void Bus::Clear() { std::memset(this, 0, sizeof *this); }

int16_t DecodeAdpcm(int nibble, uint8_t predScale, const uint16_t (&coefs)[8][2], int16_t yn1,
                    int16_t yn2) {
  const int pred = (predScale >> 4) & 7;
  const int scale = predScale & 15;
  const int32_t c1 = int16_t(coefs[pred][0]), c2 = int16_t(coefs[pred][1]);
  const int32_t v = ((int32_t(nibble) * (1 << scale)) * 2048 + 1024 + c1 * yn1 + c2 * yn2) >> 11;
  return Clamp16(v);
}

void RenderVoice(AXPB& pb, Bus& bus) {
  uint32_t ratio = uint32_t(pb.src.ratioHi) << 16 | pb.src.ratioLo;
  if (pb.srcType == AX_SRC_TYPE_NONE) ratio = 0x10000;
  uint32_t frac = pb.src.currentAddressFrac;
  int16_t prev = int16_t(pb.src.last_samples[2]), cur = int16_t(pb.src.last_samples[3]);
  bool sounding = true;
  AXPBMIX& m = pb.mix;
  for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
    frac += ratio;
    while (frac >= 0x10000) {
      frac -= 0x10000;
      prev = cur;
      int16_t next = 0;
      if (sounding && !NextSample(pb, &next)) sounding = false;
      cur = sounding ? next : 0;
      if (pb.state != AX_PB_STATE_RUN && !sounding) break;
    }
    // Linear interpolation between the last two samples read.
    const int32_t t = int32_t(frac);
    const int32_t s = prev + int32_t((int64_t(cur - prev) * t) >> 16);
    const int32_t ve = Step(pb.ve.currentVolume, uint16_t(pb.ve.currentDelta));
    const int32_t v = int32_t((int64_t(s) * ve) >> 15);
    bus.main[0][i] += (v * Step(m.vL, m.vDeltaL)) >> 15;
    bus.main[1][i] += (v * Step(m.vR, m.vDeltaR)) >> 15;
    bus.main[2][i] += (v * Step(m.vS, m.vDeltaS)) >> 15;
    bus.auxA[0][i] += (v * Step(m.vAuxAL, m.vDeltaAuxAL)) >> 15;
    bus.auxA[1][i] += (v * Step(m.vAuxAR, m.vDeltaAuxAR)) >> 15;
    bus.auxA[2][i] += (v * Step(m.vAuxAS, m.vDeltaAuxAS)) >> 15;
    if (!sounding && prev == 0 && cur == 0) break;
  }
  pb.src.currentAddressFrac = uint16_t(frac);
  pb.src.last_samples[2] = uint16_t(prev);
  pb.src.last_samples[3] = uint16_t(cur);
}

}  // namespace axi
