#include "sdk/gx/setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "sdk/gx/pixel_engine.h"

namespace sdk::gx {

void* Arena::Allocate(size_t bytes) {
  bytes = (bytes + 15) & ~size_t(15);
  if (chunks_.empty()) chunks_.emplace_back(new uint8_t[kChunk]);
  while (offset_ + bytes > kChunk) {
    ++chunk_;
    offset_ = 0;
    if (chunk_ >= chunks_.size()) chunks_.emplace_back(new uint8_t[kChunk]);
  }
  void* p = chunks_[chunk_].get() + offset_;
  offset_ += bytes;
  used_ += bytes;
  return p;
}

void Arena::Reset() {
  chunk_ = 0;
  offset_ = 0;
  used_ = 0;
}

namespace {

// floor(a / 16): the shift of a signed value rounds down.
inline int64_t FloorDiv16(int64_t a) { return a >> 4; }

// To the nearest integer in the current rounding mode, as llrint, without the
// library call.
inline int64_t RoundToInt(double v) {
#if defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(v));
#else
  return std::llrint(v);
#endif
}

// Screen coordinates the set-up takes: 2^24 pixels keeps every product of the
// edge equations (1/16-pixel units) inside 64 bits. False for non-numbers too.
inline bool InRange(const ScreenVertex& v) {
  constexpr float kMaxCoord = 16777216.0f;
  return std::fabs(v.x) <= kMaxCoord && std::fabs(v.y) <= kMaxCoord;
}

// 1/16-pixel grid position of a screen coordinate.
inline int64_t Snap(float v) { return RoundToInt(double(v) * 16.0); }

inline void Plane(float v0, float v1, float v2, float dx1, float dy1, float dx2, float dy2,
                  float invArea, float* out) {
  const float d1 = v1 - v0, d2 = v2 - v0;
  out[0] = (d1 * dy2 - d2 * dy1) * invArea;
  out[1] = (d2 * dx1 - d1 * dx2) * invArea;
  out[2] = v0;
}

using Vec4 = float __attribute__((vector_size(16)));

inline Vec4 Splat(float x) { return Vec4{x, x, x, x}; }

// The triangle's extent from its first vertex, for the attribute planes.
struct Extent {
  Vec4 dx1, dy1, dx2, dy2, invArea;
};

// Plane for four values side by side: lane k has the operations of Plane, in
// its order, for value k.
inline void Plane4(const Vec4& v0, const Vec4& v1, const Vec4& v2, const Extent& e, Vec4* a, Vec4* b) {
  const Vec4 d1 = v1 - v0, d2 = v2 - v0;
  *a = (d1 * e.dy2 - d2 * e.dy1) * e.invArea;
  *b = (d2 * e.dx1 - d1 * e.dx2) * e.invArea;
}

inline Vec4 Load4(const float* p) {
  Vec4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store4(float* p, const Vec4& v) { std::memcpy(p, &v, sizeof v); }

// A colour's four channels: their a, then their b, then their c.
inline float* ColorPlanes(const float* c0, const float* c1, const float* c2, const Extent& e, float* p) {
  const Vec4 v0 = Load4(c0);
  Vec4 a, b;
  Plane4(v0, Load4(c1), Load4(c2), e, &a, &b);
  Store4(p, a);
  Store4(p + 4, b);
  Store4(p + 8, v0);
  return p + 12;
}

// A coordinate's s, t and q: a, b and c of each in turn.
inline float* TexPlanes(const float* t0, const float* t1, const float* t2, const Extent& e, float* p) {
  const Vec4 v0 = {t0[0], t0[1], t0[2], 0.0f};
  Vec4 a, b;
  Plane4(v0, Vec4{t1[0], t1[1], t1[2], 0.0f}, Vec4{t2[0], t2[1], t2[2], 0.0f}, e, &a, &b);
  for (int k = 0; k < 3; ++k) {
    p[3 * k] = a[k];
    p[3 * k + 1] = b[k];
    p[3 * k + 2] = v0[k];
  }
  return p + 9;
}

}  // namespace

void SetupTriangle(Batch& batch, const PixelState* st, const ScreenVertex& a,
                   const ScreenVertex& b0, const ScreenVertex& c0) {
  // Snap to the rasteriser's 1/16-pixel grid. The clipper's guard band bounds
  // coordinates, but a position that is not a number passes it, and so does
  // any size through a huge viewport: such a triangle lies nowhere and draws
  // nothing, so the edge arithmetic below stays in range.
  if (!InRange(a) || !InRange(b0) || !InRange(c0)) return;
  int64_t X[3] = {Snap(a.x), Snap(b0.x), Snap(c0.x)};
  int64_t Y[3] = {Snap(a.y), Snap(b0.y), Snap(c0.y)};
  const ScreenVertex* v[3] = {&a, &b0, &c0};
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(v[1], v[2]);
    area = -area;
  }
  // Pixel bounds: centres at +0.5 that can lie inside.
  const int64_t minX = std::min(std::min(X[0], X[1]), X[2]), maxX = std::max(std::max(X[0], X[1]), X[2]);
  const int64_t minY = std::min(std::min(Y[0], Y[1]), Y[2]), maxY = std::max(std::max(Y[0], Y[1]), Y[2]);
  int64_t px0 = FloorDiv16(minX - 8 + 15), px1 = FloorDiv16(maxX - 8);
  int64_t py0 = FloorDiv16(minY - 8 + 15), py1 = FloorDiv16(maxY - 8);
  px0 = std::max<int64_t>(px0, std::max<int64_t>(st->scissorLeft, 0));
  py0 = std::max<int64_t>(py0, std::max<int64_t>(st->scissorTop, 0));
  px1 = std::min<int64_t>(px1, std::min<int64_t>(st->scissorRight, Efb::kWidth) - 1);
  py1 = std::min<int64_t>(py1, std::min<int64_t>(st->scissorBottom, Efb::kHeight) - 1);
  if (px0 > px1 || py0 > py1) return;

