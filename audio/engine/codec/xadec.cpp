/*
 * Turns fed blocks into float samples for callers that may ask for any count, not just multiples
 * of 28. Feed only notes the data and how many samples it stands for. Decode then pulls them
 * through decodexac, straight into the caller's buffer for whole blocks and by way of mBlock for a
 * last partial one. The two newest outputs travel in mState from call to call and, as Feed leaves
 * them alone, from feed to feed.
 */
#include "audio/engine/codec/xadec.h"

#include <algorithm>
#include <cstring>

namespace Snd {
namespace {

struct XaTable {
  float t[16][16];
  constexpr XaTable() : t{} {
    for (int shift = 0; shift < 16; ++shift)
      for (int nibble = 0; nibble < 16; ++nibble) {
        const int v = nibble < 8 ? nibble : nibble - 16;
        // Nibbles 8 to 15 stand for -8 to -1: nibble 9 at shift 4 gives -7 * 4096 / 16 = -1792.
        // Shifts 13 to 15 add nothing to the prediction.
        t[shift][nibble] = shift <= 12 ? float(v * 4096) / float(1 << shift) : 0.0f;
      }
  }
};
constexpr XaTable kTable;

int16_t Be16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

}  // namespace

const float xatablef[16][16] = {
#define XA_ROW(s)                                                                                       \
  {kTable.t[s][0], kTable.t[s][1], kTable.t[s][2], kTable.t[s][3], kTable.t[s][4], kTable.t[s][5],     \
   kTable.t[s][6], kTable.t[s][7], kTable.t[s][8], kTable.t[s][9], kTable.t[s][10], kTable.t[s][11],   \
   kTable.t[s][12], kTable.t[s][13], kTable.t[s][14], kTable.t[s][15]}
    XA_ROW(0), XA_ROW(1), XA_ROW(2),  XA_ROW(3),  XA_ROW(4),  XA_ROW(5),  XA_ROW(6),  XA_ROW(7),
    XA_ROW(8), XA_ROW(9), XA_ROW(10), XA_ROW(11), XA_ROW(12), XA_ROW(13), XA_ROW(14), XA_ROW(15)};
#undef XA_ROW

const float xafilterf[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

CVornXABLKDecf::CVornXABLKDecf() = default;

int CVornXABLKDecf::Feed(const uint8_t* data, size_t bytes, int samples) {
  if (data == nullptr || mLeft > 0) return -1;
  mData = data;
  mPacket.in = data;
  mPacket.inEnd = data + bytes;
  mLeft = std::max(samples, 0);
  mLeftover = 0;
  return 0;
}

bool CVornXABLKDecf::decodexac(MXAPACKETF* p) {
  bool intact = true;
  while (p->count > 0) {
    const int n = std::min(p->count, kBlockSamples);
    const size_t avail = size_t(p->inEnd - p->in);
    const uint8_t head = avail > 0 ? p->in[0] : 0;
    // 0xEE would be filter 14, which no compressed block can have. A raw block cut short therefore
    // falls through to the silent branch.
    if (avail > 0 && head == 0xEE && avail >= size_t(kRawBytes)) {
      for (int i = 0; i < n; ++i) p->out[i] = float(Be16(p->in + 5 + 2 * i));
      p->s1 = float(Be16(p->in + 1));
      p->s2 = float(Be16(p->in + 3));
      p->in += kRawBytes;
    } else if (avail >= size_t(kCompressedBytes) && (head >> 4) <= 3) {
      const float* t = xatablef[head & 15];
      const float f0 = xafilterf[head >> 4][0], f1 = xafilterf[head >> 4][1];
      float s1 = p->s1, s2 = p->s2;
      float block[kBlockSamples];
      // All 28 samples are run even when fewer are wanted, so that the history left behind is that
      // of the block's end.
      for (int i = 0; i < kBlockSamples; ++i) {
        const uint8_t byte = p->in[1 + i / 2];
        const int nibble = (i & 1) ? byte & 15 : byte >> 4;
        const float s = t[nibble] + f0 * s1 + f1 * s2;
        block[i] = s;
        s2 = s1;
        s1 = s;
      }
      std::memcpy(p->out, block, sizeof(float) * size_t(n));
      p->s1 = s1;
      p->s2 = s2;
      p->in += kCompressedBytes;
    } else {
      // A filter index above 3 or a block cut by the end of the data: silence,
      // and nothing after it can be trusted.
      std::fill(p->out, p->out + n, 0.0f);
      p->s1 = p->s2 = 0.0f;
      // With no bytes left, the later blocks of this feed go silent too.
      p->in = p->inEnd;
      intact = false;
    }
    p->out += n;
    p->count -= n;
  }
  return intact;
}

// Asked for 40 samples on a fresh feed, it decodes 28 in place and 12 through mBlock, keeping 16;
// a next call for 20 takes those 16 and 4 of a new block.
int CVornXABLKDecf::Decode(float* out, int count) {
  if (mData == nullptr || mLeft <= 0 || count <= 0) return 0;
  const int want = std::min(count, mLeft);
  int produced = 0;
  const int fromLeftover = std::min(want, mLeftover);
  if (fromLeftover > 0) {
    std::memcpy(out, mBlockRead, sizeof(float) * size_t(fromLeftover));
    mBlockRead += fromLeftover;
  }
  mLeftover -= fromLeftover;
  produced += fromLeftover;
  const int whole = (want - produced) / kBlockSamples * kBlockSamples;
  if (whole > 0) {
    mPacket.count = whole;
    mPacket.s1 = mState.s1;
    mPacket.s2 = mState.s2;
    mPacket.out = out + produced;
    decodexac(&mPacket);
    mState = {mPacket.s1, mPacket.s2};
    produced += whole;
  }
  const int rest = want - produced;
  if (rest > 0) {
    mPacket.count = kBlockSamples;
    mPacket.s1 = mState.s1;
    mPacket.s2 = mState.s2;
    mPacket.out = mBlock;
    decodexac(&mPacket);
    mState = {mPacket.s1, mPacket.s2};
    std::memcpy(out + produced, mBlock, sizeof(float) * size_t(rest));
    mBlockRead = mBlock + rest;
    mLeftover = kBlockSamples - rest;
    produced += rest;
  }
  mLeft -= produced;
  // What the last block holds beyond the fed sample count is padding and is dropped.
  if (mLeft <= 0) mLeftover = 0;
  return produced;
}

}  // namespace Snd
