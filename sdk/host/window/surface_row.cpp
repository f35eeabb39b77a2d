/*
 * Packs a row of RGBA bytes into 32-bit surface pixels, replacing the source alpha with fixed
 * bits. The common channel layout takes a vector path; others go pixel by pixel with the given
 * shifts.
 */
#include "sdk/host/window/surface_row.h"

#include <cstring>

#include "sdk/gx/lanes.h"

namespace {

// The commonest surface (red in bits 16-23, green 8-15, blue 0-7), eight
// pixels at a time with the channels moved by fixed shifts.
GX_LANE_TARGETS void ConvertRowXrgb(const uint8_t* in, uint32_t* out, int n, uint32_t alpha) {
  using sdk::gx::LaneU;
  int x = 0;
  for (; x + sdk::gx::kLanes <= n; x += sdk::gx::kLanes) {
    LaneU p;
    std::memcpy(&p, in + 4 * x, sizeof p);
    // On a little-endian machine the bytes 11 22 33 (hex) load as 0x332211 in the low 24 bits and
    // leave as 0x112233: red and blue swap, green stays.
    const LaneU q = (p & 0xFFu) << 16 | (p & 0xFF00u) | ((p >> 16) & 0xFFu) | sdk::gx::SplatU(alpha);
    std::memcpy(out + x, &q, sizeof q);
  }
  for (; x < n; ++x) {
    const uint8_t* c = in + 4 * x;
    out[x] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]) | alpha;
  }
}

}  // namespace

void HostConvertRgbaRow(const uint8_t* rgba, uint32_t* out, int count, const HostPixelLayout& f) {
  if (f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0) {
    ConvertRowXrgb(rgba, out, count, f.alphaMask);
    return;
  }
  for (int x = 0; x < count; ++x) {
    const uint8_t* c = rgba + 4 * x;
    out[x] = uint32_t(c[0]) << f.redShift | uint32_t(c[1]) << f.greenShift | uint32_t(c[2]) << f.blueShift |
             f.alphaMask;
  }
}
