// Frame-buffer copies into textures, cut into bands of tile rows that the
// raster threads share. A band's rows go eight pixels at a time through the
// vertical filter (and at half size the 2 x 2 box), then through the texture
// format's conversion in the same lanes, and are laid out in tiles. The
// arithmetic is that of the texture encoder on the filtered pixels, so the
// bytes are the same as encoding the filtered picture whole. From the same
// lanes each row's texels are worked out as decoding its bytes gives them
// (the fields kept, widened again), so that the cache takes the copy's texels
// without decoding them at all.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "sdk/gx/copy_filter.h"
#include "sdk/gx/efb_copy.h"
#include "sdk/gx/lanes.h"
#include "sdk/gx/memory.h"
#include "sdk/gx/rasterizer.h"
#include "sdk/gx/texture_sampler.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/gx/texfmt/texfmt_layout.h"

namespace sdk::gx {
namespace {

using texfmt::Source;

typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint16_t Halves8 __attribute__((vector_size(16)));

// What a copy of one rectangle at one size, format and filter needs. The game
// makes the same copies every frame, so the last one is kept.
struct CopyPlan {
  // The copy it is for.
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool half = false;
  uint32_t format = 0;
  FilterWeights fw{0, 64, 0};
  // Worked out from it.
  bool encodable = false;
  uint32_t outW = 0, outH = 0, storage = 0;
  Source channels{texfmt::kR, texfmt::kA};
  texfmt::TileLayout layout{4, 4, 32};
  uint32_t tilesX = 0, tilesY = 0;
  uint32_t rowWords = 0;   // a band row's words: whole tiles, the columns past outW zero
  uint32_t laneWords = 0;  // rowWords rounded up to whole lanes, as TexelRow reads them
};

bool SameCopy(const CopyPlan& p, int32_t left, int32_t top, int32_t width, int32_t height, bool half,
              uint32_t format, const FilterWeights& fw) {
  return p.left == left && p.top == top && p.width == width && p.height == height && p.half == half &&
         p.format == format && p.fw.above == fw.above && p.fw.at == fw.at && p.fw.below == fw.below;
}

void MakePlan(CopyPlan* p) {
  p->outW = p->half ? uint32_t(p->width) / 2 : uint32_t(p->width);
  p->outH = p->half ? uint32_t(p->height) / 2 : uint32_t(p->height);
  p->storage = texfmt::StorageFormat(p->format);
  p->encodable = texfmt::ChannelsOf(p->format, &p->channels) && texfmt::LayoutOf(p->format, &p->layout);
  if (!p->encodable) return;
  p->tilesX = (p->outW + p->layout.tileWidth - 1) / p->layout.tileWidth;
  p->tilesY = (p->outH + p->layout.tileHeight - 1) / p->layout.tileHeight;
  p->rowWords = p->tilesX * p->layout.tileWidth;
  p->laneWords = (p->rowWords + kLanes - 1) / kLanes * kLanes;
}

// One channel of eight packed colours (bytes r, g, b, a from the low one).
GX_LANE_INLINE LaneU Channel(LaneU w, texfmt::Channel c) {
  if (c == texfmt::kLuma) {
    const LaneU r = w & 255, g = (w >> 8) & 255, b = (w >> 16) & 255;
    return (77 * r + 150 * g + 29 * b + 128) >> 8;
  }
  return (w >> (8 * uint32_t(c))) & 255;
}

// ---- filtering ----------------------------------------------------------------

inline uint32_t FilterScalar(uint32_t a, uint32_t b, uint32_t c, const FilterWeights& fw) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t v = (int32_t((a >> (8 * k)) & 255) * fw.above + int32_t((b >> (8 * k)) & 255) * fw.at +
                       int32_t((c >> (8 * k)) & 255) * fw.below + 32) >> 6;
    out |= uint32_t(v > 255 ? 255 : v) << (8 * k);
  }
  return out;
}

