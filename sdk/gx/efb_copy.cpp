#include "sdk/gx/efb_copy.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/gx/memory.h"
#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/texfmt/texfmt.h"

namespace sdk::gx {
namespace {

inline void Unpack(uint32_t w, int32_t c[4]) {
  c[0] = int32_t(w & 255); c[1] = int32_t((w >> 8) & 255); c[2] = int32_t((w >> 16) & 255);
  c[3] = int32_t(w >> 24);
}

// The vertical filter: three source rows weighted by the seven coefficients
// (two for the row above, three for the row itself, two for the row below).
void FilteredPixel(const CopyState& cs, int32_t x, int32_t y, int32_t top, int32_t bottom,
                   int32_t out[4]) {
  const Efb& efb = TheEfb();
  int32_t w0 = 0, w1 = 64, w2 = 0;
  if (cs.vf) {
    w0 = cs.vfilter[0] + cs.vfilter[1];
    w1 = cs.vfilter[2] + cs.vfilter[3] + cs.vfilter[4];
    w2 = cs.vfilter[5] + cs.vfilter[6];
  }
  const int32_t ya = y > top ? y - 1 : top, yb = y < bottom ? y + 1 : bottom;
  int32_t a[4], b[4], c[4];
  Unpack(efb.color[ya * Efb::kWidth + x], a);
  Unpack(efb.color[y * Efb::kWidth + x], b);
  Unpack(efb.color[yb * Efb::kWidth + x], c);
  for (int k = 0; k < 4; ++k) {
    int32_t v = (a[k] * w0 + b[k] * w1 + c[k] * w2 + 32) >> 6;
    out[k] = v > 255 ? 255 : (v < 0 ? 0 : v);
  }
}

void ClampRect(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
  if (left < 0) { width += left; left = 0; }
  if (top < 0) { height += top; top = 0; }
  if (left + width > Efb::kWidth) width = Efb::kWidth - left;
  if (top + height > Efb::kHeight) height = Efb::kHeight - top;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
}

}  // namespace

void RgbToYuv(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v) {
  *y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
  *u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
  *v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

uint16_t NumXfbLines(uint16_t efbHeight, float yScale) {
  if (yScale <= 0.0f) return efbHeight;
  const uint32_t lines = uint32_t(float(efbHeight - 1) * yScale) + 1;
  return uint16_t(lines > 1024 ? 1024 : lines);
}

void ClearRect(const CopyState& cs, const PixelState& ps, int32_t left, int32_t top,
               int32_t width, int32_t height) {
  ClampRect(left, top, width, height);
  Efb& efb = TheEfb();
  uint32_t clear;
  std::memcpy(&clear, cs.clear, 4);
  clear = QuantizeColor(ps.pixelFmt, clear);
  // The clear obeys the update masks, as drawing does.
  uint32_t keepMask = 0;
  if (!ps.colorUpdate) keepMask |= 0x00FFFFFFu;
  if (!ps.alphaUpdate) keepMask |= 0xFF000000u;
  const bool z = ps.zUpdate != 0;
  for (int32_t y = top; y < top + height; ++y) {
    uint32_t* c = efb.color + y * Efb::kWidth + left;
    uint32_t* d = efb.depth + y * Efb::kWidth + left;
    for (int32_t x = 0; x < width; ++x) {
      c[x] = (c[x] & keepMask) | (clear & ~keepMask);
      if (z) d[x] = cs.clearZ & 0xFFFFFF;
    }
  }
}

bool CopyDisplay(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear) {
  int32_t left = cs.dispLeft, top = cs.dispTop, width = cs.dispWidth, height = cs.dispHeight;
  ClampRect(left, top, width, height);
  const uint32_t stride = uint32_t(cs.dispDstWidth) * 2;
  const uint32_t lines = NumXfbLines(uint16_t(height), cs.yScale);
  const uint32_t bytes = stride * lines;
  uint8_t* out = GuestRange(dest, bytes);
  if (out == nullptr) {
    ReportBadAccess("display copy", dest, bytes);
    return false;
  }
  uint8_t gammaTable[256];
  const float g = cs.gamma == GX_GM_1_7 ? 1.7f : (cs.gamma == GX_GM_2_2 ? 2.2f : 1.0f);
  for (int i = 0; i < 256; ++i)
    gammaTable[i] = g == 1.0f ? uint8_t(i)
                              : uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / g)));
  const int32_t pairs = std::min<int32_t>(width, cs.dispDstWidth) / 2;
  for (uint32_t j = 0; j < lines; ++j) {
    int32_t sy = cs.yScale > 0.0f ? int32_t(float(j) / cs.yScale) : int32_t(j);
    if (sy >= height) sy = height - 1;
    const int32_t y = top + sy;
    uint8_t* row = out + j * stride;
    for (int32_t p = 0; p < pairs; ++p) {
      int32_t c0[4], c1[4];
      FilteredPixel(cs, left + 2 * p, y, top, top + height - 1, c0);
      FilteredPixel(cs, left + 2 * p + 1, y, top, top + height - 1, c1);
      for (int k = 0; k < 3; ++k) {
        c0[k] = gammaTable[c0[k]];
        c1[k] = gammaTable[c1[k]];
      }
      int32_t y0, y1, u, v, du, dv;
      RgbToYuv(c0[0], c0[1], c0[2], &y0, &du, &dv);
      RgbToYuv(c1[0], c1[1], c1[2], &y1, &du, &dv);
      RgbToYuv((c0[0] + c1[0] + 1) >> 1, (c0[1] + c1[1] + 1) >> 1, (c0[2] + c1[2] + 1) >> 1, &du,
               &u, &v);
      row[4 * p + 0] = uint8_t(y0);
      row[4 * p + 1] = uint8_t(u);
      row[4 * p + 2] = uint8_t(y1);
      row[4 * p + 3] = uint8_t(v);
    }
  }
  if (clear) ClearRect(cs, ps, cs.dispLeft, cs.dispTop, cs.dispWidth, cs.dispHeight);
  return true;
}

bool CopyTexture(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear,
                 uint32_t* written) {
  *written = 0;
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
  std::vector<uint8_t> rgba(size_t(outW) * outH * 4);
  const int32_t bottom = top + height - 1;
  for (uint32_t y = 0; y < outH; ++y) {
    for (uint32_t x = 0; x < outW; ++x) {
      int32_t acc[4] = {0, 0, 0, 0};
      if (cs.texHalf) {
        // Half size: the box filter over each 2 x 2 block.
        for (int32_t k = 0; k < 4; ++k) {
          int32_t c[4];
          FilteredPixel(cs, left + int32_t(2 * x) + (k & 1), top + int32_t(2 * y) + (k >> 1), top,
                        bottom, c);
          for (int i = 0; i < 4; ++i) acc[i] += c[i];
        }
        for (int i = 0; i < 4; ++i) acc[i] = (acc[i] + 2) >> 2;
      } else {
        FilteredPixel(cs, left + int32_t(x), top + int32_t(y), top, bottom, acc);
      }
      uint8_t* o = &rgba[(size_t(y) * outW + x) * 4];
      for (int i = 0; i < 4; ++i) o[i] = uint8_t(acc[i]);
    }
  }
  GXHostEncodeTexture(cs.texFormat, rgba.data(), outW, outH, out);
  *written = bytes;
  if (clear) ClearRect(cs, ps, cs.texLeft, cs.texTop, cs.texWidth, cs.texHeight);
  return true;
}

}  // namespace sdk::gx