  const uint32_t numColors = st->numChans > 2 ? 2 : st->numChans;
  const uint32_t numTex = st->numTexGens > 8 ? 8 : st->numTexGens;
  const uint32_t planeCount = 1 + numColors * 4 + numTex * 3;
  auto* t = static_cast<TriangleRecord*>(
      batch.arena.Allocate(sizeof(TriangleRecord) + sizeof(float) * (planeCount * 3)));
  t->state = st;
  t->minX = int32_t(px0); t->maxX = int32_t(px1);
  t->minY = int32_t(py0); t->maxY = int32_t(py1);
  for (int e = 0; e < 3; ++e) {
    const int i = e, j = (e + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    const int64_t A = -dy, B = dx;
    int64_t C = -(A * X[i] + B * Y[i]);
    const bool topLeft = A > 0 || (A == 0 && B > 0);
    if (!topLeft) C -= 1;
    t->A[e] = A; t->B[e] = B; t->C[e] = C;
  }
  const float x0 = float(X[0]) / 16.0f, y0 = float(Y[0]) / 16.0f;
  const float dx1 = float(X[1] - X[0]) / 16.0f, dy1 = float(Y[1] - Y[0]) / 16.0f;
  const float dx2 = float(X[2] - X[0]) / 16.0f, dy2 = float(Y[2] - Y[0]) / 16.0f;
  const double areaPx = double(area) / 256.0;
  const float invArea = float(1.0 / areaPx);
  t->x0 = x0;
  t->y0 = y0;
  {
    const double d1 = v[1]->z - v[0]->z, d2 = v[2]->z - v[0]->z;
    t->za = (d1 * double(dy2) - d2 * double(dy1)) / areaPx;
    t->zb = (d2 * double(dx1) - d1 * double(dx2)) / areaPx;
    t->zc = v[0]->z;
  }
  t->numColors = uint8_t(numColors);
  t->numTex = uint8_t(numTex);
  t->projective = 0;
  for (uint32_t i = 0; i < numTex; ++i) {
    if (v[0]->tex[i][2] != v[0]->oow || v[1]->tex[i][2] != v[1]->oow || v[2]->tex[i][2] != v[2]->oow)
      t->projective |= uint8_t(1u << i);
  }
  float* p = t->planes;
  Plane(v[0]->oow, v[1]->oow, v[2]->oow, dx1, dy1, dx2, dy2, invArea, p);
  p += 3;
  const Extent e = {Splat(dx1), Splat(dy1), Splat(dx2), Splat(dy2), Splat(invArea)};
  for (uint32_t c = 0; c < numColors; ++c)
    p = ColorPlanes(v[0]->color[c], v[1]->color[c], v[2]->color[c], e, p);
  for (uint32_t i = 0; i < numTex; ++i)
    p = TexPlanes(v[0]->tex[i], v[1]->tex[i], v[2]->tex[i], e, p);
  batch.triangles.push_back(t);
}

}  // namespace sdk::gx