// n pixels of three rows through the vertical filter (the weights are not negative).
GX_LANE_TARGETS void FilterRow(const uint32_t* above, const uint32_t* at, const uint32_t* below, uint32_t n,
                               const FilterWeights& fw, uint32_t* out) {
  uint32_t x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    LaneU a, b, c;
    std::memcpy(&a, above + x, sizeof a);
    std::memcpy(&b, at + x, sizeof b);
    std::memcpy(&c, below + x, sizeof c);
    LaneU word = {};
    GX_UNROLL
    for (int k = 0; k < 4; ++k) {
      const LaneI va = LaneI((a >> (8 * k)) & 255), vb = LaneI((b >> (8 * k)) & 255);
      const LaneI vc = LaneI((c >> (8 * k)) & 255);
      const LaneI v = (va * fw.above + vb * fw.at + vc * fw.below + 32) >> 6;
      word |= LaneU(v > 255 ? SplatI(255) : v) << (8 * k);
    }
    std::memcpy(out + x, &word, sizeof word);
  }
  for (; x < n; ++x) out[x] = FilterScalar(above[x], at[x], below[x], fw);
}

// Each channel of four colours added up, rounded and divided by four: the
// red and blue bytes and the green and alpha bytes are each summed in 16-bit
// fields, which four bytes cannot overflow.
GX_LANE_INLINE LaneU Mean4(LaneU a, LaneU b, LaneU c, LaneU d) {
  const uint32_t low = 0x00FF00FFu;
  const LaneU even = (a & low) + (b & low) + (c & low) + (d & low) + 0x00020002u;
  const LaneU odd = ((a >> 8) & low) + ((b >> 8) & low) + ((c >> 8) & low) + ((d >> 8) & low) + 0x00020002u;
  return ((even >> 2) & low) | (((odd >> 2) & low) << 8);
}

// n half-size pixels from 2n pixels of two filtered rows: the 2 x 2 box.
GX_LANE_TARGETS void BoxRow(const uint32_t* r0, const uint32_t* r1, uint32_t n, uint32_t* out) {
  uint32_t x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    LaneU a0, a1, b0, b1;
    std::memcpy(&a0, r0 + 2 * x, sizeof a0);
    std::memcpy(&a1, r0 + 2 * x + kLanes, sizeof a1);
    std::memcpy(&b0, r1 + 2 * x, sizeof b0);
    std::memcpy(&b1, r1 + 2 * x + kLanes, sizeof b1);
    const LaneU aEven = __builtin_shufflevector(a0, a1, 0, 2, 4, 6, 8, 10, 12, 14);
    const LaneU aOdd = __builtin_shufflevector(a0, a1, 1, 3, 5, 7, 9, 11, 13, 15);
    const LaneU bEven = __builtin_shufflevector(b0, b1, 0, 2, 4, 6, 8, 10, 12, 14);
    const LaneU bOdd = __builtin_shufflevector(b0, b1, 1, 3, 5, 7, 9, 11, 13, 15);
    const LaneU mean = Mean4(aEven, aOdd, bEven, bOdd);
    std::memcpy(out + x, &mean, sizeof mean);
  }
  for (; x < n; ++x) {
    LaneU a = {}, b = {}, c = {}, d = {};
    a[0] = r0[2 * x];
    b[0] = r0[2 * x + 1];
    c[0] = r1[2 * x];
    d[0] = r1[2 * x + 1];
    out[x] = Mean4(a, b, c, d)[0];
  }
}

// ---- texels ---------------------------------------------------------------------

// The low byte of each of eight words, as a generic shuffle of the words'
// bytes: narrowing words to bytes by conversion is done a lane at a time.
GX_LANE_INLINE Bytes8 LowBytes(LaneU w) {
  typedef uint8_t Bytes32 __attribute__((vector_size(32)));
  const Bytes32 b = Bytes32(w);
  return __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28);
}

