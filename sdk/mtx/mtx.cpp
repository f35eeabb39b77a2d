/*
 * Builds 3 x 4 affine and 4 x 4 projection matrices, combines them and applies them to points and
 * directions. Concat, inverse and the point transform treat a Mtx as a 4 x 4 whose unstored last
 * row is 0 0 0 1. Functions that may write over their own input work in a local copy or read the
 * input first, while the builders fill the result directly. No state is kept between calls.
 */
#include "sdk/mtx/mtx.h"

#include <cmath>
#include <cstring>

void C_MTXIdentity(Mtx m) {
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void C_MTXCopy(const Mtx src, Mtx dst) {
  // memmove copes with partly overlapping matrices; the test only spares a copy onto itself.
  if (src != dst) std::memmove(dst, src, sizeof(Mtx));
}

void C_MTXConcat(const Mtx a, const Mtx b, Mtx ab) {
  Mtx t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
      // With b's last row being 0 0 0 1, a's translation enters only in the fourth column. If a
      // moves x by 5 and b moves it by 3, t[0][3] is 1 * 3 + 5 = 8.
      if (c == 3) t[r][c] += a[r][3];
    }
  }
  std::memcpy(ab, t, sizeof(Mtx));
}

void C_MTXTranspose(const Mtx src, Mtx x) {
  Mtx t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[r][c] = src[c][r];
  t[0][3] = t[1][3] = t[2][3] = 0.0f;
  std::memcpy(x, t, sizeof(Mtx));
}

uint32_t C_MTXInverse(const Mtx m, Mtx inv) {
  const float det = m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] +
                    m[0][2] * m[1][0] * m[2][1] - m[2][0] * m[1][1] * m[0][2] -
                    m[1][0] * m[0][1] * m[2][2] - m[0][0] * m[2][1] * m[1][2];
  // Only a determinant of exactly zero is refused; a nearly singular matrix goes through and
  // yields very large entries.
  if (det == 0.0f) return 0;
  const float d = 1.0f / det;
  Mtx t;
  t[0][0] = (m[1][1] * m[2][2] - m[2][1] * m[1][2]) * d;
  t[0][1] = -(m[0][1] * m[2][2] - m[2][1] * m[0][2]) * d;
  t[0][2] = (m[0][1] * m[1][2] - m[1][1] * m[0][2]) * d;
  t[1][0] = -(m[1][0] * m[2][2] - m[2][0] * m[1][2]) * d;
  t[1][1] = (m[0][0] * m[2][2] - m[2][0] * m[0][2]) * d;
  t[1][2] = -(m[0][0] * m[1][2] - m[1][0] * m[0][2]) * d;
  t[2][0] = (m[1][0] * m[2][1] - m[2][0] * m[1][1]) * d;
  t[2][1] = -(m[0][0] * m[2][1] - m[2][0] * m[0][1]) * d;
  t[2][2] = (m[0][0] * m[1][1] - m[1][0] * m[0][1]) * d;
  // Undoing p' = R p + T gives p = R^-1 p' - R^-1 T, so this needs the finished 3 x 3 part of t. A
  // scale of 2 with translation 6 gives 0.5 and -3.
  for (int r = 0; r < 3; ++r)
    t[r][3] = -(t[r][0] * m[0][3] + t[r][1] * m[1][3] + t[r][2] * m[2][3]);
  std::memcpy(inv, t, sizeof(Mtx));
  return 1;
}

uint32_t C_MTXInvXpose(const Mtx src, Mtx invX) {
  Mtx inv;
  if (!C_MTXInverse(src, inv)) return 0;
  C_MTXTranspose(inv, invX);
  return 1;
}

void C_MTXTrans(Mtx m, float x, float y, float z) {
  C_MTXIdentity(m);
  m[0][3] = x; m[1][3] = y; m[2][3] = z;
}

void C_MTXTransApply(const Mtx src, Mtx dst, float x, float y, float z) {
  C_MTXCopy(src, dst);
  dst[0][3] += x; dst[1][3] += y; dst[2][3] += z;
}

void C_MTXScale(Mtx m, float x, float y, float z) {
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = x; m[1][1] = y; m[2][2] = z;
}

