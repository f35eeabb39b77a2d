/*
 * Decodes Layer III granules that come one to a packet, each packet with its own header byte and
 * side information. The base decoder reads the side information, then scale factors and
 * Huffman-coded spectrum per channel, and runs the inherited requantise, stereo and synthesis
 * steps. The derived one walks a fed block packet by packet, lays raw sample patches over the
 * output and hands out the number of samples asked for. History passes from granule to granule, so
 * packets must be decoded in order.
 */
#include "audio/engine/codec/vornlayer3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/engine/codec/layer3tables.h"

namespace Snd {
namespace {

// A code table as nested lookup tables. A leaf holds the value (bits 0-7) and
// the whole code length (bits 8-15); a link (bit 31) holds the sub-table's
// offset (bits 0-15), its index width (bits 16-20) and the code bits already
// used (bits 24-29).
struct HuffTable {
  std::vector<uint32_t> entries;
  int rootBits = 0;

  struct Code {
    uint32_t bits;
    int length;
    int value;
  };

  HuffTable(const L3::HuffCodes& src, bool quad) {
    // An empty table keeps rootBits at 0, which ReadSpectrum takes as a region of zeros that uses
    // no bits. Lookup must not be called on it, as its first shift would be by 32.
    if (src.size == 0) return;
    std::vector<Code> codes;
    int maxLen = 0;
    for (int x = 0; x < src.size; ++x)
      for (int y = 0; y < src.size; ++y) {
        const int i = x * src.size + y;
        codes.push_back({src.codes[i], src.lengths[i], quad ? i : (x << 4 | y)});
        maxLen = std::max(maxLen, int(src.lengths[i]));
      }
    rootBits = std::min(maxLen, 9);
    Build(codes, 0, rootBits);
  }

  // Fills a table indexed by the next code bits after the first used ones. A code that fits is
  // repeated in each slot it prefixes: 2 bits in a 9-bit table take 128 slots. Longer codes are
  // grouped by slot and get a sub-table, so a 19-bit code can need three levels, 9 + 8 + 2.
  int Build(const std::vector<Code>& codes, int used, int bits) {
    const int base = int(entries.size());
    // Slots that no code reaches act as a one-bit code for 0, so unassigned patterns still move
    // the reader forward.
    entries.resize(size_t(base + (1 << bits)), uint32_t(1) << 8);
    std::vector<std::vector<Code>> groups(size_t(1) << bits);
    for (const Code& c : codes) {
      const int rem = c.length - used;
      const uint32_t tail = c.bits & ((1u << rem) - 1);
      if (rem <= bits) {
        const uint32_t first = tail << (bits - rem);
        for (uint32_t k = 0; k < (1u << (bits - rem)); ++k)
          entries[size_t(base) + first + k] = uint32_t(c.value) | uint32_t(c.length) << 8;
      } else {
        groups[tail >> (rem - bits)].push_back(c);
      }
    }
    for (size_t slot = 0; slot < groups.size(); ++slot) {
      if (groups[slot].empty()) continue;
      int longest = 0;
      for (const Code& c : groups[slot]) longest = std::max(longest, c.length);
      const int sub = std::min(longest - used - bits, 8);
      const int off = Build(groups[slot], used + bits, sub);
      // Indexed only after the recursion, which may have moved the vector's storage. The offset
      // field has 16 bits, so sub-tables must start below entry 65536.
      entries[size_t(base) + slot] =
          0x80000000u | uint32_t(off) | uint32_t(sub) << 16 | uint32_t(used + bits) << 24;
    }
    return base;
  }

