#include "movie/maddec.h"

#include <cmath>
#include <cstring>

namespace {

// A table entry: code length in the low byte, run in bits 16-21, level as a
// signed 10-bit value in bits 22-31. Length 0 marks a bit pattern no code has.
uint32_t Entry(int length, int run, int level) {
  return uint32_t(length) | uint32_t(run) << 16 | uint32_t(level & 0x3FF) << 22;
}
int EntryLength(uint32_t e) { return int(e & 0xFF); }
int EntryRun(uint32_t e) { return int((e >> 16) & 0x3F); }
int EntryLevel(uint32_t e) { return int32_t(e) >> 22; }

struct Tables {
  uint32_t first[512];   // next 9 bits
  uint32_t second[256];  // the 8 bits after six zeros
  uint32_t third[256];   // the 8 bits after nine zeros
  uint8_t motionValue[64];
  int8_t motionDelta[64];
  uint8_t clip[512];  // 9-bit two's complement to a stored sample
  bool built = false;
};
Tables gTables;

// Fills every index of table whose top `length` of `bits` bits match code.
void Put(uint32_t* table, int bits, uint32_t code, int length, uint32_t entry) {
  const int spare = bits - length;
  for (uint32_t low = 0; low < (1u << spare); ++low) table[(code << spare) | low] = entry;
}

void BuildTables() {
  Tables& t = gTables;
  std::memset(t.first, 0, sizeof t.first);
  std::memset(t.second, 0, sizeof t.second);
  std::memset(t.third, 0, sizeof t.third);
  for (int i = 0; i < MAD_numcoefcodes; ++i) {
    const MAD_COEFCODE& c = MAD_coefcodes[i];
    const int n = c.length + 1;  // with the sign
    for (int sign = 0; sign < 2; ++sign) {
      const uint32_t code = uint32_t(c.code) << 1 | uint32_t(sign);
      const int level = sign != 0 ? -int(c.level) : int(c.level);
      if (n <= 9) {
        Put(t.first, 9, code, n, Entry(n, c.run, level));
      } else if ((code >> (n - 9)) == 0) {  // nine leading zeros
        Put(t.third, 8, code & ((1u << (n - 9)) - 1), n - 9, Entry(n - 9, c.run, level));
      } else {
        Put(t.second, 8, code & ((1u << (n - 6)) - 1), n - 6, Entry(n - 6, c.run, level));
      }
    }
  }
  for (int i = 0; i < 64; ++i) {
    if ((i & 0x20) == 0) {
      t.motionValue[i] = 1;
      t.motionDelta[i] = 0;
    } else {
      const int n = i & 15;
      t.motionValue[i] = 6;
      t.motionDelta[i] = int8_t((i & 0x10) == 0 ? n + 1 : n - 16);
    }
  }
  for (int v = 0; v < 512; ++v) {
    const int s = v >= 256 ? v - 512 : v;
    t.clip[v] = uint8_t((s < -128 ? -128 : s > 127 ? 127 : s) + 128);
  }
  t.built = true;
}

// Decoder state of the picture in hand.
struct Bits {
  uint32_t reg = 0;
  int count = 0;
  const uint8_t* ptr = nullptr;
  const uint8_t* start = nullptr;
  const uint8_t* end = nullptr;
};
struct State {
  Bits bits;
  bool predicted = false;
  int32_t dequant[64];
};
State gState;

// The reader works on a local copy inside a macroblock, so that the byte stores
// of the pictures cannot make the compiler reload it.
inline uint32_t NextWord(Bits& b) {
  uint32_t w = 0;
  // Past the end the stream reads as zeros; Overrun() notices.
  if (b.ptr + 1 < b.end) w = uint32_t(b.ptr[0]) | uint32_t(b.ptr[1]) << 8;
  else if (b.ptr < b.end) w = b.ptr[0];
  b.ptr += 2;
  return w;
}

inline void Skip(Bits& b, int n) {
  b.reg <<= n;
  b.count -= n;
  if (b.count < 16) {
    b.reg |= NextWord(b) << (16 - b.count);
    b.count += 16;
  }
}
inline uint32_t Peek(const Bits& b, int n) { return b.reg >> (32 - n); }
inline uint32_t Read(Bits& b, int n) {
  const uint32_t v = Peek(b, n);
  Skip(b, n);
  return v;
}

inline bool Overrun(const Bits& b) {
  const long consumed = long(b.ptr - b.start) * 8 - b.count;
  return consumed > long(b.end - b.start) * 8;
}

inline int ReadMotion(Bits& b) {
  const uint32_t i = Peek(b, 6);
  Skip(b, gTables.motionValue[i]);
  return gTables.motionDelta[i];
}

// 32-bit arithmetic that wraps as the processor's registers do.
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t M(int32_t x, int32_t c) { return int32_t((int64_t(x) * c + 0x8000) >> 16); }

inline void Transform(const int32_t* x, int32_t* y, int step) {
  const int32_t e0 = Add(x[0], x[4]), e1 = Sub(x[0], x[4]);
  const int32_t m = M(Sub(x[2], x[6]), 0xB505);
  const int32_t e3 = Add(Add(x[2], x[6]), m);
  const int32_t E0 = Add(e0, e3), E3 = Sub(e0, e3), E1 = Add(e1, m), E2 = Sub(e1, m);
  const int32_t a = Sub(x[5], x[3]), b = Sub(x[1], x[7]), c = Add(x[1], x[7]), d = Add(x[5], x[3]);
  const int32_t z = M(Add(a, b), 0x61F8);
  const int32_t ta = Add(z, M(a, 0x8A8C));
  const int32_t tb = Sub(M(b, 0x14E7B), z);
  const int32_t k = M(Sub(c, d), 0xB505);
  const int32_t O0 = Add(Add(c, d), tb), O1 = Add(tb, k), O2 = Add(k, ta), O3 = ta;
  y[0 * step] = Add(E0, O0);
  y[1 * step] = Add(E1, O1);
  y[2 * step] = Add(E2, O2);
  y[3 * step] = Add(E3, O3);
  y[4 * step] = Sub(E3, O3);
  y[5 * step] = Sub(E2, O2);
  y[6 * step] = Sub(E1, O1);
  y[7 * step] = Sub(E0, O0);
}

// Reads one intra block and writes its samples (stride bytes apart). False on a
// corrupt code.
bool IntraBlock(Bits& bits, const int32_t* dequant, uint8_t* dst, int stride) {
  const Tables& t = gTables;
  const int32_t dc = int32_t(int8_t(Read(bits, 8))) * 65536;
  int32_t coef[64];
  bool any = false;
  int pos = 1;
  for (;;) {
    const uint32_t i = Peek(bits, 9);
    uint32_t e;
    if (i >= 256 && i < 384) {  // end of block
      Skip(bits, 2);
      break;
    }
    if (i == 0) {
      Skip(bits, 9);
      e = t.third[Peek(bits, 8)];
      if (EntryLength(e) == 0) return false;
    } else if (i < 8) {
      Skip(bits, 6);
      e = t.second[Peek(bits, 8)];
      if (EntryLength(e) == 0) return false;
    } else if (i < 16) {  // escape: 10-bit level, then 6-bit run
      Skip(bits, 6);
      const int level = int(Read(bits, 10) << 22) >> 22;
      e = Entry(0, int(Read(bits, 6)), level);
    } else {
      e = t.first[i];
      if (EntryLength(e) == 0) return false;
    }
    Skip(bits, EntryLength(e));
    pos += EntryRun(e);
    if (pos > 63) return false;
    if (!any) {
      std::memset(coef, 0, sizeof coef);
      any = true;
    }
    const int k = MAD_scan[pos];
    coef[k] = int32_t(uint32_t(EntryLevel(e)) * uint32_t(dequant[k]));
    ++pos;
  }
  const uint8_t* clip = t.clip;
  if (pos == 1) {
    // Only the DC, or codes whose runs never placed a coefficient (levels of an
    // escape can be zero): a flat block.
    if (!any) {
      const uint8_t v = clip[uint32_t(dc >> 16) & 0x1FF];
      for (int r = 0; r < 8; ++r) std::memset(dst + r * stride, v, 8);
      return true;
    }
  }
  coef[0] = dc;
  int32_t out[64];
  MAD_idct(coef, out);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = clip[uint32_t(out[r * 8 + c] >> 16) & 0x1FF];
  return true;
}

void PredictedBlock(Bits& bits, const uint8_t* ref, int refStride, uint8_t* dst, int stride) {
  // (ref + 2d - 128) through the clip table is ref + 2d clamped to 0..255: the
  // sum never leaves the table's 9-bit range.
  const int add = 2 * ReadMotion(bits);
  if (add == 0) {
    for (int r = 0; r < 8; ++r) std::memcpy(dst + r * stride, ref + r * refStride, 8);
    return;
  }
  const uint8_t* clip = gTables.clip;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = clip[uint32_t(int(ref[r * refStride + c]) + add - 128) & 0x1FF];
}

}  // namespace

