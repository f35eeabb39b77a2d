#include "movie/bigyuvswizzler.h"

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

void tBigYUVSwizzler_Convert(const tBigYUVSwizzler* s, const uint8_t* y, int yStride, const uint8_t* u,
                             const uint8_t* v, int cStride, int width, int height, uint8_t* texture) {
  const int tilesAcross = width / 4;
  for (int ty = 0; ty < height / 4; ++ty) {
    for (int tx = 0; tx < tilesAcross; ++tx) {
      uint8_t* tile = texture + (ty * tilesAcross + tx) * 64;
      for (int r = 0; r < 4; ++r) {
        const int row = ty * 4 + r;
        const uint8_t* yr = y + row * yStride + tx * 4;
        const uint8_t* ur = u + (row >> 1) * cStride + tx * 2;
        const uint8_t* vr = v + (row >> 1) * cStride + tx * 2;
        for (int c = 0; c < 4; ++c) {
          const int Y = yr[c], U = ur[c >> 1], V = vr[c >> 1];
          uint8_t* ar = tile + (r * 4 + c) * 2;
          ar[0] = 255;
          ar[1] = gClamp(Y + s->rFromV[V]);
          ar[32] = gClamp(Y + s->gFromU[U] + s->gFromV[V]);
          ar[33] = gClamp(Y + s->bFromU[U]);
        }
      }
    }
  }
}
