// The system layer's plain C maths records and functions.
//
// Same conventions as the runtime's matrices: row vectors, row-major, translation
// in row 3. COORD3 arrays are packed at 12 bytes per element.
#pragma once

struct COORD2 {
  float x, y;
};

struct COORD3 {
  float x, y, z;
  COORD3() = default;
  COORD3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  COORD3(const COORD3& o) = default;
  COORD3& operator=(const COORD3& o) {
    x = o.x; y = o.y; z = o.z;
    return *this;
  }
};

struct COORD4 {
  float x, y, z, w;
};

struct MATRIX4 {
  float m[4][4];
};

static_assert(sizeof(COORD3) == 12 && sizeof(MATRIX4) == 64);

// out = a*b; out may be a or b.
void MATRIX4_mult(const MATRIX4* a, const MATRIX4* b, MATRIX4* out);
// out = (v, 1)*m, first three components; out may be v.
void MATRIX4_vect3mult3(const COORD3* v, const MATRIX4* m, COORD3* out);
// out[i] = a[i] - *b for i < n.
void v3sub(int n, const COORD3* a, const COORD3* b, COORD3* out);
// out[i] = a[i] . *b for i < n.
void v3dot(int n, const COORD3* a, const COORD3* b, float* out);
float v3length(const COORD3* v);
// out may be a or b.
void v3crossprod(const COORD3* a, const COORD3* b, COORD3* out);
void v3unit(const COORD3* v, COORD3* out);  // no zero guard
// sin of t turns.
float rsin(float t);
// atan2(y, x) in turns.
float ratan(float y, float x);