void MAD_idct(const int32_t* in, int32_t* out) {
  int32_t work[64];
  for (int i = 0; i < 8; ++i) {
    const int32_t* x = in + 8 * i;
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
      for (int j = 0; j < 8; ++j) work[j * 8 + i] = x[0];
    } else {
      Transform(x, work + i, 8);
    }
  }
  for (int r = 0; r < 8; ++r) Transform(work + r * 8, out + r * 8, 1);
}

int32_t MAD_dequant(int k, int quantiser) {
  if (k == 0) return 65536;
  const int u = k / 8, v = k % 8;
  auto c = [](int i) { return i == 0 ? 1.0 : std::sqrt(2.0) * std::cos(i * M_PI / 16.0); };
  const int64_t p = std::llround(8192.0 / (c(u) * c(v)));
  const int64_t w = int64_t(quantiser * MAD_quantmatrix[k]) * 8192;  // << 13
  return int32_t((p * w + 0x8000) >> 16);
}

void MAD_initdecode(const uint8_t* bitstream, int size, bool predicted, int quantiser) {
  if (!gTables.built) BuildTables();
  State& s = gState;
  static const uint8_t kEmpty[2] = {};
  if (bitstream == nullptr || size <= 0) {
    bitstream = kEmpty;
    size = 0;
  }
  Bits& b = s.bits;
  b.start = b.ptr = bitstream;
  b.end = bitstream + size;
  b.reg = NextWord(b) << 16;
  b.reg |= NextWord(b);
  b.count = 32;
  s.predicted = predicted;
  for (int k = 0; k < 64; ++k) s.dequant[k] = MAD_dequant(k, quantiser);
}