// The texels of the storage format of eight packed colours at column x: two
// bytes a texel in memory order, one, or half of one (I4: the first texel in
// the high half). RGBA8 gives its alpha-red pairs in `texels` and its
// green-blue pairs in `second`.
template <uint32_t kStorage>
GX_LANE_INLINE void TexelLanes(LaneU w, const Source& c, uint32_t x, uint8_t* texels, uint8_t* second) {
  const LaneU r = w & 255, g = (w >> 8) & 255, b = (w >> 16) & 255, a = w >> 24;
  if constexpr (kStorage == GX_TF_I4) {
    const LaneU v = Channel(w, c.main) >> 4;
    const LaneU hi = __builtin_shufflevector(v, v, 0, 2, 4, 6, 0, 2, 4, 6);
    const LaneU lo = __builtin_shufflevector(v, v, 1, 3, 5, 7, 1, 3, 5, 7);
    const Bytes8 bytes = LowBytes(hi << 4 | lo);
    std::memcpy(texels + x / 2, &bytes, 4);
  } else if constexpr (kStorage == GX_TF_I8) {
    const Bytes8 bytes = LowBytes(Channel(w, c.main));
    std::memcpy(texels + x, &bytes, sizeof bytes);
  } else if constexpr (kStorage == GX_TF_IA4) {
    const Bytes8 bytes = LowBytes((Channel(w, c.second) & 0xF0) | Channel(w, c.main) >> 4);
    std::memcpy(texels + x, &bytes, sizeof bytes);
  } else if constexpr (kStorage == GX_TF_IA8) {
    const Halves8 pairs = __builtin_convertvector(Channel(w, c.second) | Channel(w, c.main) << 8, Halves8);
    std::memcpy(texels + 2 * x, &pairs, sizeof pairs);
  } else if constexpr (kStorage == GX_TF_RGB565 || kStorage == GX_TF_RGB5A3) {
    LaneU v;
    if constexpr (kStorage == GX_TF_RGB565) {
      v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    } else {
      const LaneU a3 = a >> 5;
      const LaneU opaque = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
      const LaneU clear = a3 << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
      v = a3 == 7 ? opaque : clear;
    }
    // Big-endian: the high byte first.
    const Halves8 be = __builtin_convertvector((v >> 8) | (v & 255) << 8, Halves8);
    std::memcpy(texels + 2 * x, &be, sizeof be);
  } else {  // GX_TF_RGBA8
    const Halves8 ar = __builtin_convertvector(a | r << 8, Halves8);
    const Halves8 gb = __builtin_convertvector(g | b << 8, Halves8);
    std::memcpy(texels + 2 * x, &ar, sizeof ar);
    std::memcpy(second + 2 * x, &gb, sizeof gb);
  }
}

template <uint32_t kStorage>
GX_LANE_INLINE void TexelRowOf(const CopyPlan& p, const uint32_t* words, uint8_t* texels, uint8_t* second) {
  // Kept local: the byte stores could alias the plan, which would be read
  // again every eight words.
  const Source c = p.channels;
  const uint32_t n = p.laneWords;
  for (uint32_t x = 0; x < n; x += kLanes) {
    LaneU w;
    std::memcpy(&w, words + x, sizeof w);
    TexelLanes<kStorage>(w, c, x, texels, second);
  }
}

// The row of texels of the storage format from laneWords packed colours
// (TexelLanes), a loop built for each format.
GX_LANE_TARGETS void TexelRow(const CopyPlan& p, const uint32_t* words, uint8_t* texels, uint8_t* second) {
  switch (p.storage) {
    case GX_TF_I4: TexelRowOf<GX_TF_I4>(p, words, texels, second); break;
    case GX_TF_I8: TexelRowOf<GX_TF_I8>(p, words, texels, second); break;
    case GX_TF_IA4: TexelRowOf<GX_TF_IA4>(p, words, texels, second); break;
    case GX_TF_IA8: TexelRowOf<GX_TF_IA8>(p, words, texels, second); break;
    case GX_TF_RGB565: TexelRowOf<GX_TF_RGB565>(p, words, texels, second); break;
    case GX_TF_RGB5A3: TexelRowOf<GX_TF_RGB5A3>(p, words, texels, second); break;
    default: TexelRowOf<GX_TF_RGBA8>(p, words, texels, second); break;
  }
}

