/*
 * Turns packed speech frames into floats, 432 samples at a time. Feed points the bit reader at the
 * caller's bytes, and Decode pulls frames on demand, keeping what is left of one for the next
 * call. For each frame decodemut builds an excitation from coded values and a delayed copy of
 * earlier excitation, then filter turns it into speech in place. The reader, the coefficients and
 * both histories live in one state, so frames must be decoded in order.
 */
#include "audio/engine/codec/mtdec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Snd {

// Entries 33 to 63 mirror 31 down to 1 with the sign turned. All magnitudes are below 1, the
// condition for a stable filter built from reflection coefficients.
const float coeff_table[64] = {
    0.0f,       -0.996776f, -0.990327f, -0.983879f, -0.977431f, -0.970982f, -0.964534f, -0.958085f,
    -0.951637f, -0.930754f, -0.904960f, -0.879167f, -0.853373f, -0.827579f, -0.801786f, -0.775992f,
    -0.750198f, -0.724405f, -0.698611f, -0.670635f, -0.619048f, -0.567460f, -0.515873f, -0.464286f,
    -0.412698f, -0.361111f, -0.309524f, -0.257937f, -0.206349f, -0.154762f, -0.103175f, -0.051587f,
    0.0f,       0.051587f,  0.103175f,  0.154762f,  0.206349f,  0.257937f,  0.309524f,  0.361111f,
    0.412698f,  0.464286f,  0.515873f,  0.567460f,  0.619048f,  0.670635f,  0.698611f,  0.724405f,
    0.750198f,  0.775992f,  0.801786f,  0.827579f,  0.853373f,  0.879167f,  0.904960f,  0.930754f,
    0.951637f,  0.958085f,  0.964534f,  0.970982f,  0.977431f,  0.983879f,  0.990327f,  0.996776f};

namespace {

uint32_t NextByte(QuorlSTATE_PLIM* s) { return s->read < s->end ? *s->read++ : 0u; }

constexpr int kSub = 108;
constexpr int kPast = 324;
// Damaged streams can drive the pitch loop and the synthesis without bound; no
// valid stream comes near this, and it keeps every value finite.
constexpr float kLimit = 1.0e6f;

// One subframe's excitation values (108, or 54 in half-rate mode) into x at
// the given stride, in the code the frame chose.
void ReadExcitation(QuorlSTATE_PLIM* s, bool variable, float* x, int count, int stride) {
  if (!variable) {
    for (int i = 0; i < count; ++i) {
      float v = 0.0f;
      if (getbits(s, 1)) v = getbits(s, 1) ? 2.0f : -2.0f;
      x[i * stride] = v;
    }
    return;
  }
  // Context 1 follows a magnitude of 2 or more, context 0 anything else. Context 1 codes a further
  // 2 in three bits instead of four, but a 1 in three instead of two.
  int context = 0;
  for (int i = 0; i < count;) {
    int value = 0;
    bool escape = false, run = false;
    if (context == 0) {
      const int b0 = int(getbits(s, 1)), b1 = int(getbits(s, 1));
      if (b0 == 0 && b1 == 0) {
        value = 0;
      } else if (b0 != b1) {
        value = b0 ? 1 : -1;
      } else {
        int ones = 0;  // further ones after the first two
        while (ones < 5 && getbits(s, 1)) ++ones;
        // Four further ones give the largest direct value, 6. After a fifth, the next bit chooses
        // a zero run (1) or an escape (0).
        if (ones == 5) {
          (getbits(s, 1) ? run : escape) = true;
        } else {
          value = getbits(s, 1) ? 2 + ones : -(2 + ones);
        }
      }
    } else if (getbits(s, 1) == 0) {
      value = getbits(s, 1) ? (getbits(s, 1) ? 1 : -1) : 0;
    } else {
      int ones = 0;
      while (ones < 5 && getbits(s, 1)) ++ones;
      if (ones == 5) {
        (getbits(s, 1) ? run : escape) = true;
      } else {
        value = getbits(s, 1) ? 2 + ones : -(2 + ones);
      }
    }
    if (run) {
      // A run is 7 to 70 zeros, cut at the end of the subframe so that x is not overrun.
      const int n = std::min(int(getbits(s, 6)) + 7, count - i);
      for (int k = 0; k < n; ++k) x[(i + k) * stride] = 0.0f;
      i += n;
      context = 0;
      continue;
    }
    if (escape) {
      // Escaped magnitudes carry on at 7, where the direct code stops: two ones, a zero and a
      // final 1 give +9.
      int ones = 0;
      while (ones < 255 && getbits(s, 1)) ++ones;
      value = getbits(s, 1) ? 7 + ones : -(7 + ones);
    }
    x[i * stride] = float(value);
    ++i;
    const int mag = value < 0 ? -value : value;
    context = (escape || mag >= 2) ? 1 : 0;
  }
}

}  // namespace