  // Decodes one symbol from the 32 bits at the reader; returns value | length << 8.
  uint32_t Lookup(uint32_t window) const {
    uint32_t e = entries[window >> (32 - rootBits)];
    while (e & 0x80000000u) {
      const int used = int(e >> 24) & 63;
      const int sub = int(e >> 16) & 31;
      e = entries[(e & 0xFFFF) + ((window << used) >> (32 - sub))];
    }
    return e;
  }
};

struct HuffSet {
  std::vector<HuffTable> big;
  std::vector<HuffTable> quad;
  HuffSet() {
    for (int t = 0; t < 32; ++t) big.emplace_back(L3::BigValueCodes(t), false);
    quad.emplace_back(L3::QuadCodes(0), true);
    quad.emplace_back(L3::QuadCodes(1), true);
  }
};
const HuffSet& Huff() {
  static const HuffSet set;
  return set;
}

}  // namespace

CVornLayer3::CVornLayer3() { (void)Huff(); }

CVornLayer3::~CVornLayer3() { PlimDelete(mOutput); }

bool CVornLayer3::Open(const uint8_t* data, size_t bytes) {
  if (data == nullptr || bytes == 0) return false;
  const int h = data[0];
  // This only peeks at the header byte: StartBits begins at the same byte and ReadSideInfo parses
  // it again.
  if (!SetParameters(h >> 6, (h >> 4) & 3, (h >> 2) & 3, h & 3)) return false;
  mLayer = 3;
  ResetSynthesis();
  ResetLayer3();
  std::memset(mKeptL, 0, sizeof(mKeptL));
  if (mOutput == nullptr) mOutput = static_cast<float*>(PlimNew(sizeof(float) * 2 * 576));
  StartBits(data, bytes);
  return mOutput != nullptr;
}

// Unlike Open, this leaves the overlap and the kept scale factors alone, so the new packet
// continues from the last one.
bool CVornLayer3::Seek(const uint8_t* data, size_t bytes) {
  StartBits(data, bytes);
  return data != nullptr && bytes > 0;
}

bool CVornLayer3::ReadSideInfo(int* granule) {
  const int h = int(GetBits(8));
  if (!SetParameters(h >> 6, (h >> 4) & 3, (h >> 2) & 3, h & 3)) return false;
  *granule = int(GetBits(1));
  const bool first = mVersion == 3;
  for (int ch = 0; ch < mChannels; ++ch)
    for (int b = 0; b < 4; ++b) mScfsi[ch][b] = (first && *granule == 1) ? int(GetBits(1)) : 0;
  // Faults found below are collected instead of returned at once: Decode adds the part lengths to
  // the bit position after the side information, so all of it must be read to find the packet's
  // end.
  bool valid = true;
  for (int ch = 0; ch < mChannels; ++ch) {
    GranuleChannel& g = mGr[ch];
    g.part23Length = int(GetBits(12));
    g.bigValues = int(GetBits(9));
    g.globalGain = int(GetBits(8));
    g.scalefacCompress = int(GetBits(first ? 4 : 9));
    g.windowSwitching = int(GetBits(1));
    if (g.windowSwitching) {
      g.blockType = int(GetBits(2));
      g.mixed = int(GetBits(1));
      g.tableSelect[0] = int(GetBits(5));
      g.tableSelect[1] = int(GetBits(5));
      g.tableSelect[2] = 0;
      for (int w = 0; w < 3; ++w) g.subblockGain[w] = int(GetBits(3));
      g.region0Count = (g.blockType == 2 && !g.mixed) ? 8 : 7;
      g.region1Count = 20 - g.region0Count;
      if (g.blockType == 0) valid = false;  // switching to the normal block is no switch
    } else {
      g.blockType = g.mixed = 0;
      for (int r = 0; r < 3; ++r) g.tableSelect[r] = int(GetBits(5));
      for (int w = 0; w < 3; ++w) g.subblockGain[w] = 0;
      g.region0Count = int(GetBits(4));
      g.region1Count = int(GetBits(3));
    }
    g.preflag = first ? int(GetBits(1)) : 0;
    g.scalefacScale = int(GetBits(1));
    g.count1Table = int(GetBits(1));
    // Each big value is a pair of lines, so 288 fill all 576. Tables 4 and 14 are not defined in
    // Layer III.
    if (g.bigValues > 288) valid = false;
    for (int r = 0; r < 3; ++r)
      if (g.tableSelect[r] == 4 || g.tableSelect[r] == 14) valid = false;
  }
  return valid;
}

void CVornLayer3::ReadScaleFactors(int ch, int granule) {
  const GranuleChannel& g = mGr[ch];
  ScaleFactors& sf = mSf[ch];
  // Starting from zeros keeps bands without a transmitted factor from holding values of the
  // previous granule.
  ScaleFactors fresh;
  const bool shortBlocks = g.windowSwitching && g.blockType == 2;
  if (mVersion == 3) {
    const int s1 = L3::kSlen1[g.scalefacCompress & 15], s2 = L3::kSlen2[g.scalefacCompress & 15];
    if (shortBlocks) {
      int s = 0;
      if (g.mixed) {
        for (int b = 0; b < 8; ++b) fresh.l[b] = uint8_t(GetBits(s1));
        s = 3;
      }
      for (; s < 12; ++s)
        for (int w = 0; w < 3; ++w) fresh.s[s][w] = uint8_t(GetBits(s < 6 ? s1 : s2));
    } else {
      static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
      // The long bands form groups of 6, 5, 5 and 5. A group flagged in mScfsi takes no bits and
      // repeats the values granule 0 left in mKeptL.
      for (int grp = 0; grp < 4; ++grp)
        for (int b = kGroups[grp]; b < kGroups[grp + 1]; ++b)
          fresh.l[b] = (granule == 1 && mScfsi[ch][grp]) ? mKeptL[ch][b] : uint8_t(GetBits(grp < 2 ? s1 : s2));
      if (granule == 0) std::memcpy(mKeptL[ch], fresh.l, sizeof(mKeptL[ch]));
    }
    sf = fresh;
    return;
  }
  // Second standard: four partitions whose lengths come from the compress value.
  int slen[4] = {0, 0, 0, 0};
  int table = 0;
  int sfc = g.scalefacCompress;
  const bool intensityRight = ch == 1 && mMode == 1 && (mModeExt & 1);
  if (intensityRight) {
    mIntensityScale = sfc & 1;
    sfc >>= 1;
    if (sfc < 180) {
      slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = sfc % 6, table = 3;
    } else if (sfc < 244) {
      sfc -= 180;
      slen[0] = (sfc & 63) >> 4, slen[1] = (sfc & 15) >> 2, slen[2] = sfc & 3, table = 4;
    } else {
      sfc -= 244;
      slen[0] = sfc / 3, slen[1] = sfc % 3, table = 5;
    }
  } else if (sfc < 400) {
    // For 300, the upper part is 18 and the low four bits are 12, giving lengths 3, 3, 3 and 0.
    slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
  } else if (sfc < 500) {
    sfc -= 400;
    slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3, table = 1;
  } else {
    sfc -= 500;
    slen[0] = sfc / 3, slen[1] = sfc % 3, table = 2;
    // The side information of this standard has no preflag bit; values from 500 up imply it.
    mGr[ch].preflag = 1;
  }
  const int kind = shortBlocks ? (g.mixed ? 2 : 1) : 0;
  const uint8_t* counts = L3::kLsfPartitions[table][kind];
  int n = 0;
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < counts[p]; ++i, ++n) {
      const uint8_t v = uint8_t(GetBits(slen[p]));
      const uint8_t max = uint8_t((1 << slen[p]) - 1);
      if (kind == 0) {
        fresh.l[n] = v, fresh.lMax[n] = max;
      } else if (kind == 1) {
        fresh.s[n / 3][n % 3] = v, fresh.sMax[n / 3][n % 3] = max;
      } else if (n < 6) {
        fresh.l[n] = v, fresh.lMax[n] = max;
      } else {
        // Mixed blocks here have six long bands and go on at short band 3: n = 6 gives k = 9,
        // which is s[3][0].
        const int k = n - 6 + 9;
        fresh.s[k / 3][k % 3] = v, fresh.sMax[k / 3][k % 3] = max;
      }
    }
  sf = fresh;
}