// The texels decoding a row's bytes gives, from eight packed colours: each
// stored field widened by repeating its top bits, intensity in red, green and
// blue, alpha 255 where the format keeps none.
template <uint32_t kStorage> GX_LANE_INLINE LaneU DecodedLanes(LaneU w, const Source& c) {
  auto widen4 = [](LaneU v) __attribute__((always_inline)) { return (v & 0xF0) | v >> 4; };
  auto widen5 = [](LaneU v) __attribute__((always_inline)) { return (v & 0xF8) | v >> 5; };
  auto grey = [](LaneU i, LaneU a) __attribute__((always_inline)) { return i * 0x010101u | a << 24; };
  const LaneU r = w & 255, g = (w >> 8) & 255, b = (w >> 16) & 255, a = w >> 24;
  if constexpr (kStorage == GX_TF_I4) return grey(widen4(Channel(w, c.main)), SplatU(255));
  if constexpr (kStorage == GX_TF_I8) return grey(Channel(w, c.main), SplatU(255));
  if constexpr (kStorage == GX_TF_IA4) return grey(widen4(Channel(w, c.main)), widen4(Channel(w, c.second)));
  if constexpr (kStorage == GX_TF_IA8) return grey(Channel(w, c.main), Channel(w, c.second));
  if constexpr (kStorage == GX_TF_RGB565)
    return widen5(r) | ((g & 0xFC) | g >> 6) << 8 | widen5(b) << 16 | 0xFF000000u;
  if constexpr (kStorage == GX_TF_RGB5A3) {
    const LaneU a3 = a >> 5;
    const LaneU opaque = widen5(r) | widen5(g) << 8 | widen5(b) << 16 | 0xFF000000u;
    const LaneU clear = widen4(r) | widen4(g) << 8 | widen4(b) << 16 | (a3 << 5 | a3 << 2 | a3 >> 1) << 24;
    return a3 == 7 ? opaque : clear;
  }
  return w;  // GX_TF_RGBA8 keeps every bit
}

// n texels of a row to out from its packed colours (read in whole lanes).
template <uint32_t kStorage>
GX_LANE_INLINE void DecodedRowOf(const Source& source, const uint32_t* words, uint32_t n, uint32_t* out) {
  const Source c = source;  // kept local, as in TexelRowOf
  uint32_t x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    LaneU w;
    std::memcpy(&w, words + x, sizeof w);
    const LaneU t = DecodedLanes<kStorage>(w, c);
    std::memcpy(out + x, &t, sizeof t);
  }
  if (x < n) {
    LaneU w;
    std::memcpy(&w, words + x, sizeof w);
    const LaneU t = DecodedLanes<kStorage>(w, c);
    for (uint32_t i = 0; x + i < n; ++i) out[x + i] = t[i];
  }
}

GX_LANE_TARGETS void DecodedRow(const CopyPlan& p, const uint32_t* words, uint32_t n, uint32_t* out) {
  switch (p.storage) {
    case GX_TF_I4: DecodedRowOf<GX_TF_I4>(p.channels, words, n, out); break;
    case GX_TF_I8: DecodedRowOf<GX_TF_I8>(p.channels, words, n, out); break;
    case GX_TF_IA4: DecodedRowOf<GX_TF_IA4>(p.channels, words, n, out); break;
    case GX_TF_IA8: DecodedRowOf<GX_TF_IA8>(p.channels, words, n, out); break;
    case GX_TF_RGB565: DecodedRowOf<GX_TF_RGB565>(p.channels, words, n, out); break;
    case GX_TF_RGB5A3: DecodedRowOf<GX_TF_RGB5A3>(p.channels, words, n, out); break;
    default: DecodedRowOf<GX_TF_RGBA8>(p.channels, words, n, out); break;
  }
}

// Bytes of one texel row of one tile, and of a whole texel row of the band.
uint32_t TileRowBytes(uint32_t storage, uint32_t tileWidth) {
  if (storage == GX_TF_I4) return tileWidth / 2;
  if (storage == GX_TF_I8 || storage == GX_TF_IA4) return tileWidth;
  return tileWidth * 2;
}

// Row y of each of a band's tiles from the band's texel row (RGBA8's second
// half 32 bytes into each tile, from `second`). N is the row's bytes where it
// is known, so that each tile's piece is a move rather than a call.
template <uint32_t N>
void ScatterRow(uint8_t* tiles, uint32_t tilesX, uint32_t tileBytes, uint32_t y, uint32_t rowBytes,
                const uint8_t* first, const uint8_t* second) {
  const uint32_t n = N != 0 ? N : rowBytes;
  uint8_t* at = tiles + y * n;
  for (uint32_t tx = 0; tx < tilesX; ++tx, at += tileBytes) {
    std::memcpy(at, first + tx * n, n);
    if (second != nullptr) std::memcpy(at + 32, second + tx * n, n);
  }
}

// ---- bands ------------------------------------------------------------------------

