/*
 * Turns texture memory into decoded 32-bit texels, caches the result, and samples it with
 * wrapping, bilinear filtering and mip selection. TextureCache::Resolve finds or decodes an entry,
 * and the pointer it returns is what SampleTexture, FetchTexel and, through RowBlend, BlendColumns
 * read from. Entries are checked against the cache's generation first and the source hash last, so
 * an unchanged texture is not decoded again. Replaced or invalidated entries move to a retired
 * list instead of being destroyed on the spot, which keeps pointers handed out earlier usable
 * while they sit there. Filtered values travel in 8.8 fixed point until SampleTexture rounds them
 * to bytes.
 */
#include "sdk/gx/texture_sampler.h"

#include <cmath>
#include <cstring>

#include "sdk/gx/memory.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/os/clock.h"

namespace sdk::gx {
namespace {

// Counts the levels worth decoding: 1 without a mip filter, otherwise maxLod rounded up plus the
// base level, capped by the size and by 11. A 64x16 texture has 7 possible levels (64 down to 1);
// with maxLod 2.5 it gets 4, so the blend between levels 2 and 3 has both of its sources.
uint32_t LevelsOf(const TexObjState& obj) {
  if (obj.minFilter < GX_NEAR_MIP_NEAR) return 1;
  uint32_t maxPossible = 1;
  for (uint32_t s = obj.width > obj.height ? obj.width : obj.height; s > 1; s >>= 1) ++maxPossible;
  const float ml = obj.maxLod < 0 ? 0 : obj.maxLod;
  uint32_t levels = uint32_t(std::ceil(ml)) + 1;
  if (levels > maxPossible) levels = maxPossible;
  if (levels > 11) levels = 11;
  return levels;
}

// Does no bounds check, so both coordinates must already have been through the wrap step.
inline uint32_t Texel(const DecodedLevel& l, int32_t x, int32_t y) {
  return l.texels[uint32_t(y) * l.width + uint32_t(x)];
}

// Takes s and t in level 0 texels and writes four channels in 8.8 fixed point, so 255 comes out as
// 65280 on both the nearest and the linear path. levelIndex must be below the texture's numLevels.
void SampleLevel(const DecodedTexture& tex, const TexObjState& obj, uint32_t levelIndex, float s,
                 float t, bool linear, uint32_t out[4]) {
  const DecodedLevel& l = tex.level[levelIndex];
  const float scale = 1.0f / float(1u << levelIndex);
  // A zero mask means the size is not a power of two, or is 1. The texture stores masks for level
  // 0 only, so smaller levels work theirs out here.
  const uint32_t wm = levelIndex == 0 ? tex.widthMask : ((l.width & (l.width - 1)) ? 0 : l.width - 1);
  const uint32_t hm = levelIndex == 0 ? tex.heightMask : ((l.height & (l.height - 1)) ? 0 : l.height - 1);
  s = BoundCoord(s * scale);
  t = BoundCoord(t * scale);
  if (!linear) {
    const int32_t x = WrapCoord(int32_t(FloorExact(s)), l.width, wm, obj.wrapS);
    const int32_t y = WrapCoord(int32_t(FloorExact(t)), l.height, hm, obj.wrapT);
    const uint32_t v = Texel(l, x, y);
    for (int c = 0; c < 4; ++c) out[c] = ((v >> (8 * c)) & 255) << 8;
    return;
  }
  // Texel centres lie at half coordinates, hence the shift. For s = 2.0, u is 1.5, so x0 is 1 and
  // wu is 128: texels 1 and 2 count equally.
  const float u = s - 0.5f, v = t - 0.5f;
  const float fu = FloorExact(u), fv = FloorExact(v);
  const int32_t x0 = int32_t(fu), y0 = int32_t(fv);
  const uint32_t wu = uint32_t((u - fu) * 256.0f), wv = uint32_t((v - fv) * 256.0f);
  // Each neighbour is wrapped on its own, since x0 + 1 may cross the edge and land on the far side
  // of a repeating texture.
  const int32_t xa = WrapCoord(x0, l.width, wm, obj.wrapS), xb = WrapCoord(x0 + 1, l.width, wm, obj.wrapS);
  const int32_t ya = WrapCoord(y0, l.height, hm, obj.wrapT), yb = WrapCoord(y0 + 1, l.height, hm, obj.wrapT);
  const uint32_t t00 = Texel(l, xa, ya), t10 = Texel(l, xb, ya);
  const uint32_t t01 = Texel(l, xa, yb), t11 = Texel(l, xb, yb);
  for (int c = 0; c < 4; ++c) {
    const uint32_t sh = 8 * c;
    const uint32_t top = ((t00 >> sh) & 255) * (256 - wu) + ((t10 >> sh) & 255) * wu;
    const uint32_t bot = ((t01 >> sh) & 255) * (256 - wu) + ((t11 >> sh) & 255) * wu;
    out[c] = (top * (256 - wv) + bot * wv) >> 8;  // 8.8 fixed point
  }
}

}  // namespace

uint64_t HashBytes(const uint8_t* p, uint32_t n) {
  ByteHash h(n);
  h.Add(p, n);
  return h.Finish();
}

const DecodedTexture* TextureCache::Resolve(const TexObjState& obj, const TlutSlot* tluts) {
  const bool ci = GXHostIsPaletteFormat(obj.format);
  // The modulo keeps the index within 20 slots, so the caller's array must hold that many for
  // palette formats.
  const TlutSlot* tlut = ci ? &tluts[obj.tlut % 20] : nullptr;
  const uint32_t levels = LevelsOf(obj);
  const uint32_t width = obj.width ? obj.width : 1, height = obj.height ? obj.height : 1;
  // The palette's hash is part of the key because the source hash below covers image bytes only; a
  // changed palette therefore leads to a different entry.
  Key key{obj.image, obj.format, width, height, levels, tlut ? tlut->hash ^ tlut->format : 0};
  auto it = map_.find(key);
  DecodedTexture* tex = it != map_.end() ? it->second.get() : nullptr;
  if (tex != nullptr && tex->generation == generation_) return tex;
  // Avoids hashing when the entry has a nonzero quiet mark, writes_ has not moved since it was
  // recorded, and the OS still reports the same mark. All of these must hold, and the OS is asked
  // last.
  if (tex != nullptr && tex->quietMark != 0 && tex->writesAt == writes_ && tex->quietMark == OSHostQuietMark()) {
    tex->generation = generation_;
    return tex;
  }

  // Measure the source (all levels), then hash it to see whether it changed.
  const uint32_t want = GXHostMipChainSize(obj.format, width, height, levels);
  const uint32_t avail = GuestAvailable(obj.image, want);
  const uint8_t* src = reinterpret_cast<const uint8_t*>(uintptr_t(obj.image));
  const uint64_t hash = avail ? HashBytes(src, avail) : 0;
  if (tex != nullptr && tex->sourceHash == hash) {
    tex->generation = generation_;
    return tex;
  }
  if (tex != nullptr) {
    // Ownership has to move out before the erase, or the erase would destroy a texture that
    // callers may still point to.
    retired_.push_back(std::move(it->second));
    map_.erase(it);
  }
  if (avail < want) ReportBadAccess("texture", obj.image, want);

  auto fresh = std::make_unique<DecodedTexture>();
  DecodedTexture& d = *fresh;
  uint32_t total = 0;
  for (uint32_t k = 0; k < levels; ++k) {
    const uint32_t lw = width >> k ? width >> k : 1, lh = height >> k ? height >> k : 1;
    total += lw * lh;
  }
  // Sized once for all levels, because each level keeps a raw pointer into this storage and a
  // later resize would leave those dangling. An 8x4 texture with 3 levels needs 32 + 8 + 2 = 42
  // texels.
  d.storage.assign(total, 0);
  d.numLevels = levels;
  d.sourceHash = hash;
  d.generation = generation_;
  d.image = obj.image;
  // Records the full wanted size even when less was readable, so InvalidateRange matches writes
  // anywhere in the chain.
  d.bytes = want;
  d.grey = GreyFormat(obj.format);
  uint32_t offset = 0;
  for (uint32_t k = 0; k < levels; ++k) {
    const uint32_t lw = width >> k ? width >> k : 1, lh = height >> k ? height >> k : 1;
    uint32_t* out = d.storage.data() + offset;
    const uint32_t levelOffset = GXHostMipLevelOffset(obj.format, width, height, k);
    // Levels that start beyond the readable bytes get zero here and a null source below, so no
    // pointer past the available data is formed for them.
    const uint32_t levelAvail = avail > levelOffset ? avail - levelOffset : 0;
    const bool ok = GXHostDecodeTextureBounded(
        obj.format, levelAvail ? src + levelOffset : nullptr, levelAvail, lw, lh,
        tlut && !tlut->data.empty() ? tlut->data.data() : nullptr, tlut ? tlut->format : 0,
        tlut ? tlut->entries : 0, reinterpret_cast<uint8_t*>(out));
    if (!ok) {
      for (uint32_t i = 0; i < lw * lh; ++i) out[i] = 0xFFFF00FFu;  // magenta, opaque
      // The fill colour is not grey, so one failed level clears the flag for the whole texture.
      d.grey = false;
    }
    d.level[k] = {lw, lh, out};
    offset += lw * lh;
    ++decodes_;
  }
  d.widthMask = (width & (width - 1)) ? 0 : width - 1;
  d.heightMask = (height & (height - 1)) ? 0 : height - 1;
  // Moving the unique_ptr into the map leaves the texture itself in place, so this pointer stays
  // good.
  DecodedTexture* result = fresh.get();
  map_[key] = std::move(fresh);
  return result;
}

void TextureCache::InvalidateRange(uint32_t addr, uint32_t size) {
  for (auto it = map_.begin(); it != map_.end();) {
    const DecodedTexture& t = *it->second;
    // Both ranges are half-open: a write starting exactly at a texture's end leaves it cached.
    if (t.image < addr + size && addr < t.image + t.bytes) {
      retired_.push_back(std::move(it->second));
      it = map_.erase(it);
    } else {
      ++it;
    }
  }
}

// Blends rows ya and yb of level 0 vertically for columns from..to inclusive, leaving unshifted
// sums in rows.even (channels 0 and 2) and rows.odd (channels 1 and 3). The rows must already be
// wrapped, wv must lie in 0..256, and from must not be below rows.base, which maps to index 0 of
// the storage.
GX_LANE_TARGETS void BlendColumns(RowBlend& rows, int32_t ya, int32_t yb, int32_t wv, int32_t from,
                                  int32_t to) {
  const DecodedTexture& tex = *rows.tex;
  const DecodedLevel& l = tex.level[0];
  const uint32_t* rowA = l.texels + uint32_t(ya) * l.width;
  const uint32_t* rowB = l.texels + uint32_t(yb) * l.width;
  if (rows.even.empty()) {
    rows.even.assign(RowBlend::kStorage, 0);
    rows.odd.assign(RowBlend::kStorage, 0);
  }
  const LaneI step = {0, 1, 2, 3, 4, 5, 6, 7};
  // The weights in every 16-bit half: each half's product stays at or below
  // 255 * 256, and so does the sum of the two, so 16-bit multiplies give the
  // words 32-bit ones would.
  const Lane16 iv = Lane16(SplatU(uint32_t(256 - wv) * 0x10001u)), w = Lane16(SplatU(uint32_t(wv) * 0x10001u));
  // Kept local: the stores below could otherwise alias them.
  const int32_t width = int32_t(l.width), mask = int32_t(tex.widthMask), base = rows.base;
  const uint32_t mode = rows.obj->wrapS;
  const bool clamped = mode != GX_REPEAT && mode != GX_MIRROR;
  uint32_t* const even = rows.even.data();
  uint32_t* const odd = rows.odd.data();
  const bool withOdd = rows.oddHeld;
  // Eight columns at a time; those past `to` are blended too, as they would
  // be on their own (the storage has room for them).
  for (int32_t k = from; k <= to; k += kLanes) {
    // The texel of the chunk's first column, where its eight lie side by side
    // in the row (inside a clamped row, or within one period of a repeat).
    int32_t first = -1;
    if (clamped) first = k >= 0 && k <= width - kLanes ? k : -1;
    else if (mode == GX_REPEAT && mask != 0) first = (k & mask) <= width - kLanes ? k & mask : -1;
    LaneI x = {};
    if (first < 0) {
      x = WrapLanes(k + step, l.width, tex.widthMask, mode);
      // Wrapped columns may still be consecutive, as in a rising stretch of a mirrored row; then a
      // plain load replaces the per-texel fetch.
      if (LaneBits(x == x[0] + step) == 0xFF) first = x[0];
    }
    LaneU a, b;
    if (first >= 0) {
      std::memcpy(&a, rowA + first, sizeof a);
      std::memcpy(&b, rowB + first, sizeof b);
    } else {
      a = LaneU(FetchTexels<false>(rowA, x));
      b = LaneU(FetchTexels<false>(rowB, x));
    }
    // Two channels side by side in each word: a half stays at or below 255 * 256.
    const Lane16 e = Lane16(a & 0x00FF00FFu) * iv + Lane16(b & 0x00FF00FFu) * w;
    std::memcpy(even + (k - base), &e, sizeof e);
    // Without oddHeld the odd row keeps whatever it held before, so it must not be read as
    // belonging to these rows.
    if (!withOdd) continue;
    const Lane16 o = Lane16((a >> 8) & 0x00FF00FFu) * iv + Lane16((b >> 8) & 0x00FF00FFu) * w;
    std::memcpy(odd + (k - base), &o, sizeof o);
  }
}

// Picks the filter and level or levels, then rounds to bytes. Magnification and single-level
// textures use level 0 and ignore lod, though a mip filter still decides between nearest and
// linear there.
void SampleTexture(const DecodedTexture& tex, const TexObjState& obj, float s, float t, float lod,
                   bool minify, uint8_t out[4]) {
  uint32_t acc[4];
  const uint32_t filter = minify ? obj.minFilter : obj.magFilter;
  const uint32_t top = tex.numLevels - 1;
  if (!minify || filter <= GX_LINEAR || top == 0) {
    const bool linear = filter == GX_LINEAR || filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN;
    SampleLevel(tex, obj, 0, s, t, linear, acc);
  } else if (filter == GX_NEAR_MIP_NEAR || filter == GX_LIN_MIP_NEAR) {
    // Adding a half before truncating selects the nearest level: 1.4 gives 1 and 1.6 gives 2.
    uint32_t level = TruncLevel(lod + 0.5f);
    if (level > top) level = top;
    SampleLevel(tex, obj, level, s, t, filter == GX_LIN_MIP_NEAR, acc);
  } else {
    const bool linear = filter == GX_LIN_MIP_LIN;
    uint32_t l0 = TruncLevel(lod);
    if (l0 >= top) {
      SampleLevel(tex, obj, top, s, t, linear, acc);
    } else {
      uint32_t a[4], b[4];
      SampleLevel(tex, obj, l0, s, t, linear, a);
      SampleLevel(tex, obj, l0 + 1, s, t, linear, b);
      // The fraction of lod weights the smaller level: lod 1.25 gives w = 64, so level 1 counts
      // 192/256 and level 2 counts 64/256. The l0 >= top case above guarantees that l0 + 1 exists.
      const uint32_t w = uint32_t((lod - float(l0)) * 256.0f);
      for (int c = 0; c < 4; ++c) acc[c] = (a[c] * (256 - w) + b[c] * w) >> 8;
    }
  }
  for (int c = 0; c < 4; ++c) {
    // Adding 128 rounds the 8.8 value to nearest instead of cutting it off.
    const uint32_t v = (acc[c] + 128) >> 8;
    out[c] = uint8_t(v > 255 ? 255 : v);
  }
}

// Reads one level 0 texel at whole-number coordinates, applying the wrap modes but no filtering or
// mip selection.
void FetchTexel(const DecodedTexture& tex, const TexObjState& obj, int32_t s, int32_t t,
                uint8_t out[4]) {
  const DecodedLevel& l = tex.level[0];
  const uint32_t v = Texel(l, WrapCoord(s, l.width, tex.widthMask, obj.wrapS),
                           WrapCoord(t, l.height, tex.heightMask, obj.wrapT));
  std::memcpy(out, &v, 4);
}

}  // namespace sdk::gx
