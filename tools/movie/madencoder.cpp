/*
 * Encodes pictures into the MAD bit stream, and decodes such a stream through the movie decoder's
 * own functions. A picture is handled in 16x16 macroblocks of six 8x8 blocks, four luma and two
 * chroma. Intra blocks go from samples through a projection onto the decoder's transform to run
 * and level codes; predicted blocks need only a motion vector and a brightness offset. The scan
 * order, quantiser steps and code table come from the decoder, so both sides share them.
 */
#include "tools/movie/madencoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "movie/maddec.h"

namespace madtool {

// Bits enter a 16-bit word from the top, and a full word is stored low byte first. The bits 10
// followed by fourteen zeros make 0x8000, stored as 00 80.
void BitWriter::Put(uint32_t bits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    mWord = (mWord << 1) | ((bits >> i) & 1u);
    if (++mUsed == 16) {
      mBytes.push_back(uint8_t(mWord));
      mBytes.push_back(uint8_t(mWord >> 8));
      mWord = 0;
      mUsed = 0;
    }
  }
}

std::vector<uint8_t> BitWriter::Finish() {
  // Without the zero padding, the bits of a partly filled word would never reach mBytes.
  if (mUsed > 0) Put(0, 16 - mUsed);
  return mBytes;
}

// Values must lie in -16 to 16. Zero costs one bit, others six: 3 becomes 100010 and -2 becomes
// 111110. A 17 would spill into the sign bit and read as -16.
void PutMotion(BitWriter* w, int value) {
  if (value == 0) w->Put(0, 1);
  else if (value > 0) w->Put(0b100000u | uint32_t(value - 1), 6);
  else w->Put(0b110000u | uint32_t(value + 16), 6);
}

namespace {

// The decoder's response to a unit coefficient at each index: its transform is
// orthogonal, so projecting onto these gives the coefficients back.
struct Basis {
  double b[64][64];
  double norm[64];
  Basis() {
    for (int k = 0; k < 64; ++k) {
      int32_t in[64] = {};
      int32_t out[64];
      // A large unit keeps rounding in the integer transform small; the same factor is divided out
      // below.
      in[k] = 1 << 24;
      MAD_idct(in, out);
      norm[k] = 0;
      for (int i = 0; i < 64; ++i) {
        b[k][i] = double(out[i]) / double(1 << 24);
        // The squared length of the response. The projection is divided by it, because the
        // responses need not have length 1.
        norm[k] += b[k][i] * b[k][i];
      }
    }
  }
};
const Basis& TheBasis() {
  // Built on first use and kept, so the 64 transforms run once.
  static const Basis basis;
  return basis;
}

// The table is searched by magnitude, as the sign is sent as a separate bit. Null means the pair
// has no short code and needs the escape form.
const MAD_COEFCODE* FindCode(int run, int level) {
  for (int i = 0; i < MAD_numcoefcodes; ++i)
    if (MAD_coefcodes[i].run == run && MAD_coefcodes[i].level == level) return &MAD_coefcodes[i];
  return nullptr;
}

}  // namespace

// Positions are in scan order and must rise from 1, since only the gaps between them are stored.
// The DC goes out as a signed byte, so -1 is FF.
void PutCoefficients(BitWriter* w, int dc, const std::vector<std::pair<int, int>>& levels) {
  w->Put(uint32_t(dc) & 0xFF, 8);
  int pos = 1;
  for (const auto& [p, level] : levels) {
    // The number of zeros skipped: levels at positions 1 and 4 give runs 0 and 2.
    const int run = p - pos;
    const MAD_COEFCODE* c = FindCode(run, std::abs(level));
    if (c != nullptr) {
      w->Put(c->code, c->length);
      w->Put(level < 0 ? 1 : 0, 1);
    } else {
      // The escape form holds the level as 10-bit two's complement, sign included, so -3 is 0x3FD.
      // This is why PutIntraBlock limits levels to -512 to 511.
      w->Put(0b000001, 6);
      w->Put(uint32_t(level) & 0x3FF, 10);
      w->Put(uint32_t(run), 6);
    }
    pos = p + 1;
  }
  // Closes the block, and is written even when there are no levels.
  w->Put(0b10, 2);
}

