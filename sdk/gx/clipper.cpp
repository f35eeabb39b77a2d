#include "sdk/gx/clipper.h"

#include <cmath>

namespace sdk::gx {
namespace {

constexpr float kGuard = 4.0f;
constexpr float kMinW = 1e-6f;
constexpr int kPlanes = 7;

float PlaneDistance(const ClipVertex& v, int plane) {
  const float x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
  switch (plane) {
    case 0: return w - kMinW;
    case 1: return kGuard * w - x;
    case 2: return kGuard * w + x;
    case 3: return kGuard * w - y;
    case 4: return kGuard * w + y;
    case 5: return z + w;   // near: z / w >= -1
    default: return -z;     // far: z / w <= 0
  }
}

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex* out) {
  const float* pa = &a.clip[0];
  const float* pb = &b.clip[0];
  float* po = &out->clip[0];
  constexpr int n = sizeof(ClipVertex) / sizeof(float);
  for (int i = 0; i < n; ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

}  // namespace

void Clipper::Begin(uint32_t primitive, const TransformState* xf, const PixelState* st,
                    Batch* batch) {
  primitive_ = primitive;
  xf_ = xf;
  st_ = st;
  batch_ = batch;
  count_ = 0;
}

void Clipper::AddVertex(const ClipVertex& v) {
  const uint32_t n = count_++;
  switch (primitive_) {
    case GX_TRIANGLES:
      buf_[n % 3] = v;
      if (n % 3 == 2) Triangle(buf_[0], buf_[1], buf_[2]);
      break;
    case GX_QUADS:
      buf_[n % 4] = v;
      if (n % 4 == 3) {
        Triangle(buf_[0], buf_[1], buf_[2]);
        Triangle(buf_[0], buf_[2], buf_[3]);
      }
      break;
    case GX_TRIANGLESTRIP:
      if (n < 2) {
        buf_[n] = v;
      } else {
        if (n & 1) Triangle(buf_[1], buf_[0], v); else Triangle(buf_[0], buf_[1], v);
        buf_[0] = buf_[1];
        buf_[1] = v;
      }
      break;
    case GX_TRIANGLEFAN:
      if (n < 2) {
        buf_[n] = v;
      } else {
        Triangle(buf_[0], buf_[1], v);
        buf_[1] = v;
      }
      break;
    case GX_LINES:
      buf_[n & 1] = v;
      if (n & 1) Line(buf_[0], buf_[1]);
      break;
    case GX_LINESTRIP:
      if (n > 0) Line(buf_[0], v);
      buf_[0] = v;
      break;
    case GX_POINTS:
      Point(v);
      break;
    default:
      break;
  }
}

void Clipper::ToScreen(const ClipVertex& in, ScreenVertex* out) const {
  const TransformState& xf = *xf_;
  const float w = in.clip[3];
  const float oow = 1.0f / w;
  const float xn = in.clip[0] * oow, yn = in.clip[1] * oow, zn = in.clip[2] * oow;
  out->x = xf.vpLeft + xf.vpWidth * 0.5f * (1.0f + xn);
  out->y = xf.vpTop + xf.vpHeight * 0.5f * (1.0f - yn) + xf.yJitter;
  const double depth01 = double(xf.vpFar) + double(xf.vpFar - xf.vpNear) * double(zn);
  out->z = (depth01 * double(xf.zScale) + double(xf.zOffset)) * 16777215.0;
  out->oow = oow;
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4; ++k) out->color[c][k] = in.color[c][k] * oow;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) out->tex[i][k] = in.tex[i][k] * oow;
}