bool CVornLayer3::ReadSpectrum(int ch, size_t end) {
  const GranuleChannel& g = mGr[ch];
  const HuffSet& huff = Huff();
  float* xr = mXr[ch];
  const float* pow43 = Pow43();
  const int16_t* lb = L3::LongBands(mRateIndex);
  int region1, region2;
  if (g.windowSwitching) {
    region1 = (g.blockType == 2 && !g.mixed) ? L3::ShortBands(mRateIndex)[3] * 3 : lb[8];
    // Window switching has only two regions: 576 lets the second run to bigEnd and leaves the
    // third empty.
    region2 = 576;
  } else {
    region1 = lb[std::min(g.region0Count + 1, 22)];
    // The sum can reach 15 + 7 + 2 = 24, so it is capped at band edge 22.
    region2 = lb[std::min(g.region0Count + g.region1Count + 2, 22)];
  }
  const int bigEnd = std::min(g.bigValues * 2, 576);
  region1 = std::min(region1, bigEnd);
  region2 = std::min(std::max(region2, region1), bigEnd);
  int i = 0;
  for (int r = 0; r < 3; ++r) {
    const int limit = r == 0 ? region1 : r == 1 ? region2 : bigEnd;
    const int table = g.tableSelect[r];
    const HuffTable& ht = huff.big[size_t(table)];
    const int linbits = L3::Linbits(table);
    if (ht.rootBits == 0) {
      for (; i < limit; ++i) xr[i] = 0.0f;
      continue;
    }
    for (; i < limit; i += 2) {
      const uint32_t w = PeekBits32();
      const uint32_t e = ht.Lookup(w);
      int used = int(e >> 8) & 0xFF;
      int x = int(e >> 4) & 15, y = int(e) & 15;
      if (linbits == 0 || (x < 15 && y < 15)) {
        // Code and signs come from one 32-bit window (codes are at most 19 bits).
        float fx = pow43[x], fy = pow43[y];
        if (x) fx = ((w << used++) & 0x80000000u) ? -fx : fx;
        if (y) fy = ((w << used++) & 0x80000000u) ? -fy : fy;
        SkipBits(used);
        xr[i] = fx;
        xr[i + 1] = fy;
        continue;
      }
      // An escaped pair can need 28 bits after its code, two 13-bit extensions and two signs,
      // which one window may not hold. They are read singly in stream order: extension, then sign,
      // for x and then y.
      SkipBits(used);
      if (x == 15) x += int(GetBits(linbits));
      float fx = pow43[x];
      if (x && GetBits(1)) fx = -fx;
      if (y == 15) y += int(GetBits(linbits));
      float fy = pow43[y];
      if (y && GetBits(1)) fy = -fy;
      xr[i] = fx;
      xr[i + 1] = fy;
    }
    if (BitPos() > end) return false;
  }
  const HuffTable& qt = huff.quad[size_t(g.count1Table)];
  // These groups of four have no count and go on until the channel's bits or the 576 lines run
  // out. Value 1001 with sign bits 0 and 1 gives 1, 0, 0, -1.
  while (i + 4 <= 576 && BitPos() < end) {
    const uint32_t w = PeekBits32();
    const uint32_t e = qt.Lookup(w);
    int used = int(e >> 8) & 0xFF;
    // Kept in registers and stored one by one: a group store after four
    // single ones would wait for them.
    auto line = [&](int bit) {
      if (!((e >> bit) & 1)) return 0.0f;
      return ((w << used++) & 0x80000000u) ? -1.0f : 1.0f;
    };
    const float q0 = line(3), q1 = line(2), q2 = line(1), q3 = line(0);
    SkipBits(used);
    if (BitPos() > end) break;  // the last group ran past the channel's data: dropped
    xr[i] = q0;
    xr[i + 1] = q1;
    xr[i + 2] = q2;
    xr[i + 3] = q3;
    i += 4;
  }
  mNonZero[ch] = i;
  std::fill(xr + i, xr + 576, 0.0f);
  // Passes over unused bits, or steps back from a dropped group, so the next channel starts
  // exactly at its own data.
  SetBitPos(end);
  return true;
}