void C_MTXScaleApply(const Mtx src, Mtx dst, float x, float y, float z) {
  const float s[3] = {x, y, z};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) dst[r][c] = src[r][c] * s[r];
}

void C_MTXRotTrig(Mtx m, char axis, float s, float c) {
  // Starting from identity means that an unknown axis letter yields no rotation at all.
  C_MTXIdentity(m);
  switch (axis) {
    case 'x': case 'X': m[1][1] = c; m[1][2] = -s; m[2][1] = s; m[2][2] = c; break;
    case 'y': case 'Y': m[0][0] = c; m[0][2] = s; m[2][0] = -s; m[2][2] = c; break;
    case 'z': case 'Z': m[0][0] = c; m[0][1] = -s; m[1][0] = s; m[1][1] = c; break;
    default: break;
  }
}

void C_MTXRotRad(Mtx m, char axis, float rad) { C_MTXRotTrig(m, axis, std::sin(rad), std::cos(rad)); }

void C_MTXRotAxisRad(Mtx m, const Vec* axis, float rad) {
  Vec n;
  C_VECNormalize(axis, &n);
  const float s = std::sin(rad), c = std::cos(rad), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  m[0][0] = t * x * x + c;     m[0][1] = t * x * y - s * z; m[0][2] = t * x * z + s * y; m[0][3] = 0;
  m[1][0] = t * x * y + s * z; m[1][1] = t * y * y + c;     m[1][2] = t * y * z - s * x; m[1][3] = 0;
  m[2][0] = t * x * z - s * y; m[2][1] = t * y * z + s * x; m[2][2] = t * z * z + c;     m[2][3] = 0;
}

void C_MTXQuat(Mtx m, const Quaternion* q) {
  const float n = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
  // Dividing by the squared length lets a quaternion of any length give a pure rotation, and a
  // zero one gives identity. For (0, 0, 1, 1), n is 2 and s is 1, so zz = wz = 1: m[0][0] = 0,
  // m[0][1] = -1, m[1][0] = 1, a quarter turn about z.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  const float xs = q->x * s, ys = q->y * s, zs = q->z * s;
  const float wx = q->w * xs, wy = q->w * ys, wz = q->w * zs;
  const float xx = q->x * xs, xy = q->x * ys, xz = q->x * zs;
  const float yy = q->y * ys, yz = q->y * zs, zz = q->z * zs;
  m[0][0] = 1.0f - (yy + zz); m[0][1] = xy - wz; m[0][2] = xz + wy; m[0][3] = 0;
  m[1][0] = xy + wz; m[1][1] = 1.0f - (xx + zz); m[1][2] = yz - wx; m[1][3] = 0;
  m[2][0] = xz - wy; m[2][1] = yz + wx; m[2][2] = 1.0f - (xx + yy); m[2][3] = 0;
}

void C_MTXLookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target) {
  Vec look, right, up;
  // look runs from the target back to the camera, so the view faces down negative z. camUp need
  // not be perpendicular to it, because up is rebuilt from the other two axes, but a camUp
  // parallel to look makes right and up zero.
  C_VECSubtract(camPos, target, &look);
  C_VECNormalize(&look, &look);
  C_VECCrossProduct(camUp, &look, &right);
  C_VECNormalize(&right, &right);
  C_VECCrossProduct(&look, &right, &up);
  const Vec* rows[3] = {&right, &up, &look};
  for (int r = 0; r < 3; ++r) {
    m[r][0] = rows[r]->x; m[r][1] = rows[r]->y; m[r][2] = rows[r]->z;
    // This sends camPos itself to the origin: with the camera at (0, 0, 10) facing the origin,
    // m[2][3] is -10.
    m[r][3] = -C_VECDotProduct(camPos, rows[r]);
  }
}

