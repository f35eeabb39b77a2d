// The effects library's own maths kit: four-float vectors, row-vector matrices,
// quaternions with spherical interpolation, packed colours with saturating
// arithmetic, a fast cosine and a profiling counter.
#pragma once

#include <cstdint>

struct cVector {
  float x = 0, y = 0, z = 0, w = 0;

  cVector() = default;
  cVector(float ax, float ay, float az) : x(ax), y(ay), z(az), w(0) {}

  void Set(float ax, float ay, float az) { x = ax, y = ay, z = az, w = 0; }
  void Set(float ax, float ay, float az, float aw) { x = ax, y = ay, z = az, w = aw; }
  void Zero() { x = y = z = w = 0; }

  // x, y and z only; the result's w is 0.
  cVector operator-(const cVector& b) const { return cVector(x - b.x, y - b.y, z - b.z); }
  cVector operator*(float f) const { return cVector(x * f, y * f, z * f); }
  // x, y and z only; the target keeps its w.
  void Add(const cVector& a, const cVector& b) { x = a.x + b.x, y = a.y + b.y, z = a.z + b.z; }
  cVector& operator+=(const cVector& b) {
    x += b.x, y += b.y, z += b.z;
    return *this;
  }
  void Lerp4(const cVector& a, const cVector& b, float t);
  cVector operator+(const cVector& b) const { return cVector(x + b.x, y + b.y, z + b.z); }
  cVector& operator*=(float f) {
    x *= f, y *= f, z *= f;
    return *this;
  }
  // Component-wise product of x, y, z.
  static cVector Mul(const cVector& a, const cVector& b) { return cVector(a.x * b.x, a.y * b.y, a.z * b.z); }
  float Dot(const cVector& b) const { return x * b.x + y * b.y + z * b.z; }
  float Length() const;
  // A zero vector stays zero.
  void Normalise();

  // Red, green, blue and alpha as 0 to 255 into x, y, z, w, and back.
  void FromU32(uint32_t rgba);
  uint32_t ToU32() const;
};

// Four rows; a row vector multiplies from the left, so the translation is row 3.
struct cMatrix {
  cVector row[4];

  static cMatrix Identity();
  void BuildTranslation(const cVector& v);
  void SetAxisX(float x, float y, float z, float w) { row[0].Set(x, y, z, w); }
  float& At(int r, int c) { return (&row[r].x)[c]; }
  float At(int r, int c) const { return (&row[r].x)[c]; }
  cMatrix operator*(const cMatrix& b) const;
  void BuildIdentity() { *this = Identity(); }
  // The last row becomes (v.x, v.y, v.z, 1).
  void SetTrans(const cVector& v) { row[3].Set(v.x, v.y, v.z, 1); }
  cVector Trans() const { return cVector(row[3].x, row[3].y, row[3].z); }
  // v.x × row0 + v.y × row1 + v.z × row2, without the translation.
  cVector ApplyAxes(const cVector& v) const;
  // The same plus row 3.
  cVector Apply(const cVector& v) const { return ApplyAxes(v) + Trans(); }
  // Rotations about x, y and z from the fast cosine.
  void BuildRotate(const cVector& r);
};

struct cQuat {
  float x = 0, y = 0, z = 0, w = 1;

  void Set(float ax, float ay, float az, float aw) { x = ax, y = ay, z = az, w = aw; }
  void FromMatrix(const cMatrix& m);
  void ToMatrix(cMatrix& m) const;
  void Slerp(cQuat a, cQuat b, float t);
};

// Red in the lowest byte, then green, blue, alpha in the highest.
struct cColour8 {
  uint32_t rgba = 0;

  cColour8() = default;
  explicit cColour8(uint32_t packed) : rgba(packed) {}
  cColour8(unsigned r, unsigned g, unsigned b, unsigned a) { SetRGBA(r, g, b, a); }

  void SetRGBA(unsigned r, unsigned g, unsigned b, unsigned a) {
    rgba = (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16 | (a & 0xFFu) << 24;
  }
  unsigned Channel(int i) const { return rgba >> (8 * i) & 0xFFu; }
  unsigned R() const { return Channel(0); }
  unsigned G() const { return Channel(1); }
  unsigned B() const { return Channel(2); }
  unsigned A() const { return Channel(3); }

  // Each channel (c × s) / 256, at most 255.
  cColour8 operator*(unsigned char s) const;
  // Each channel (a × b) / 256, at most 255.
  cColour8 operator*(cColour8 b) const;
  cColour8& operator*=(cColour8 b) { return *this = *this * b; }
  // operator*(unsigned char) with trunc(255 f).
  cColour8 operator*(float f) const;
  // Each channel the difference, at least 0.
  cColour8& operator-=(cColour8 b);
  void SetA(unsigned a) { rgba = (rgba & 0x00FFFFFFu) | (a & 0xFFu) << 24; }
  // Each channel the truncated float, low 8 bits.
  void SetRGBA(const cVector& v);
  // Each channel the sum, at most 255.
  cColour8 operator+(cColour8 b) const;
  cColour8& operator+=(cColour8 b) { return *this = *this + b; }
  // a × (255 − w) + b × w with w = trunc(255 t), through the two operators above.
  void Lerp(cColour8 a, cColour8 b, float t);
};

struct sProfilerCounter {
  uint32_t average = 0, count = 0, start = 0, total = 0, last = 0, largest = 0;
  bool running = false;

  void Init() { *this = sProfilerCounter(); }
  void Stop(uint32_t now);
  void Update(uint32_t value) {
    start = 0;
    running = true;
    Stop(value);
  }
};

// Taylor coefficients of the fast trigonometry, filled by PyrelTrigInit.
extern float gQtrigCosMults[8];
extern float gQtrigSinMults[8];
extern float gQtrigTanMults[8];
extern float gQtrigAtanMults[8];
extern float gQtrigAsinMults[8];
extern float gQtrigCos2Mults[8];
extern cVector gQtrigSinCosMults;  // 1/(2π), π, 2π, π/2
extern cVector gQtrigTanPies;      // 1/π, π/2, π, 0
void PyrelTrigInit();

// trunc(v) as an integer, defined for every float: not-a-number gives 0 and
// values beyond ±2^62 are held there, so damaged data cannot reach undefined
// conversions.
inline int64_t PyrelTrunc(float v) {
  if (!(v == v)) return 0;
  if (v >= 4.6e18f) return int64_t(1) << 62;
  if (v <= -4.6e18f) return -(int64_t(1) << 62);
  return int64_t(v);
}

// Fast cosine for angles from 0 upwards (callers pass 0 to 2π).
float qcosf(float x);
inline float fmin2(float a, float b) { return a < b ? a : b; }
inline float fmax2(float a, float b) { return a > b ? a : b; }