// Returns 1 for a decoded granule, 0 for a silent one whose packet length is known, and -1 when
// the caller cannot go on to a next packet.
int CVornLayer3::Decode() {
  mBytesUsed = 0;
  if (mOutput == nullptr || mStart == nullptr) return -1;
  int granule = 0;
  const bool sideOk = ReadSideInfo(&granule);
  if (mVersion == 1 || Overrun()) return -1;
  size_t bits = BitPos();
  for (int ch = 0; ch < mChannels; ++ch) bits += size_t(mGr[ch].part23Length);
  // Rounded up to whole bytes: bit position 137 plus 1000 bits of channel data makes 143 bytes.
  mBytesUsed = (bits + 7) / 8;
  std::memset(mOutput, 0, sizeof(float) * 2 * 576);
  if (mBytesUsed > InputBytes()) return -1;  // the packet would end past the data
  if (!sideOk) return 0;
  for (int ch = 0; ch < mChannels; ++ch) {
    const size_t start = BitPos();
    const size_t end = start + size_t(mGr[ch].part23Length);
    ReadScaleFactors(ch, granule);
    if (BitPos() > end || !ReadSpectrum(ch, end)) {
      // The overlap came from the granule before the lost one, so it is cleared and not mixed into
      // a later granule.
      ResetLayer3();
      return 0;
    }
  }
  // Both channels must be read and scaled before this point, because stereo processing combines
  // them.
  for (int ch = 0; ch < mChannels; ++ch) Requantise(ch);
  ProcessStereo();
  for (int ch = 0; ch < mChannels; ++ch) Reconstruct(ch, mOutput + 576 * ch);
  return 1;
}

