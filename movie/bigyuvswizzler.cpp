#include "movie/bigyuvswizzler.h"

#include <cstring>

#include "foundation/system/printstr.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "movie/vidpbase.h"
#include "sdk/os/os.h"

namespace {

uint8_t Trunc(float f) { return uint8_t(int(f)); }

// 0..255 from a sum in -512..767.
struct Clamp {
  uint8_t t[1280];
  Clamp() {
    for (int i = 0; i < 1280; ++i) {
      const int v = i - 512;
      t[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  uint8_t operator()(int v) const { return t[v + 512]; }
};
const Clamp gClamp;

}  // namespace

void tBigYUVSwizzler_Build(tBigYUVSwizzler* s) {
  for (int i = 0; i < 256; ++i) {
    const float c = float(i - 128);
    s->identity[i][0] = 255;
    s->identity[i][1] = uint8_t(i);
    s->v[i][0] = Trunc(0.701f * c + 128.0f);
    s->v[i][1] = Trunc(-0.35705f * c + 85.333336f);
    s->u[i][0] = Trunc(-0.17205f * c + 42.666668f);
    s->u[i][1] = Trunc(0.886f * c + 128.0f);
  }
  for (int i = 0; i < 256; ++i) {
    s->rFromV[i] = int16_t(2 * (s->v[i][0] - 128));
    s->gFromU[i] = int16_t(2 * s->u[i][0]);
    s->gFromV[i] = int16_t(2 * s->v[i][1] - 256);
    s->bFromU[i] = int16_t(2 * (s->u[i][1] - 128));
  }
}

void tBigYUVSwizzler_Colour(const tBigYUVSwizzler* s, int y, int u, int v, uint8_t rgb[3]) {
  rgb[0] = gClamp(y + s->rFromV[v]);
  rgb[1] = gClamp(y + s->gFromU[u] + s->gFromV[v]);
  rgb[2] = gClamp(y + s->bFromU[u]);
}

namespace {

inline int16_t Clamp255(int v) { return int16_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The three colour terms of one chroma row, each repeated for the two pixels
// it covers, so the per-pixel loops below run straight and vectorise.
void ChromaTerms(const tBigYUVSwizzler* s, const uint8_t* u, const uint8_t* v, int width, int16_t* r, int16_t* g,
                 int16_t* b) {
  for (int cx = 0; cx < width / 2; ++cx) {
    const int U = u[cx], V = v[cx];
    const int16_t tr = s->rFromV[V], tg = int16_t(s->gFromU[U] + s->gFromV[V]), tb = s->bFromU[U];
    r[2 * cx] = r[2 * cx + 1] = tr;
    g[2 * cx] = g[2 * cx + 1] = tg;
    b[2 * cx] = b[2 * cx + 1] = tb;
  }
}

// One picture row as 16-bit texel halves: (alpha, red) and (green, blue) in
// memory order. Written as two straight loops (clamp to bytes, then pair them)
// that the compiler turns into packed saturation and interleaving.
void RowTexels(const uint8_t* y, const int16_t* tr, const int16_t* tg, const int16_t* tb, int width, uint16_t* ar,
               uint16_t* gb) {
  uint8_t R[1024], G[1024], B[1024];
  for (int x = 0; x < width; ++x) {
    const int16_t Y = y[x];
    const int16_t r = int16_t(Y + tr[x]), g = int16_t(Y + tg[x]), b = int16_t(Y + tb[x]);
    R[x] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
    G[x] = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
    B[x] = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
  }
  for (int x = 0; x < width; ++x) {
    ar[x] = uint16_t(0x00FF | (uint16_t(R[x]) << 8));
    gb[x] = uint16_t(G[x] | (uint16_t(B[x]) << 8));
  }
}

constexpr int kMaxWidth = 1024;

}  // namespace

void tBigYUVSwizzler_Convert(const tBigYUVSwizzler* s, const uint8_t* y, int yStride, const uint8_t* u,
                             const uint8_t* v, int cStride, int width, int height, uint8_t* texture) {
  if (width <= 0 || width > kMaxWidth) return;
  int16_t tr[kMaxWidth], tg[kMaxWidth], tb[kMaxWidth];
  uint16_t ar[4][kMaxWidth], gb[4][kMaxWidth];
  const int tilesAcross = width / 4;
  for (int row0 = 0; row0 + 4 <= height; row0 += 4) {
    for (int r = 0; r < 4; ++r) {
      const int row = row0 + r;
      if ((r & 1) == 0) ChromaTerms(s, u + (row >> 1) * cStride, v + (row >> 1) * cStride, width, tr, tg, tb);
      RowTexels(y + row * yStride, tr, tg, tb, width, ar[r], gb[r]);
    }
    // A tile is the (alpha, red) halves of its four rows of four texels, then
    // the (green, blue) halves: written whole, in order.
    uint8_t* tile = texture + size_t(row0 >> 2) * size_t(tilesAcross) * 64;
    for (int t = 0; t < tilesAcross; ++t, tile += 64) {
      uint64_t w[8];
      for (int r = 0; r < 4; ++r) {
        std::memcpy(&w[r], ar[r] + 4 * t, 8);
        std::memcpy(&w[4 + r], gb[r] + 4 * t, 8);
      }
      std::memcpy(tile, w, 64);
    }
  }
}

namespace {

constexpr int kMaxPicture = 1024;

bool Fits(const GXTexObj* y, const GXTexObj* v, const GXTexObj* u, int width, int height) {
  if (y == nullptr || v == nullptr || u == nullptr) return false;
  return GXGetTexObjWidth(y) == width && GXGetTexObjHeight(y) == height && GXGetTexObjWidth(v) == width / 2 &&
         GXGetTexObjHeight(v) == height / 2 && GXGetTexObjWidth(u) == width / 2 && GXGetTexObjHeight(u) == height / 2;
}

}  // namespace

tBigYUVSwizzler* NEW_tBigYUVSwizzlerTexture(const GXTexObj* y, const GXTexObj* v, const GXTexObj* u) {
  const int w = y != nullptr ? GXGetTexObjWidth(y) : 0, h = y != nullptr ? GXGetTexObjHeight(y) : 0;
  if (w <= 0 || h <= 0 || w % 4 != 0 || h % 4 != 0 || w > kMaxPicture || h > kMaxPicture || !Fits(y, v, u, w, h)) {
    PRINT_string("tBigYUVSwizzler: cannot show a %dx%d picture\n", w, h);
    return nullptr;
  }
  auto* s = static_cast<tBigYUVSwizzler*>(VIDP::Alloc("VD::tBigSwizzler", int(sizeof(tBigYUVSwizzler)), 32));
  if (s == nullptr) return nullptr;
  tBigYUVSwizzler_Build(s);
  s->width = uint16_t(w);
  s->height = uint16_t(h);
  s->picture = static_cast<uint8_t*>(VIDP::Alloc("VD::Picture", w * h * 4, 32));
  if (s->picture == nullptr) {
    PRINT_string("tBigYUVSwizzler: no memory for a %dx%d picture\n", w, h);
    VIDP::Free(s);
    return nullptr;
  }
  GXInitTexObj(&s->pictureObj, s->picture, s->width, s->height, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&s->pictureObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return s;
}

void DELETE_tBigYUVSwizzler(tBigYUVSwizzler* s) {
  if (s == nullptr) return;
  // The graphics processor may still be reading the picture of the last draw.
  GXDrawDone();
  VIDP::Free(s->picture);
  VIDP::Free(s);
}

bool tBigYUVSwizzler_DrawSetup(tBigYUVSwizzler* s, const GXTexObj* y, const GXTexObj* v, const GXTexObj* u) {
  if (s == nullptr || !Fits(y, v, u, s->width, s->height)) return false;
  const auto* yp = static_cast<const uint8_t*>(GXGetTexObjData(y));
  const auto* vp = static_cast<const uint8_t*>(GXGetTexObjData(v));
  const auto* up = static_cast<const uint8_t*>(GXGetTexObjData(u));
  if (yp == nullptr || vp == nullptr || up == nullptr) return false;
  // The picture is rewritten in place: the previous draw must have read it.
  GXDrawDone();
  tBigYUVSwizzler_Convert(s, yp, s->width, up, vp, s->width / 2, s->width, s->height, s->picture);
  DCFlushRange(s->picture, uint32_t(s->width) * s->height * 4);
  GXLoadTexObj(&s->pictureObj, GX_TEXMAP0);
  // One stage: the picture times the rasterised colour.
  VornGL::TevStage::ResetToDefault();
  VornGL::TevStage::SetHardware();
  VornGL::TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetNumTexGens(1);
  return true;
}
