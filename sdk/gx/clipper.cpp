#include "sdk/gx/clipper.h"

#include <cmath>
#include <cstring>

namespace sdk::gx {
namespace {

constexpr float kGuard = 4.0f;
constexpr float kMinW = 1e-6f;
constexpr int kPlanes = 7;

using Vec4 = float __attribute__((vector_size(16)));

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

// Bit p set when PlaneDistance(v, p) < 0, for the planes in planeMask.
uint32_t Outcode(const ClipVertex& v, uint32_t planeMask) {
  uint32_t code = 0;
  for (int p = 0; p < kPlanes; ++p) code |= uint32_t(PlaneDistance(v, p) < 0.0f) << p;
  return code & planeMask;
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
  planes_ = xf->clipMode == GX_CLIP_ENABLE ? kPlanes : 5;
  planeMask_ = (1u << planes_) - 1;
  // The parts of the viewport mapping that are the same for every vertex.
  viewport_.left = xf->vpLeft;
  viewport_.top = xf->vpTop;
  viewport_.halfWidth = xf->vpWidth * 0.5f;
  viewport_.halfHeight = xf->vpHeight * 0.5f;
  viewport_.yJitter = xf->yJitter;
  viewport_.far = double(xf->vpFar);
  viewport_.depthRange = double(xf->vpFar - xf->vpNear);
  viewport_.zScale = double(xf->zScale);
  viewport_.zOffset = double(xf->zOffset);
  // Setup reads no more than these; a batch the draw moves on to has the same.
  numColors_ = st->numChans > 2 ? 2 : st->numChans;
  numTex_ = st->numTexGens > 8 ? 8 : st->numTexGens;
  count_ = 0;
  next_ = 0;
}

void Clipper::AddVertex() {
  const uint32_t n = count_++;
  const uint32_t cur = next_;
  Slot& v = slots_[cur];
  v.mapped = false;
  v.outcode = Outcode(v.clip, planeMask_);
  // Each vertex goes where the primitive no longer needs what is there.
  switch (primitive_) {
    case GX_TRIANGLES:
      next_ = cur == 2 ? 0 : cur + 1;
      if (cur == 2) Triangle(slots_[0], slots_[1], slots_[2]);
      break;
    case GX_QUADS:
      next_ = (cur + 1) & 3;
      if (cur == 3) {
        Triangle(slots_[0], slots_[1], slots_[2]);
        Triangle(slots_[0], slots_[2], slots_[3]);
      }
      break;
    case GX_TRIANGLESTRIP:
      // A ring of three: the next slot holds vertex n - 2, the one after it n - 1.
      next_ = cur == 2 ? 0 : cur + 1;
      if (n >= 2) {
        Slot& a = slots_[next_];
        Slot& b = slots_[next_ == 2 ? 0 : next_ + 1];
        if (n & 1) Triangle(b, a, v); else Triangle(a, b, v);
      }
      break;
    case GX_TRIANGLEFAN:
      // Slot 0 keeps the first vertex; the others take turns in slots 1 and 2.
      next_ = cur == 1 ? 2 : 1;
      if (n >= 2) Triangle(slots_[0], slots_[next_], v);
      break;
    case GX_LINES:
      next_ = cur ^ 1;
      if (cur == 1) Line(slots_[0].clip, slots_[1].clip);
      break;
    case GX_LINESTRIP:
      next_ = cur ^ 1;
      if (n > 0) Line(slots_[next_].clip, v.clip);
      break;
    case GX_POINTS:
      Point(v.clip);
      break;
    default:
      break;
  }
}

void Clipper::ToScreen(const ClipVertex& in, ScreenVertex* out) const {
  const Viewport& vp = viewport_;
  const float w = in.clip[3];
  const float oow = 1.0f / w;
  const float xn = in.clip[0] * oow, yn = in.clip[1] * oow, zn = in.clip[2] * oow;
  out->x = vp.left + vp.halfWidth * (1.0f + xn);
  out->y = vp.top + vp.halfHeight * (1.0f - yn) + vp.yJitter;
  const double depth01 = vp.far + vp.depthRange * double(zn);
  out->z = (depth01 * vp.zScale + vp.zOffset) * 16777215.0;
  out->oow = oow;
  // Attributes the triangles do not carry are left as they are.
  const Vec4 k = {oow, oow, oow, oow};
  for (uint32_t c = 0; c < numColors_; ++c) {
    Vec4 v;
    std::memcpy(&v, in.color[c], sizeof v);
    v *= k;
    std::memcpy(out->color[c], &v, sizeof v);
  }
  for (uint32_t i = 0; i < numTex_; ++i) {
    const float* t = in.tex[i];
    const Vec4 v = Vec4{t[0], t[1], t[2], 0.0f} * k;
    out->tex[i][0] = v[0]; out->tex[i][1] = v[1]; out->tex[i][2] = v[2];
  }
}

const ScreenVertex& Clipper::Mapped(Slot& s) const {
  if (!s.mapped) {
    ToScreen(s.clip, &s.screen);
    s.mapped = true;
  }
  return s.screen;
}

void Clipper::Triangle(Slot& a, Slot& b, Slot& c) {
  if (xf_->cullMode == GX_CULL_ALL) return;
  if (a.outcode & b.outcode & c.outcode) return;  // all three beyond one plane
  if (const uint32_t any = a.outcode | b.outcode | c.outcode) {
    ClipTriangle(a.clip, b.clip, c.clip, any);
    return;
  }
  // Inside every plane: the vertices map as they are, once for all the
  // triangles that share them.
  const ScreenVertex* v[3] = {&Mapped(a), &Mapped(b), &Mapped(c)};
  Emit(v, 3);
}

void Clipper::ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                           uint32_t any) {
  ClipVertex poly[2][16];
  int n = 3;
  poly[0][0] = a; poly[0][1] = b; poly[0][2] = c;
  int cur = 0;
  for (int p = 0; p < planes_ && n > 0; ++p) {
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
  ScreenVertex sv[16];
  const ScreenVertex* v[16];
  for (int i = 0; i < n; ++i) {
    ToScreen(poly[cur][i], &sv[i]);
    v[i] = &sv[i];
  }
  Emit(v, n);
}

// Culls the convex polygon v[0..n) by its winding and sets it up as a fan.
void Clipper::Emit(const ScreenVertex* const* v, int n) {
  const uint32_t cull = xf_->cullMode;
  if (cull == GX_CULL_FRONT || cull == GX_CULL_BACK) {
    // Front faces wind clockwise on the screen (y down): positive signed area.
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
      const ScreenVertex& p = *v[i];
      const ScreenVertex& q = *v[(i + 1) % n];
      area += double(p.x) * double(q.y) - double(q.x) * double(p.y);
    }
    if (cull == GX_CULL_FRONT && area > 0.0) return;
    if (cull == GX_CULL_BACK && area < 0.0) return;
  }
  for (int i = 1; i + 1 < n; ++i) {
    SetupTriangle(*batch_, st_, *v[0], *v[i], *v[i + 1]);
    ++triangles_;
  }
}

void Clipper::Line(const ClipVertex& a0, const ClipVertex& b0) {
  ClipVertex a = a0, b = b0;
  for (int p = 0; p < planes_; ++p) {
    const float da = PlaneDistance(a, p), db = PlaneDistance(b, p);
    if (da < 0.0f && db < 0.0f) return;
    if (da < 0.0f) Lerp(a, b, da / (da - db), &a);
    else if (db < 0.0f) Lerp(a, b, da / (da - db), &b);
  }
  ScreenVertex sa{}, sb{};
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
  for (int p = 0; p < planes_; ++p)
    if (PlaneDistance(a, p) < 0.0f) return;
  ScreenVertex s{};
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