CVornLayer3DecF::CVornLayer3DecF() = default;

void CVornLayer3DecF::Reset() {
  mRead = nullptr;
  mBytesLeft = 0;
  mPending = 0;
  mReady = 0;
  mOutPos = 0;
  // Sends the next packet through Open, which clears the history, and starts the initial skip
  // again.
  mReopen = true;
}

int CVornLayer3DecF::Feed(const uint8_t* data, size_t bytes, int samples) {
  // A negative sample count means no limit: such a block is busy while bytes are left, a limited
  // one while samples are still owed.
  if (mPending > 0 || (mPending < 0 && mBytesLeft > 0)) return -1;
  if (data == nullptr || bytes < 10) return -2;
  mRead = data;
  mBytesLeft = bytes;
  mPending = samples;
  return 0;
}

bool CVornLayer3DecF::ApplyPatch() {
  if (mBytesLeft < 5) return false;
  const int d = int16_t(uint16_t(mRead[1] << 8 | mRead[2]));
  const int n = int16_t(uint16_t(mRead[3] << 8 | mRead[4]));
  // A negative count is taken as 0 so that the unsigned size cannot wrap before the next line
  // rejects it.
  const size_t size = 5 + size_t(2 * Channels()) * size_t(n < 0 ? 0 : n);
  if (d < 0 || d > 576 || n < 0 || n > d || size > mBytesLeft) return false;
  float* out = Output();
  const uint8_t* p = mRead + 5;
  // The position d counts back from the granule's end: d = 100 and n = 40 replace samples 476 to
  // 515. Channels alternate in the patch but lie 576 apart in the output.
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < Channels(); ++c, p += 2)
      out[576 * c + 576 - d + k] = float(int16_t(uint16_t(p[0] << 8 | p[1])));
  mRead += size;
  mBytesLeft -= size;
  return true;
}

int CVornLayer3DecF::Decode(float* const* out, int count) {
  int want = count;
  if (mPending >= 0) want = std::min(want, mPending);
  int produced = 0;
  while (produced < want) {
    if (mReady == 0) {
      if (mBytesLeft < 2) break;
      const uint8_t* packet = mRead + 1;
      const size_t avail = mBytesLeft - 1;
      int result = -1;
      const bool opening = mReopen;
      if (opening ? Open(packet, avail) : Seek(packet, avail)) {
        result = CVornLayer3::Decode();
        mReopen = false;
      }
      if (opening) mSkip = kResetSkip;
      if (result < 0 || Output() == nullptr) {
        // Nothing past this point can be found again: the rest is silence.
        if (Output() != nullptr) std::memset(Output(), 0, sizeof(float) * 2 * 576);
        mBytesLeft = 0;
        if (Output() == nullptr) break;
      } else {
        mRead += 1 + BytesUsed();
        mBytesLeft -= 1 + BytesUsed();
      }
      mReady = 576;
      mOutPos = 0;
      // A patch belongs to the granule just decoded, so it is applied before any of those samples
      // are handed out.
      if (mBytesLeft > 0 && mRead[0] == 0xEE && !ApplyPatch()) {
        std::memset(Output(), 0, sizeof(float) * 2 * 576);
        mBytesLeft = 0;
      }
    }
    // Skipped samples do not count as produced; when the skip takes the whole granule, the loop
    // goes on to the next packet.
    const int skip = std::min(mSkip, mReady);
    mSkip -= skip;
    mReady -= skip;
    mOutPos += skip;
    if (mReady == 0) continue;
    const int n = std::min(want - produced, mReady);
    for (int c = 0; c < Channels(); ++c)
      Plim::gpMemCpy(out[c] + produced, Output() + 576 * c + mOutPos, sizeof(float) * size_t(n));
    produced += n;
    mOutPos += n;
    mReady -= n;
  }
  // A block without a limit keeps its negative value, which Feed tests.
  if (mPending > 0) mPending -= produced;
  return produced;
}

}  // namespace Snd