struct CopyJob {
  const CopyPlan* plan;
  uint8_t* out;
  uint32_t* decoded;  // outW x outH texels, row-major
  const ClearJob* clear;  // not null: each part clears the rows it read right after reading them
  // The bytes hashed for the cache while the copy runs, a tile row at a time
  // in order, by a thread that finds the next rows done and no other thread
  // at it; what is left the caller hashes at the end.
  std::unique_ptr<std::atomic<bool>[]> rowDone;  // null: no hash wanted
  std::atomic<bool> hashing{false};
  uint32_t hashedRows = 0;  // the hashing thread's
  ByteHash hash{0};
};

// Hashes the tile rows done after those hashed, unless another thread is at it.
void HashDoneRows(CopyJob& job) {
  if (!job.rowDone || job.hashing.exchange(true, std::memory_order_acquire)) return;
  const CopyPlan& p = *job.plan;
  const uint32_t rowBytes = p.tilesX * p.layout.tileBytes;
  for (; job.hashedRows < p.tilesY && job.rowDone[job.hashedRows].load(std::memory_order_acquire); ++job.hashedRows)
    job.hash.Add(job.out + size_t(job.hashedRows) * rowBytes, rowBytes);
  job.hashing.store(false, std::memory_order_release);
}

// Working rows of one thread, kept from copy to copy.
struct BandScratch {
  std::vector<uint32_t> filtered[2];  // the filtered source rows of a half-size row
  std::vector<uint32_t> row;          // one output row, whole tiles wide
  std::vector<uint8_t> texels[2];
};

// Output row oy of the copy, laneWords packed colours: the frame buffer's
// own row where it is one already, else s.row.
const uint32_t* OutputRow(const CopyPlan& p, uint32_t oy, BandScratch& s) {
  const Efb& efb = TheEfb();
  const int32_t bottom = p.top + p.height - 1;
  const uint32_t srcW = p.half ? 2 * p.outW : p.outW;
  // Source row y filtered, or read as it is when the filter keeps it.
  auto source = [&](int32_t y, std::vector<uint32_t>& into) -> const uint32_t* {
    const uint32_t* at = efb.color + y * Efb::kWidth + p.left;
    if (p.fw.Plain()) return at;
    const int32_t ya = y > p.top ? y - 1 : p.top, yb = y < bottom ? y + 1 : bottom;
    FilterRow(efb.color + ya * Efb::kWidth + p.left, at, efb.color + yb * Efb::kWidth + p.left, srcW, p.fw,
              into.data());
    return into.data();
  };
  uint32_t* row = s.row.data();
  if (p.half) {
    const int32_t y = p.top + int32_t(2 * oy);
    const uint32_t* r0 = source(y, s.filtered[0]);
    const uint32_t* r1 = source(y + 1, s.filtered[1]);
    BoxRow(r0, r1, p.outW, row);
  } else {
    const uint32_t* r = source(p.top + int32_t(oy), s.filtered[0]);
    // Whole lanes of the row itself, with no columns past it to zero.
    if (p.laneWords == p.outW) return r;
    std::memcpy(row, r, p.outW * 4);
  }
  std::fill(row + p.outW, row + p.laneWords, 0u);
  return row;
}

// Tile rows [ty0, ty1) of the copy.
void CopyBands(CopyJob& job, uint32_t ty0, uint32_t ty1) {
  const CopyPlan& p = *job.plan;
  static thread_local BandScratch s;
  const uint32_t srcW = p.half ? 2 * p.outW : p.outW;
  for (auto& f : s.filtered) f.resize(std::max<size_t>(f.size(), srcW));
  s.row.resize(std::max<size_t>(s.row.size(), p.laneWords));
  const uint32_t rowBytes = TileRowBytes(p.storage, p.layout.tileWidth);
  const uint32_t bandBytes = rowBytes * p.tilesX;
  // At most two bytes a texel, for every word TexelRow converts.
  for (auto& t : s.texels) t.resize(std::max<size_t>(t.size(), 2 * p.laneWords));
  const bool twoHalves = p.storage == GX_TF_RGBA8;
  for (uint32_t ty = ty0; ty < ty1; ++ty) {
    uint8_t* tiles = job.out + size_t(ty) * p.tilesX * p.layout.tileBytes;
    for (uint32_t y = 0; y < p.layout.tileHeight; ++y) {
      const uint32_t oy = ty * p.layout.tileHeight + y;
      if (oy < p.outH) {
        const uint32_t* row = OutputRow(p, oy, s);
        TexelRow(p, row, s.texels[0].data(), s.texels[1].data());
        if (job.decoded) DecodedRow(p, row, p.outW, job.decoded + size_t(oy) * p.outW);
      } else {
        // Below the picture the tiles hold zeros, as the encoding of a zero colour is.
        std::memset(s.texels[0].data(), 0, bandBytes);
        std::memset(s.texels[1].data(), 0, bandBytes);
      }
      const uint8_t* second = twoHalves ? s.texels[1].data() : nullptr;
      if (rowBytes == 8)
        ScatterRow<8>(tiles, p.tilesX, p.layout.tileBytes, y, rowBytes, s.texels[0].data(), second);
      else if (rowBytes == 4)
        ScatterRow<4>(tiles, p.tilesX, p.layout.tileBytes, y, rowBytes, s.texels[0].data(), second);
      else
        ScatterRow<0>(tiles, p.tilesX, p.layout.tileBytes, y, rowBytes, s.texels[0].data(), second);
    }
  }
}

