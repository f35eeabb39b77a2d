/*
 * Implements the vector and quaternion arithmetic that the matrix code builds on. Results are
 * composed in full before being stored, or computed from local copies, so an output may also be an
 * input. Normalising treats a zero length as a case of its own and returns zero rather than
 * dividing by it.
 */
#include <cmath>

#include "sdk/mtx/mtx.h"

void C_VECAdd(const Vec* a, const Vec* b, Vec* ab) { *ab = {a->x + b->x, a->y + b->y, a->z + b->z}; }
void C_VECSubtract(const Vec* a, const Vec* b, Vec* ab) { *ab = {a->x - b->x, a->y - b->y, a->z - b->z}; }
void C_VECScale(const Vec* s, Vec* d, float k) { *d = {s->x * k, s->y * k, s->z * k}; }
float C_VECSquareMag(const Vec* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float C_VECMag(const Vec* v) { return std::sqrt(C_VECSquareMag(v)); }
float C_VECDotProduct(const Vec* a, const Vec* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void C_VECNormalize(const Vec* s, Vec* u) {
  const float m = C_VECMag(s);
  if (m == 0.0f) { *u = {0, 0, 0}; return; }
  const float k = 1.0f / m;
  *u = {s->x * k, s->y * k, s->z * k};
}

void C_VECCrossProduct(const Vec* a, const Vec* b, Vec* axb) {
  const Vec r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *axb = r;
}

float C_VECSquareDistance(const Vec* a, const Vec* b) {
  Vec d;
  C_VECSubtract(a, b, &d);
  return C_VECSquareMag(&d);
}

float C_VECDistance(const Vec* a, const Vec* b) { return std::sqrt(C_VECSquareDistance(a, b)); }

void C_VECReflect(const Vec* src, const Vec* normal, Vec* dst) {
  Vec n, s;
  C_VECNormalize(normal, &n);
  C_VECNormalize(src, &s);
  // The dot product is negative when s heads into the surface, so d is positive and pushes along
  // n. For s = (0.707, -0.707, 0) and n = (0, 1, 0), d is 1.414 and r is (0.707, 0.707, 0).
  const float d = 2.0f * -C_VECDotProduct(&s, &n);
  Vec r = {s.x + n.x * d, s.y + n.y * d, s.z + n.z * d};
  C_VECNormalize(&r, dst);
}

void C_VECHalfAngle(const Vec* a, const Vec* b, Vec* half) {
  Vec na, nb;
  // Negated so that both vectors leave the surface before they are averaged.
  const Vec ma = {-a->x, -a->y, -a->z}, mb = {-b->x, -b->y, -b->z};
  C_VECNormalize(&ma, &na);
  C_VECNormalize(&mb, &nb);
  Vec h;
  C_VECAdd(&na, &nb, &h);
  C_VECNormalize(&h, half);
}

void C_QUATMultiply(const Quaternion* p, const Quaternion* q, Quaternion* pq) {
  const Quaternion r = {p->w * q->x + p->x * q->w + p->y * q->z - p->z * q->y,
                        p->w * q->y + p->y * q->w + p->z * q->x - p->x * q->z,
                        p->w * q->z + p->z * q->w + p->x * q->y - p->y * q->x,
                        p->w * q->w - p->x * q->x - p->y * q->y - p->z * q->z};
  *pq = r;
}

void C_QUATNormalize(const Quaternion* s, Quaternion* u) {
  const float m = std::sqrt(s->x * s->x + s->y * s->y + s->z * s->z + s->w * s->w);
  if (m == 0.0f) { *u = {0, 0, 0, 0}; return; }
  const float k = 1.0f / m;
  *u = {s->x * k, s->y * k, s->z * k, s->w * k};
}

void C_QUATMtx(Quaternion* r, const Mtx m) {
  const float tr = m[0][0] + m[1][1] + m[2][2];
  if (tr > 0.0f) {
    // For a rotation the trace is 4w² - 1, so s equals 2w.
    const float s = std::sqrt(tr + 1.0f);
    r->w = 0.5f * s;
    const float f = 0.5f / s;
    r->x = (m[2][1] - m[1][2]) * f;
    r->y = (m[0][2] - m[2][0]) * f;
    r->z = (m[1][0] - m[0][1]) * f;
    return;
  }
  // With a small or negative trace w may be near zero, so the largest diagonal entry picks the
  // component to divide by. A half turn about z, diagonal (-1, -1, 1), picks i = 2: s = 2, giving
  // (0, 0, 1, 0).
  int i = 0;
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = (i + 1) % 3, k = (j + 1) % 3;
  const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
  float q[3];
  q[i] = 0.5f * s;
  const float f = s != 0.0f ? 0.5f / s : 0.0f;
  r->w = (m[k][j] - m[j][k]) * f;
  q[j] = (m[j][i] + m[i][j]) * f;
  q[k] = (m[k][i] + m[i][k]) * f;
  r->x = q[0]; r->y = q[1]; r->z = q[2];
}

void C_QUATSlerp(const Quaternion* p, const Quaternion* q, Quaternion* r, float t) {
  float cosom = p->x * q->x + p->y * q->y + p->z * q->z + p->w * q->w;
  float sign = 1.0f;
  // q and -q are the same rotation; flipping the sign takes the shorter arc.
  if (cosom < 0.0f) { cosom = -cosom; sign = -1.0f; }
  float a = 1.0f - t, b = t;
  // Close to 1 the sine nears zero, and rounding could push cosom beyond acos's range, so plain
  // linear weights stay in use.
  if (cosom < 0.9999f) {
    const float om = std::acos(cosom), s = std::sin(om);
    a = std::sin((1.0f - t) * om) / s;
    b = std::sin(t * om) / s;
  }
  b *= sign;
  *r = {a * p->x + b * q->x, a * p->y + b * q->y, a * p->z + b * q->z, a * p->w + b * q->w};
}