uint32_t getbits(QuorlSTATE_PLIM* s, int n) {
  // Between calls the buffer holds 8 to 15 bits, so up to 8 can be taken at once and one byte is
  // enough to refill it. The consumed count goes on past the end of the data.
  const uint32_t v = s->bits & ((1u << n) - 1);
  s->bits >>= n;
  s->count -= n;
  s->consumed += n;
  if (s->count < 8) {
    s->bits |= NextByte(s) << s->count;
    s->count += 8;
  }
  return v;
}

void discardbits(QuorlSTATE_PLIM* s, int n) { (void)getbits(s, n); }

void initmut(QuorlSTATE_PLIM* s, const uint8_t* data, const uint8_t* end) {
  s->read = data;
  s->end = end;
  s->bits = NextByte(s);
  s->count = 8;
  s->consumed = 0;
}

void readheader(QuorlSTATE_PLIM* s) {
  s->halfRate = int(getbits(s, 1));
  // Lies between 17 and 32; a frame whose first coefficient index is below it uses the
  // variable-length excitation code.
  s->threshold = 32 - int(getbits(s, 4));
  const float g0 = 8.0f * float(getbits(s, 4) + 1);
  const double r = 1.04 + 0.001 * double(getbits(s, 6));
  for (int n = 0; n < 64; ++n) s->gains[n] = float(g0 * std::pow(r, n));
  std::memset(s->k, 0, sizeof(s->k));
  std::memset(s->memory, 0, sizeof(s->memory));
  std::memset(s->exc, 0, sizeof(float) * kPast);
}

void filter(QuorlSTATE_PLIM* s, int start, int groups) {
  const float* k = s->k;  // k[0] is k1
  float w[12];            // w[0] is W(-1), w[j + 1] is W(j)
  w[0] = 1.0f;
  for (int j = 0; j <= 10; ++j) w[j + 1] = k[j];
  float b[12], c[12];
  // Derives direct-form weights c from the reflection coefficients: the lattice runs 12 steps from
  // a unit impulse to give the response b, and c is the recursion that reproduces b. With k[0] =
  // 0.5 and the rest zero, b starts -0.5, 0.25, -0.125 and c is -0.5 followed by zeros.
  for (int i = 0; i < 12; ++i) {
    float f = -k[11] * w[11];
    for (int j = 10; j >= 0; --j) {
      f = f - k[j] * w[j];
      w[j + 1] = w[j] + k[j] * f;
    }
    w[0] = f;
    b[i] = f;
    for (int m = 0; m < i; ++m) f = f - c[m] * b[i - 1 - m];
    c[i] = f;
  }
  float* y = s->exc + kPast + start;
  float hist[12];  // hist[0] is the newest output
  for (int m = 0; m < 12; ++m) hist[m] = s->memory[m];
  for (int n = 0; n < 12 * groups; ++n) {
    float v = y[n];
    for (int m = 0; m < 12; ++m) v += c[m] * hist[m];
    v = std::clamp(v, -kLimit, kLimit);
    for (int m = 11; m > 0; --m) hist[m] = hist[m - 1];
    hist[0] = v;
    y[n] = v;
  }
  for (int m = 0; m < 12; ++m) s->memory[m] = hist[m];
}