void Clipper::Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  if (xf_->cullMode == GX_CULL_ALL) return;
  const int planes = xf_->clipMode == GX_CLIP_ENABLE ? kPlanes : 5;
  uint32_t outside = ~0u, any = 0;
  const ClipVertex* tri[3] = {&a, &b, &c};
  for (const ClipVertex* v : tri) {
    uint32_t code = 0;
    for (int p = 0; p < planes; ++p)
      if (PlaneDistance(*v, p) < 0.0f) code |= 1u << p;
    outside &= code;
    any |= code;
  }
  if (outside) return;  // all three beyond one plane

  ClipVertex poly[2][16];
  int n = 3;
  poly[0][0] = a; poly[0][1] = b; poly[0][2] = c;
  int cur = 0;
  if (any) {
    for (int p = 0; p < planes && n > 0; ++p) {
      if (!(any & (1u << p))) continue;
      const ClipVertex* in = poly[cur];
      ClipVertex* out = poly[cur ^ 1];
      int m = 0;
      for (int i = 0; i < n && m < 15; ++i) {
        const ClipVertex& va = in[i];
        const ClipVertex& vb = in[(i + 1) % n];
        const float da = PlaneDistance(va, p), db = PlaneDistance(vb, p);
        if (da >= 0.0f) out[m++] = va;
        if ((da >= 0.0f) != (db >= 0.0f) && m < 15) Lerp(va, vb, da / (da - db), &out[m++]);
      }
      n = m;
      cur ^= 1;
    }
    if (n < 3) return;
  }
  ScreenVertex sv[16];
  for (int i = 0; i < n; ++i) ToScreen(poly[cur][i], &sv[i]);
  // Front faces wind clockwise on the screen (y down): positive signed area.
  double area = 0.0;
  for (int i = 0; i < n; ++i) {
    const ScreenVertex& p = sv[i];
    const ScreenVertex& q = sv[(i + 1) % n];
    area += double(p.x) * double(q.y) - double(q.x) * double(p.y);
  }
  if (xf_->cullMode == GX_CULL_FRONT && area > 0.0) return;
  if (xf_->cullMode == GX_CULL_BACK && area < 0.0) return;
  for (int i = 1; i + 1 < n; ++i) {
    SetupTriangle(*batch_, st_, sv[0], sv[i], sv[i + 1]);
    ++triangles_;
  }
}

void Clipper::Line(const ClipVertex& a0, const ClipVertex& b0) {
  ClipVertex a = a0, b = b0;
  const int planes = xf_->clipMode == GX_CLIP_ENABLE ? kPlanes : 5;
  for (int p = 0; p < planes; ++p) {
    const float da = PlaneDistance(a, p), db = PlaneDistance(b, p);
    if (da < 0.0f && db < 0.0f) return;
    if (da < 0.0f) Lerp(a, b, da / (da - db), &a);
    else if (db < 0.0f) Lerp(a, b, da / (da - db), &b);
  }
  ScreenVertex sa, sb;
  ToScreen(a, &sa);
  ToScreen(b, &sb);
  const float half = float(xf_->lineWidth) / 12.0f;
  const float dx = sb.x - sa.x, dy = sb.y - sa.y;
  float ox = 0.0f, oy = 0.0f;
  if (std::fabs(dx) >= std::fabs(dy)) oy = half; else ox = half;
  ScreenVertex q[4] = {sa, sa, sb, sb};
  q[0].x -= ox; q[0].y -= oy;
  q[1].x += ox; q[1].y += oy;
  q[2].x += ox; q[2].y += oy;
  q[3].x -= ox; q[3].y -= oy;
  SetupTriangle(*batch_, st_, q[0], q[1], q[2]);
  SetupTriangle(*batch_, st_, q[0], q[2], q[3]);
  triangles_ += 2;
}

void Clipper::Point(const ClipVertex& a) {
  for (int p = 0; p < (xf_->clipMode == GX_CLIP_ENABLE ? kPlanes : 5); ++p)
    if (PlaneDistance(a, p) < 0.0f) return;
  ScreenVertex s;
  ToScreen(a, &s);
  const float half = float(xf_->pointSize) / 12.0f;
  ScreenVertex q[4] = {s, s, s, s};
  q[0].x -= half; q[0].y -= half;
  q[1].x += half; q[1].y -= half;
  q[2].x += half; q[2].y += half;
  q[3].x -= half; q[3].y += half;
  SetupTriangle(*batch_, st_, q[0], q[1], q[2]);
  SetupTriangle(*batch_, st_, q[0], q[2], q[3]);
  triangles_ += 2;
}

}  // namespace sdk::gx