bool MAD_decodemacroblock(const uint8_t* refY, const uint8_t* refU, const uint8_t* refV, uint8_t* dstY,
                          uint8_t* dstU, uint8_t* dstV, int width, int height, int x, int y) {
  State& s = gState;
  Bits bits = s.bits;
  const int cw = width / 2;
  // Bit i set: block i (Y0, Y1, Y2, Y3, U, V) is predicted.
  unsigned predictedBlocks = 0;
  if (s.predicted) {
    if (Read(bits, 1) == 1) predictedBlocks = 0x3F;
    else if (Read(bits, 1) == 1) predictedBlocks = Read(bits, 6);  // V, U, Y3, Y2, Y1, Y0 from the top bit
  }
  const uint8_t *mY = nullptr, *mU = nullptr, *mV = nullptr;
  if (predictedBlocks != 0) {
    const int dx = ReadMotion(bits), dy = ReadMotion(bits);
    const int rx = x + dx, ry = y + dy;
    const int crx = x / 2 + (dx >> 1), cry = y / 2 + (dy >> 1);
    if (refY == nullptr || refU == nullptr || refV == nullptr || rx < 0 || ry < 0 || rx + 16 > width ||
        ry + 16 > height || crx < 0 || cry < 0 || crx + 8 > cw || cry + 8 > height / 2) {
      s.bits = bits;
      return false;
    }
    mY = refY + ry * width + rx;
    mU = refU + cry * cw + crx;
    mV = refV + cry * cw + crx;
  }
  const int co = x / 2 + (y / 2) * cw;
  bool ok = true;
  for (int b = 0; ok && b < 6; ++b) {
    uint8_t* dst;
    const uint8_t* ref;
    int stride;
    if (b < 4) {
      const int off = (b >> 1) * 8 * width + (b & 1) * 8;
      dst = dstY + y * width + x + off;
      ref = mY != nullptr ? mY + off : nullptr;
      stride = width;
    } else {
      dst = (b == 4 ? dstU : dstV) + co;
      ref = b == 4 ? mU : mV;
      stride = cw;
    }
    if (predictedBlocks & (1u << b)) PredictedBlock(bits, ref, stride, dst, stride);
    else ok = IntraBlock(bits, s.dequant, dst, stride);
    if (ok && Overrun(bits)) ok = false;
  }
  s.bits = bits;
  return ok;
}
