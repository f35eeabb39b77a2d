/*
 * Small matrix, vector and angle helpers over plain records, keeping no state between calls. The
 * matrix and cross products are built in locals and stored at the end, so an output may share
 * storage with an input.
 */
#include "foundation/system/halxmath.h"

#include <cmath>

void MATRIX4_mult(const MATRIX4* a, const MATRIX4* b, MATRIX4* out) {
  MATRIX4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
}

void MATRIX4_vect3mult3(const COORD3* v, const MATRIX4* m, COORD3* out) {
  float r[3];
  for (int j = 0; j < 3; ++j)
    r[j] = v->x * m->m[0][j] + v->y * m->m[1][j] + v->z * m->m[2][j] + m->m[3][j];
  out->x = r[0]; out->y = r[1]; out->z = r[2];
}

void v3sub(int n, const COORD3* a, const COORD3* b, COORD3* out) {
  const COORD3 s = *b;  // b may be one of the outputs
  for (int i = 0; i < n; ++i) {
    out[i].x = a[i].x - s.x;
    out[i].y = a[i].y - s.y;
    out[i].z = a[i].z - s.z;
  }
}

// *b is reread for every element, so out must not overlap it.
void v3dot(int n, const COORD3* a, const COORD3* b, float* out) {
  for (int i = 0; i < n; ++i) out[i] = a[i].x * b->x + a[i].y * b->y + a[i].z * b->z;
}

float v3length(const COORD3* v) {
  return static_cast<float>(std::sqrt(static_cast<double>(v->x * v->x + v->y * v->y + v->z * v->z)));
}

void v3crossprod(const COORD3* a, const COORD3* b, COORD3* out) {
  const float x = a->y * b->z - a->z * b->y;
  const float y = a->z * b->x - a->x * b->z;
  const float z = a->x * b->y - a->y * b->x;
  out->x = x; out->y = y; out->z = z;
}

// The length is taken before the first store, so out may be v.
void v3unit(const COORD3* v, COORD3* out) {
  const float len = v3length(v);
  out->x = v->x / len;
  out->y = v->y / len;
  out->z = v->z / len;
}

// A quarter turn, 0.25, becomes pi/2 and gives 1.
float rsin(float t) {
  return static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(t)));
}

// The factor is 1/(2*pi): y = 1, x = 0 gives pi/2 radians, so 0.25. Results run from -0.5 to 0.5.
float ratan(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))) * 0.15915494f;
}