// Storage of decoded textures the cache let go of, the largest few: a copy
// writes its texels into one, as it writes every texel, instead of into new
// memory that would be zeroed and faulted in first. The game makes the
// same copies every frame, so their storage goes round.
constexpr size_t kSpares = 4;
std::vector<uint32_t>* Spares() {
  static std::vector<uint32_t> spares[kSpares];
  return spares;
}

// n texels of storage: the smallest spare that holds them, else the largest
// grown to them.
std::vector<uint32_t> TakeStorage(size_t n) {
  std::vector<uint32_t>* spares = Spares();
  std::vector<uint32_t>* pick = &spares[0];
  for (size_t i = 1; i < kSpares; ++i) {
    std::vector<uint32_t>& s = spares[i];
    const bool fits = s.size() >= n, pickFits = pick->size() >= n;
    if (fits ? !pickFits || s.size() < pick->size() : !pickFits && s.size() > pick->size()) pick = &s;
  }
  std::vector<uint32_t> out;
  out.swap(*pick);
  out.resize(n);
  return out;
}

CopyPlan& PlanFor(int32_t left, int32_t top, int32_t width, int32_t height, bool half, uint32_t format,
                  const FilterWeights& fw) {
  static CopyPlan last;
  if (!SameCopy(last, left, top, width, height, half, format, fw)) {
    last = CopyPlan{};
    last.left = left;
    last.top = top;
    last.width = width;
    last.height = height;
    last.half = half;
    last.format = format;
    last.fw = fw;
    MakePlan(&last);
  }
  return last;
}

}  // namespace