void PutIntraBlock(BitWriter* w, const int* samples, int quantiser) {
  double mean = 0;
  for (int i = 0; i < 64; ++i) mean += samples[i];
  mean /= 64.0;
  int dc = int(std::lround(mean));
  dc = dc < -128 ? -128 : dc > 127 ? 127 : dc;
  std::vector<std::pair<int, int>> levels;
  const Basis& basis = TheBasis();
  for (int p = 1; p < 64; ++p) {
    // The loop runs in scan order while k is the coefficient's own index, so levels come out in
    // the rising order PutCoefficients needs.
    const int k = MAD_scan[p];
    double dot = 0;
    for (int i = 0; i < 64; ++i) dot += (samples[i] - dc) * basis.b[k][i];
    // Scaled to 16.16 so that dividing by the quantiser step gives the level directly.
    const double coef = dot / basis.norm[k] * 65536.0;  // 16.16
    const int32_t step = MAD_dequant(k, quantiser);
    // A zero step would divide by zero, so such a coefficient is left out.
    if (step == 0) continue;
    long level = std::lround(coef / double(step));
    if (level > 511) level = 511;
    if (level < -512) level = -512;
    if (level != 0) levels.emplace_back(p, int(level));
  }
  PutCoefficients(w, dc, levels);
}

namespace {

void Block(const uint8_t* plane, int stride, int bx, int by, int* out) {
  // Subtracting 128 centres the samples, so 0 to 255 becomes -128 to 127 and the mean fits the
  // signed DC byte.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) out[r * 8 + c] = int(plane[(by + r) * stride + bx + c]) - 128;
}

// The six blocks of a macroblock: plane, stride and top-left corner.
struct BlockRef {
  const uint8_t* plane;
  int stride, x, y;
};
void Blocks(const Picture& p, int mx, int my, BlockRef out[6]) {
  // Chroma planes are half the size both ways, so a 16x16 macroblock takes one 8x8 block from
  // each.
  const int cw = p.width / 2;
  out[0] = {p.y.data(), p.width, mx, my};
  out[1] = {p.y.data(), p.width, mx + 8, my};
  out[2] = {p.y.data(), p.width, mx, my + 8};
  out[3] = {p.y.data(), p.width, mx + 8, my + 8};
  out[4] = {p.u.data(), cw, mx / 2, my / 2};
  out[5] = {p.v.data(), cw, mx / 2, my / 2};
}

}  // namespace

// Width and height should be multiples of 16, because a macroblock is read whole, with no check
// against the picture's edge.
std::vector<uint8_t> EncodeKey(const Picture& picture, const EncodeOptions& options) {
  BitWriter w;
  int samples[64];
  for (int my = 0; my < picture.height; my += 16)
    for (int mx = 0; mx < picture.width; mx += 16) {
      BlockRef b[6];
      Blocks(picture, mx, my, b);
      for (const BlockRef& r : b) {
        Block(r.plane, r.stride, r.x, r.y, samples);
        PutIntraBlock(&w, samples, options.quantiser);
      }
    }
  return w.Finish();
}