bool decodemut(QuorlSTATE_PLIM* s) {
  int index[12];
  for (int i = 0; i < 4; ++i) index[i] = int(getbits(s, 6));
  for (int i = 4; i < 12; ++i) index[i] = int(getbits(s, 5)) + 16;
  float delta[12];
  // A quarter of the way from the previous coefficients to the new ones. It is added before
  // samples 0, 12, 24 and 36, so the last 396 samples use the target itself.
  for (int i = 0; i < 12; ++i) delta[i] = 0.25f * (coeff_table[index[i]] - s->k[i]);
  const bool variable = index[0] < s->threshold;
  bool intact = true;
  for (int sf = 0; sf < 4; ++sf) {
    // The lag is 108 to 363, never shorter than a subframe, so the samples it copies are finished
    // before this subframe is written. Only the first subframe, with base 324, can fail the check
    // below; the next base is already 432.
    const int lag = kSub + int(getbits(s, 8));
    const float pitch = float(getbits(s, 4)) / 15.0f;
    float y = s->gains[getbits(s, 6)];
    float x[kSub];
    if (s->halfRate) {
      const int phase = int(getbits(s, 1));
      const int zeroFill = int(getbits(s, 1));
      std::fill(x, x + kSub, 0.0f);
      ReadExcitation(s, variable, x + phase, kSub / 2, 2);
      if (!zeroFill) {
        auto at = [&](int i) { return i < 0 || i >= kSub ? 0.0f : x[i]; };
        // Each tap lies at an odd distance, so it reads a coded position and never one filled in
        // by this loop.
        for (int i = 1 - phase; i < kSub; i += 2)
          x[i] = 0.5973859f * (at(i - 1) + at(i + 1)) - 0.1145916f * (at(i - 3) + at(i + 3)) +
                 0.0180327f * (at(i - 5) + at(i + 5));
        y *= 0.5f;
      }
    } else {
      ReadExcitation(s, variable, x, kSub, 1);
    }
    const int base = kPast + kSub * sf;
    if (base - lag < 0) intact = false;  // reaches before the kept excitation
    for (int i = 0; i < kSub; ++i) {
      const int p = base + i;
      const float past = p - lag >= 0 ? s->exc[p - lag] : 0.0f;
      s->exc[p] = std::clamp(x[i] * y + past * pitch, -kLimit, kLimit);
    }
  }
  // Tested only after the loop, so that all bits of the frame are consumed and the reader stands
  // at its end.
  if (!intact) {
    std::memset(s->exc, 0, sizeof(s->exc));
    std::memset(s->memory, 0, sizeof(s->memory));
    for (int i = 0; i < 12; ++i) s->k[i] = coeff_table[index[i]];
    return false;
  }
  // Must come before filter, which overwrites the frame with speech: the long-term predictor needs
  // past excitation, not past output.
  std::memmove(s->exc, s->exc + 432, sizeof(float) * kPast);
  for (int i = 0; i < 12; ++i) s->k[i] += delta[i];
  filter(s, 0, 1);
  for (int i = 0; i < 12; ++i) s->k[i] += delta[i];
  filter(s, 12, 1);
  for (int i = 0; i < 12; ++i) s->k[i] += delta[i];
  filter(s, 24, 1);
  for (int i = 0; i < 12; ++i) s->k[i] += delta[i];
  filter(s, 36, 33);
  return true;
}

CMTBLKDecf::CMTBLKDecf() = default;

MTFSTATE CMTBLKDecf::GetState() const { return {mState.bits, mFrameLeft, mHeader}; }