bool CopyTexture(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear,
                 uint32_t* written, std::unique_ptr<DecodedTexture>* decoded, uint32_t* storage) {
  *written = 0;
  if (decoded) decoded->reset();
  int32_t left = cs.texLeft, top = cs.texTop, width = cs.texWidth, height = cs.texHeight;
  ClampRect(left, top, width, height);
  const uint32_t outW = cs.texHalf ? uint32_t(width) / 2 : uint32_t(width);
  const uint32_t outH = cs.texHalf ? uint32_t(height) / 2 : uint32_t(height);
  if (outW == 0 || outH == 0) {
    if (clear) ClearRect(cs, ps, cs.texLeft, cs.texTop, cs.texWidth, cs.texHeight);
    return true;
  }
  const uint32_t bytes = GXHostTextureSize(cs.texFormat, outW, outH);
  uint8_t* out = bytes ? GuestRange(dest, bytes) : nullptr;
  if (out == nullptr) {
    ReportBadAccess("texture copy", dest, bytes);
    if (clear) ClearRect(cs, ps, cs.texLeft, cs.texTop, cs.texWidth, cs.texHeight);
    return false;
  }
  const CopyPlan& plan = PlanFor(left, top, width, height, cs.texHalf != 0, cs.texFormat, WeightsOf(cs));
  // A format the encoder does not write (compressed, palette, depth) leaves the memory as it was.
  if (plan.encodable) {
    std::unique_ptr<DecodedTexture> tex;
    if (decoded) {
      tex = std::make_unique<DecodedTexture>();
      tex->storage = TakeStorage(size_t(outW) * outH);
    }
    // Where the filter reads no neighbouring row, the rows a part reads are its
    // own, and it clears them itself; the last part also the odd row a half-size
    // copy leaves unread.
    const bool ownRows = clear && plan.fw.above == 0 && plan.fw.below == 0;
    const ClearJob clearJob = ClearJobOf(cs, ps, cs.texLeft, cs.texTop, cs.texWidth, cs.texHeight);
    CopyJob job{&plan, out, tex ? tex->storage.data() : nullptr, ownRows ? &clearJob : nullptr,
                {}, {}, 0, ByteHash(0)};
    // What the cache would measure and hash for a one-level texture here.
    const uint32_t want = GXHostMipChainSize(plan.storage, outW, outH, 1);
    if (tex && want == bytes && bytes == plan.tilesY * plan.tilesX * plan.layout.tileBytes) {
      job.rowDone = std::make_unique<std::atomic<bool>[]>(plan.tilesY);
      job.hash = ByteHash(bytes);
    }
    auto bands = [](void* ctx, uint32_t part, uint32_t parts) {
      CopyJob& j = *static_cast<CopyJob*>(ctx);
      const int32_t n = int32_t(j.plan->tilesY);
      const uint32_t ty0 = uint32_t(PartStart(n, part, parts)), ty1 = uint32_t(PartStart(n, part + 1, parts));
      CopyBands(j, ty0, ty1);
      if (j.rowDone) {
        for (uint32_t ty = ty0; ty < ty1; ++ty) j.rowDone[ty].store(true, std::memory_order_release);
        HashDoneRows(j);
      }
      if (j.clear) {
        const ClearJob& c = *j.clear;
        const int32_t band = (j.plan->half ? 2 : 1) * int32_t(j.plan->layout.tileHeight);
        const int32_t y0 = std::min(c.y0 + band * int32_t(ty0), c.y1);
        const int32_t y1 = part + 1 == parts ? c.y1 : std::min(c.y0 + band * int32_t(ty1), c.y1);
        ClearRows(c, y0, y1);
      }
    };
    RasterizeParallel(bands, &job, plan.tilesY,
                      uint64_t(plan.half ? 4 : 1) * outW * outH + (ownRows ? uint64_t(width) * uint64_t(height) : 0));
    if (ownRows) clear = false;
    if (tex && want == bytes) {
      tex->numLevels = 1;
      tex->level[0] = {outW, outH, tex->storage.data()};
      tex->widthMask = (outW & (outW - 1)) ? 0 : outW - 1;
      tex->heightMask = (outH & (outH - 1)) ? 0 : outH - 1;
      tex->grey = GreyFormat(plan.storage);
      HashDoneRows(job);
      tex->sourceHash = job.rowDone ? job.hash.Finish() : HashBytes(out, bytes);
      tex->image = dest;
      tex->bytes = bytes;
      *decoded = std::move(tex);
      *storage = plan.storage;
    }
  }
  *written = bytes;
  if (clear) ClearRect(cs, ps, cs.texLeft, cs.texTop, cs.texWidth, cs.texHeight);
  return true;
}

// The cache's side of a texture copy. The entry is left for a content check
// at its first use, so that memory the game rewrote after the copy is decoded
// from what it now holds, as if the copy had only invalidated the range;
// unless nothing could have rewritten it (DecodedTexture::quietMark).
void TextureCache::Adopt(uint32_t format, std::unique_ptr<DecodedTexture> decoded) {
  DecodedTexture& d = *decoded;
  const Key key{d.image, format, d.level[0].width, d.level[0].height, 1, 0};
  d.generation = generation_ - 1;
  d.writesAt = writes_;
  auto it = map_.find(key);
  if (it != map_.end()) {
    retired_.push_back(std::move(it->second));
    it->second = std::move(decoded);
  } else {
    map_.emplace(key, std::move(decoded));
  }
}

void TextureCache::ReleaseRetired() {
  std::vector<uint32_t>* spares = Spares();
  for (auto& tex : retired_) {
    // In place of the smallest spare, when larger.
    std::vector<uint32_t>* smallest = &spares[0];
    for (size_t i = 1; i < kSpares; ++i)
      if (spares[i].size() < smallest->size()) smallest = &spares[i];
    if (tex->storage.size() > smallest->size()) smallest->swap(tex->storage);
  }
  retired_.clear();
}

}  // namespace sdk::gx
