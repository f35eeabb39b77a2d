#include "sdk/gx/setup.h"

#include <algorithm>
#include <cmath>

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

inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

inline void Plane(float v0, float v1, float v2, float dx1, float dy1, float dx2, float dy2,
                  float invArea, float* out) {
  const float d1 = v1 - v0, d2 = v2 - v0;
  out[0] = (d1 * dy2 - d2 * dy1) * invArea;
  out[1] = (d2 * dx1 - d1 * dx2) * invArea;
  out[2] = v0;
}

}  // namespace

void SetupTriangle(Batch& batch, const PixelState* st, const ScreenVertex& a,
                   const ScreenVertex& b0, const ScreenVertex& c0) {
  // Snap to the rasteriser's 1/16-pixel grid; coordinates are bounded by the
  // clipper's guard band.
  int64_t X[3] = {std::llrint(double(a.x) * 16.0), std::llrint(double(b0.x) * 16.0),
                  std::llrint(double(c0.x) * 16.0)};
  int64_t Y[3] = {std::llrint(double(a.y) * 16.0), std::llrint(double(b0.y) * 16.0),
                  std::llrint(double(c0.y) * 16.0)};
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
  int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  int64_t px0 = FloorDiv(minX - 8 + 15, 16), px1 = FloorDiv(maxX - 8, 16);
  int64_t py0 = FloorDiv(minY - 8 + 15, 16), py1 = FloorDiv(maxY - 8, 16);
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
  for (uint32_t c = 0; c < numColors; ++c, p += 12) {
    for (int k = 0; k < 4; ++k) {
      float abc[3];
      Plane(v[0]->color[c][k], v[1]->color[c][k], v[2]->color[c][k], dx1, dy1, dx2, dy2, invArea, abc);
      p[k] = abc[0];
      p[4 + k] = abc[1];
      p[8 + k] = abc[2];
    }
  }
  for (uint32_t i = 0; i < numTex; ++i)
    for (int k = 0; k < 3; ++k, p += 3)
      Plane(v[0]->tex[i][k], v[1]->tex[i][k], v[2]->tex[i][k], dx1, dy1, dx2, dy2, invArea, p);
  batch.triangles.push_back(t);
}

}  // namespace sdk::gx