void C_MTXMultVec(const Mtx m, const Vec* s, Vec* d) {
  const Vec v = *s;
  d->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
  d->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
  d->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

void C_MTXMultVecSR(const Mtx m, const Vec* s, Vec* d) {
  const Vec v = *s;
  d->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
  d->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
  d->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
}

void C_MTXMultVecArray(const Mtx m, const Vec* src, Vec* dst, uint32_t count) {
  // dst may be src, as each element is read whole before it is written. A dst that starts partway
  // into src would overwrite elements still to be read.
  for (uint32_t i = 0; i < count; ++i) C_MTXMultVec(m, &src[i], &dst[i]);
}

void C_MTXLightFrustum(Mtx m, float t, float b, float l, float r, float n, float sS, float sT,
                       float tS, float tT) {
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = 2.0f * n / (r - l) * sS;
  // The third row makes q = -z, and dividing by q turns the -tS here into +tS. Scale 0.5 with
  // translation 0.5 thus takes the volume's -1..1 to 0..1.
  m[0][2] = (r + l) / (r - l) * sS - tS;
  m[1][1] = 2.0f * n / (t - b) * sT;
  m[1][2] = (t + b) / (t - b) * sT - tT;
  m[2][2] = -1.0f;
}

void C_MTXLightPerspective(Mtx m, float fovY, float aspect, float sS, float sT, float tS, float tT) {
  const float cot = 1.0f / std::tan(0.5f * fovY * 0.017453292f);
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = cot / aspect * sS;
  m[0][2] = -tS;
  m[1][1] = cot * sT;
  m[1][2] = -tT;
  m[2][2] = -1.0f;
}

void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float sS, float sT, float tS,
                     float tT) {
  std::memset(m, 0, sizeof(Mtx));
  m[0][0] = 2.0f / (r - l) * sS;
  // Nothing is divided by depth here, since the third row yields a constant 1, so tS is added with
  // its own sign in the translation column.
  m[0][3] = -(r + l) / (r - l) * sS + tS;
  m[1][1] = 2.0f / (t - b) * sT;
  m[1][3] = -(t + b) / (t - b) * sT + tT;
  m[2][3] = 1.0f;
}

void C_MTXFrustum(Mtx44 m, float t, float b, float l, float r, float n, float f) {
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = 2.0f * n / (r - l);
  m[0][2] = (r + l) / (r - l);
  m[1][1] = 2.0f * n / (t - b);
  m[1][2] = (t + b) / (t - b);
  // Puts the near plane at -1 and the far plane at 0 after the divide by w = -z. With n = 1 and f
  // = 3 the terms are -0.5 and -1.5: z = -1 gives -1 over 1, and z = -3 gives 0.
  m[2][2] = -n / (f - n);
  m[2][3] = -(f * n) / (f - n);
  m[3][2] = -1.0f;
}

void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f) {
  const float cot = 1.0f / std::tan(0.5f * fovY * 0.017453292f);
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = cot / aspect;
  m[1][1] = cot;
  m[2][2] = -n / (f - n);
  m[2][3] = -(f * n) / (f - n);
  m[3][2] = -1.0f;
}

void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f) {
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = 2.0f / (r - l);
  m[0][3] = -(r + l) / (r - l);
  m[1][1] = 2.0f / (t - b);
  m[1][3] = -(t + b) / (t - b);
  m[2][2] = -1.0f / (f - n);
  m[2][3] = -f / (f - n);
  m[3][3] = 1.0f;
}

void C_MTX44Identity(Mtx44 m) {
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void C_MTX44Copy(const Mtx44 src, Mtx44 dst) {
  if (src != dst) std::memmove(dst, src, sizeof(Mtx44));
}

// Both inputs need a real fourth row. A Mtx decays to the same pointer type, so the compiler would
// accept one here and the loop would read past its end.
void C_MTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab) {
  Mtx44 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
  std::memcpy(ab, t, sizeof(Mtx44));
}

void C_MTX44Transpose(const Mtx44 src, Mtx44 x) {
  Mtx44 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[r][c] = src[c][r];
  std::memcpy(x, t, sizeof(Mtx44));
}

void C_MTX44MultVec(const Mtx44 m, const Vec* s, Vec* d) {
  const Vec v = *s;
  const float w = m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3];
  // A point with w = 0 has no finite image; it comes out as the origin instead of dividing by
  // zero.
  const float iw = w != 0.0f ? 1.0f / w : 0.0f;
  d->x = (m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3]) * iw;
  d->y = (m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3]) * iw;
  d->z = (m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]) * iw;
}