std::vector<uint8_t> EncodePredicted(const Picture& picture, const Picture& ref, const EncodeOptions& options) {
  BitWriter w;
  const int W = picture.width, H = picture.height, cw = W / 2;
  int samples[64];
  for (int my = 0; my < H; my += 16)
    for (int mx = 0; mx < W; mx += 16) {
      // The vector with the least luma error, inside the plane.
      int bestX = 0, bestY = 0;
      long best = -1;
      // PutMotion can write no vector part beyond 16.
      const int range = options.searchRange > 16 ? 16 : options.searchRange;
      for (int dy = -range; dy <= range; ++dy)
        for (int dx = -range; dx <= range; ++dx) {
          const int rx = mx + dx, ry = my + dy;
          // The shift rounds down, so -3 becomes -2. The chroma offsets applied after the search
          // use the same shift and so stay within the bounds tested here.
          const int crx = mx / 2 + (dx >> 1), cry = my / 2 + (dy >> 1);
          if (rx < 0 || ry < 0 || rx + 16 > W || ry + 16 > H || crx < 0 || cry < 0 || crx + 8 > cw ||
              cry + 8 > H / 2)
            continue;
          long sad = 0;
          for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
              sad += std::abs(int(picture.y[size_t((my + r) * W + mx + c)]) - int(ref.y[size_t((ry + r) * W + rx + c)]));
          // On equal error the shorter vector wins, as a zero part costs one bit instead of six. A
          // negative best means no candidate has been taken yet.
          if (best < 0 || sad < best || (sad == best && std::abs(dx) + std::abs(dy) < std::abs(bestX) + std::abs(bestY))) {
            best = sad;
            bestX = dx;
            bestY = dy;
          }
        }
      BlockRef cur[6];
      Blocks(picture, mx, my, cur);
      BlockRef moved[6];
      Blocks(ref, mx, my, moved);
      for (int b = 0; b < 4; ++b) {
        moved[b].x += bestX;
        moved[b].y += bestY;
      }
      for (int b = 4; b < 6; ++b) {
        moved[b].x += bestX >> 1;
        moved[b].y += bestY >> 1;
      }
      int delta[6];
      bool predicted[6];
      for (int b = 0; b < 6; ++b) {
        long sum = 0;
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c)
            sum += int(cur[b].plane[(cur[b].y + r) * cur[b].stride + cur[b].x + c]) -
                   int(moved[b].plane[(moved[b].y + r) * moved[b].stride + moved[b].x + c]);
        // The offset is sent in steps of 2, so the sum over 64 samples is divided by 128: a sum of
        // 640 gives 5, which adds 10 to each sample.
        long d = std::lround(double(sum) / 128.0);
        d = d < -16 ? -16 : d > 16 ? 16 : d;
        delta[b] = int(d);
        long err = 0;
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c) {
            // Rebuilds the predicted sample with its offset and clamps it to a byte, so the error
            // measured is that of the predicted result.
            int v = int(moved[b].plane[(moved[b].y + r) * moved[b].stride + moved[b].x + c]) + 2 * delta[b];
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            err += std::abs(int(cur[b].plane[(cur[b].y + r) * cur[b].stride + cur[b].x + c]) - v);
          }
        // The limit is an average absolute error per sample, hence the factor of 64.
        predicted[b] = err <= long(options.intraError) * 64;
      }
      unsigned flags = 0;
      for (int b = 0; b < 6; ++b)
        if (predicted[b]) flags |= 1u << b;
      // Three prefixes: 00 for no predicted block, which also leaves out the vector; 1 for six
      // predicted; 01 and a 6-bit mask for a mix, where bit b stands for block b.
      if (flags == 0) {
        w.Put(0b00, 2);
      } else {
        if (flags == 0x3F) {
          w.Put(1, 1);
        } else {
          w.Put(0b01, 2);
          w.Put(flags, 6);
        }
        PutMotion(&w, bestX);
        PutMotion(&w, bestY);
      }
      for (int b = 0; b < 6; ++b) {
        if (predicted[b]) {
          PutMotion(&w, delta[b]);
        } else {
          Block(cur[b].plane, cur[b].stride, cur[b].x, cur[b].y, samples);
          PutIntraBlock(&w, samples, options.quantiser);
        }
      }
    }
  return w.Finish();
}

bool Decode(const std::vector<uint8_t>& stream, bool predicted, int quantiser, const Picture* ref, Picture* out) {
  // Must come before the macroblock calls, which then take the stream in the order the encoders
  // wrote it. The planes of out must already have their full size. A null ref passes null
  // reference planes. On failure, out may hold the macroblocks decoded so far.
  MAD_initdecode(stream.data(), int(stream.size()), predicted, quantiser);
  for (int y = 0; y < out->height; y += 16)
    for (int x = 0; x < out->width; x += 16)
      if (!MAD_decodemacroblock(ref ? ref->y.data() : nullptr, ref ? ref->u.data() : nullptr,
                                ref ? ref->v.data() : nullptr, out->y.data(), out->u.data(), out->v.data(),
                                out->width, out->height, x, y))
        return false;
  return true;
}

}  // namespace madtool