void CMTBLKDecf::SetState(const MTFSTATE& state, int) {
  mState.bits = state.bits;
  mFrameLeft = std::clamp(state.frameLeft, 0, kFrame);
  mHeader = state.header;
}

// The bytes are not copied, so they must stay valid until the block's frames have been decoded.
int CMTBLKDecf::Feed(const uint8_t* data, size_t bytes, int samples) {
  if (data == nullptr || mPending > 0) return -1;
  mData = data;
  mDataEnd = data + bytes;
  mFed = bytes;
  mPending = std::max(samples, 0);
  const uint8_t* start = data;
  mPatchPending = 0;
  if (mVersion == 1 && start < mDataEnd) {
    mPatchPending = *start == 0xEE;
    ++start;
  }
  mFrameStart = start;
  initmut(&mState, start, mDataEnd);
  // Read after initmut, so the header's 15 bits count in consumed and DecodeFrame finds the first
  // frame's tail beyond them.
  if (mHeader) {
    readheader(&mState);
    mHeader = 0;
  }
  return 0;
}

// A patch is a big-endian offset and count, then that many 16-bit samples to put over the finished
// frame. Later frames do not notice: the predictor's past is in exc[0..323] and the filter's in
// memory.
bool CMTBLKDecf::ApplyPatch(const uint8_t* at) {
  if (mDataEnd - at < 4) return false;
  mPatchOffset = int16_t(uint16_t(at[0] << 8 | at[1]));
  mPatchCount = int16_t(uint16_t(at[2] << 8 | at[3]));
  if (mPatchOffset < 0 || mPatchCount < 0 || mPatchOffset + mPatchCount > kFrame ||
      mDataEnd - at < 4 + 2 * mPatchCount)
    return false;
  float* out = mState.exc + kPast;
  for (int i = 0; i < mPatchCount; ++i)
    out[mPatchOffset + i] = float(int16_t(uint16_t(at[4 + 2 * i] << 8 | at[5 + 2 * i])));
  return true;
}

bool CMTBLKDecf::DecodeFrame() {
  bool ok = decodemut(&mState);
  if (!ok) std::memset(mState.exc + kPast, 0, sizeof(float) * kFrame);
  if (mVersion == 1) {
    // The tail starts at the byte after the frame's last used byte.
    const uint8_t* tail = mFrameStart + (mState.consumed + 7) / 8;
    if (tail > mDataEnd) tail = mDataEnd;
    if (mPatchPending) {
      if (!ApplyPatch(tail)) {
        std::memset(mState.exc + kPast, 0, sizeof(float) * kFrame);
        mPending = std::min(mPending, kFrame);  // nothing after a broken tail can be found
        tail = mDataEnd;
        ok = false;
      } else {
        tail += 4 + 2 * mPatchCount;
      }
    }
    // The byte at the tail is the next frame's marker, and that frame's bits start one byte later.
    // Restarting the reader also sets consumed back to 0 for the next tail.
    mPatchPending = tail < mDataEnd && *tail == 0xEE;
    const uint8_t* next = std::min(tail + 1, mDataEnd);
    mFrameStart = next;
    initmut(&mState, next, mDataEnd);
  }
  mOut = mState.exc + kPast;
  mFrameLeft = kFrame;
  return ok;
}

int CMTBLKDecf::Decode(float* out, int count) {
  if (mData == nullptr || mPending <= 0 || count <= 0) return 0;
  const int want = std::min(count, mPending);
  int produced = 0;
  while (produced < want) {
    // A failed frame still supplies 432 samples of silence, so the result can be ignored here.
    if (mFrameLeft == 0) DecodeFrame();
    const int n = std::min(want - produced, mFrameLeft);
    Plim::gpMemCpy(out + produced, mOut + (kFrame - mFrameLeft), sizeof(float) * size_t(n));
    produced += n;
    mFrameLeft -= n;
  }
  mPending -= produced;
  return produced;
}

}  // namespace Snd
