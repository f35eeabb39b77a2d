/*
 * Implements the maths that the effects library uses for rotation, blending and colour. Sines are
 * taken as the fast cosine of the angle less π/2, so BuildRotate and Slerp both rest on qcosf and
 * its coefficient table, which is built on first use. Matrices act on row vectors, and the
 * quaternion conversions follow the same convention. Colour arithmetic works channel by channel in
 * integers, dividing by 256 rather than 255, so scaling by the full 255 still darkens slightly.
 * The profiling counter at the end of a measurement folds the elapsed time into a running average.
 */
#include "effects/pyrelfx/pyrelmaths.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.57079632679490f;

bool gTrigBuilt = false;

// Kept in float because PyrelTrigInit asks for values up to 17!, about 3.6e14, which a 32-bit
// integer cannot hold.
float Factorial(int n) {
  float f = 1;
  for (int i = 2; i <= n; ++i) f *= float(i);
  return f;
}

// x(1 + 0.43158 x²) / (1 + 0.764439 x² + 0.0583194 x⁴), folded for |x| > 1.
float ApproxAtan(float x) {
  auto core = [](float v) {
    const float v2 = v * v;
    return v * (1 + 0.43158f * v2) / (1 + 0.764439f * v2 + 0.0583194f * v2 * v2);
  };
  // Uses atan(x) = π/2 − atan(1/x) to keep the fraction within |v| ≤ 1. For x = 2, core(0.5) is
  // about 0.4636 and the result about 1.1071.
  if (x > 1) return kHalfPi - core(1 / x);
  if (x < -1) return -kHalfPi - core(1 / x);
  return core(x);
}

// One reciprocal-square-root estimate refined by one Newton step, times v.
float ApproxSqrt(float v) {
  // Zero and negative input, which rounding can produce, must leave before the bit estimate, which
  // is meaningful only for positive floats.
  if (v <= 0) return 0;
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  bits = 0x5F3759DFu - (bits >> 1);
  float r;
  std::memcpy(&r, &bits, 4);
  r = r * (1.5f - 0.5f * v * r * r);
  return v * r;
}
}  // namespace

// These tables hold zeros until PyrelTrigInit has run. qcosf triggers that itself; code that reads
// a table directly must make the call first.
float gQtrigCosMults[8];
float gQtrigSinMults[8];
float gQtrigTanMults[8];
float gQtrigAtanMults[8];
float gQtrigAsinMults[8];
float gQtrigCos2Mults[8];
cVector gQtrigSinCosMults;
cVector gQtrigTanPies;

void PyrelTrigInit() {
  // Maclaurin series: cos (−1/2!, 1/4!, ...), sin (−1/3!, 1/5!, ...), atan
  // (−1/3, 1/5, ...), asin and tan by their standard coefficients.
  static const float kTan[8] = {1.0f / 3, 2.0f / 15, 17.0f / 315, 62.0f / 2835,
                                1382.0f / 155925, 21844.0f / 6081075, 929569.0f / 638512875,
                                6404582.0f / 10854718875.0f};
  float asin = 1;
  for (int k = 0; k < 8; ++k) {
    const float sign = (k % 2 == 0) ? -1.0f : 1.0f;
    gQtrigCosMults[k] = sign / Factorial(2 * (k + 1));
    gQtrigSinMults[k] = sign / Factorial(2 * (k + 1) + 1);
    gQtrigAtanMults[k] = sign / float(2 * (k + 1) + 1);
    gQtrigTanMults[k] = kTan[k];
    // asin: (2n)! / (4^n (n!)² (2n + 1)) for n = k + 1.
    const int n = k + 1;
    // The running product avoids large factorials: n = 1 gives 1/2 and the coefficient 1/6, n = 2
    // gives 3/8 and 3/40.
    asin *= float(2 * n - 1) / float(2 * n);
    gQtrigAsinMults[k] = asin / float(2 * n + 1);
    gQtrigCos2Mults[k] = gQtrigCosMults[k];
  }
  gQtrigSinCosMults.Set(1 / kTwoPi, kPi, kTwoPi, kHalfPi);
  gQtrigTanPies.Set(1 / kPi, kHalfPi, kPi, 0);
  gTrigBuilt = true;
}

float qcosf(float x) {
  if (!gTrigBuilt) PyrelTrigInit();
  // Whole turns are removed, then the angle is mirrored about π and about π/2, so from 0 upwards
  // the series sees at most π/2. For x = 4, a is 2.283 and back 0.858, so the result is
  // −cos(0.858), about −0.654. A small negative angle is not folded, but only its square enters
  // the series.
  const float k = std::trunc(x * 0.159155f);
  const float xr = x - k * kTwoPi;
  const float a = fmin2(xr, kTwoPi - xr);
  const float back = kPi - a;
  const bool negative = back < a;
  const float y = negative ? back : a;
  const float y2 = y * y;
  // The sum starts at 1 because the table leaves out the constant term; p then runs through y², y⁴
  // and on to y¹⁶.
  float sum = 1, p = 1;
  for (float c : gQtrigCosMults) {
    p *= y2;
    sum += c * p;
  }
  return negative ? -sum : sum;
}

// Blends w too, unlike the arithmetic operators. t is not clamped, so values outside 0 to 1
// extrapolate.
void cVector::Lerp4(const cVector& a, const cVector& b, float t) {
  x = a.x + t * (b.x - a.x);
  y = a.y + t * (b.y - a.y);
  z = a.z + t * (b.z - a.z);
  w = a.w + t * (b.w - a.w);
}

void cVector::FromU32(uint32_t rgba) {
  Set(float(rgba & 0xFF), float(rgba >> 8 & 0xFF), float(rgba >> 16 & 0xFF), float(rgba >> 24));
}

uint32_t cVector::ToU32() const {
  // Keeps the low byte instead of saturating: 255.9 gives 255, but 256 gives 0 and −1 gives 255.
  // Clamp beforehand if the value can leave the range.
  auto c = [](float v) { return uint32_t(PyrelTrunc(v)) & 0xFFu; };
  return c(x) | c(y) << 8 | c(z) << 16 | c(w) << 24;
}

cMatrix cMatrix::Identity() {
  cMatrix m;
  m.row[0].Set(1, 0, 0, 0);
  m.row[1].Set(0, 1, 0, 0);
  m.row[2].Set(0, 0, 1, 0);
  m.row[3].Set(0, 0, 0, 1);
  return m;
}

void cMatrix::BuildTranslation(const cVector& v) {
  *this = Identity();
  row[3].Set(v.x, v.y, v.z, 1);
}

// With row vectors the left matrix acts first. The product is built in a separate matrix, so
// assigning it back to an operand works.
cMatrix cMatrix::operator*(const cMatrix& b) const {
  cMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(i, k) * b.At(k, j);
      r.At(i, j) = s;
    }
  return r;
}

// Row-vector convention: the rotation's rows are the images of the axes.
void cQuat::FromMatrix(const cMatrix& m) {
  const float m00 = m.At(0, 0), m11 = m.At(1, 1), m22 = m.At(2, 2);
  const float trace = m00 + m11 + m22;
  // Each branch divides by four times the component it finds first, and the tests pick one that is
  // not near zero. A half turn about x has the diagonal 1, −1, −1 and trace −1; the second branch
  // then gives s = 4, x = 1 and w = 0. The input must be a pure rotation without scale.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    w = 0.25f * s;
    x = (m.At(1, 2) - m.At(2, 1)) / s;
    y = (m.At(2, 0) - m.At(0, 2)) / s;
    z = (m.At(0, 1) - m.At(1, 0)) / s;
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    x = 0.25f * s;
    w = (m.At(1, 2) - m.At(2, 1)) / s;
    y = (m.At(0, 1) + m.At(1, 0)) / s;
    z = (m.At(2, 0) + m.At(0, 2)) / s;
  } else if (m11 > m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    y = 0.25f * s;
    w = (m.At(2, 0) - m.At(0, 2)) / s;
    x = (m.At(0, 1) + m.At(1, 0)) / s;
    z = (m.At(1, 2) + m.At(2, 1)) / s;
  } else {
    const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
    z = 0.25f * s;
    w = (m.At(0, 1) - m.At(1, 0)) / s;
    x = (m.At(2, 0) + m.At(0, 2)) / s;
    y = (m.At(1, 2) + m.At(2, 1)) / s;
  }
}

// Expects a unit quaternion. The whole matrix is overwritten, including row 3, so a translation
// has to be set afterwards.
void cQuat::ToMatrix(cMatrix& m) const {
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
  m.row[0].Set(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0);
  m.row[1].Set(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0);
  m.row[2].Set(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0);
  m.row[3].Set(0, 0, 0, 1);
}

// Takes both ends by value, so the target may also be one of them. The inputs should be unit
// quaternions, and the result is not renormalised.
void cQuat::Slerp(cQuat a, cQuat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  float flip = 1;
  // q and −q are the same rotation, so a negative dot product is flipped to travel the shorter
  // arc.
  if (d < 0) {
    d = -d;
    flip = -1;
  }
  float wa, wb;
  // Nearly equal inputs make the sine in the divisor vanish, so plain linear weights are used
  // instead.
  if (d > 0.999999f) {
    wa = 1 - t;
    wb = t;
  } else {
    // Gets the arc cosine of d from its tangent; d = 0 would divide by zero and is π/2 directly.
    // With d = 0.5 and t = 0.5, theta is π/3 and both weights come to about 0.577.
    const float theta = d == 0 ? kHalfPi : ApproxAtan(ApproxSqrt(1 - d * d) / d);
    const float s = qcosf(theta - kHalfPi);
    wa = qcosf((1 - t) * theta - kHalfPi) / s;
    wb = qcosf(t * theta - kHalfPi) / s;
  }
  wb *= flip;
  x = wa * a.x + wb * b.x;
  y = wa * a.y + wb * b.y;
  z = wa * a.z + wb * b.z;
  w = wa * a.w + wb * b.w;
}

cColour8 cColour8::operator*(unsigned char s) const {
  cColour8 r;
  for (int i = 0; i < 4; ++i) {
    // 255 × 255 / 256 is 254, so a full channel at full scale loses one step.
    unsigned c = Channel(i) * s / 256;
    if (c > 255) c = 255;
    r.rgba |= c << (8 * i);
  }
  return r;
}

cColour8 cColour8::operator+(cColour8 b) const {
  cColour8 r;
  for (int i = 0; i < 4; ++i) {
    unsigned c = Channel(i) + b.Channel(i);
    // Clamping each channel keeps a carry from spilling into the next: 200 + 100 stays at 255.
    if (c > 255) c = 255;
    r.rgba |= c << (8 * i);
  }
  return r;
}

void cColour8::Lerp(cColour8 a, cColour8 b, float t) {
  const float wt = std::trunc(255 * t);
  // Clamped while still a float, since converting an out-of-range float to unsigned is undefined.
  // Both products round down: at t = 0.5, w is 127 and blending 200 with 200 gives 100 + 99 = 199.
  const unsigned w = wt <= 0 ? 0u : wt >= 255 ? 255u : unsigned(wt);
  *this = a * static_cast<unsigned char>(255 - w) + b * static_cast<unsigned char>(w);
}

void sProfilerCounter::Stop(uint32_t now) {
  if (!running) return;
  last = now - start;
  // Unsigned wrap-around shows up as a smaller sum. The average then restarts from this sample,
  // and since count is at least 1 the division below is defined.
  if (total + last < total) {
    total = last;
    count = 1;
  } else {
    total += last;
    ++count;
  }
  average = total / count;
  if (last > largest) largest = last;
  running = false;
}

float cVector::Length() const { return std::sqrt(x * x + y * y + z * z); }

void cVector::Normalise() {
  const float l = Length();
  if (l > 0) {
    x /= l;
    y /= l;
    z /= l;
  }
}

cVector cMatrix::ApplyAxes(const cVector& v) const {
  return cVector(v.x * row[0].x + v.y * row[1].x + v.z * row[2].x, v.x * row[0].y + v.y * row[1].y + v.z * row[2].y,
                 v.x * row[0].z + v.y * row[1].z + v.z * row[2].z);
}

// A row vector is turned about x first, then y, then z. A quarter turn about z takes (1, 0, 0) to
// (0, −1, 0). Row 3 is reset, so set the translation afterwards.
void cMatrix::BuildRotate(const cVector& r) {
  constexpr float kHalf = 1.57079632679490f;
  const float cx = qcosf(r.x), sx = qcosf(r.x - kHalf);
  const float cy = qcosf(r.y), sy = qcosf(r.y - kHalf);
  const float cz = qcosf(r.z), sz = qcosf(r.z - kHalf);
  row[0].Set(cy * cz, -cy * sz, sy, 0);
  row[1].Set(cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy, 0);
  row[2].Set(sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy, 0);
  row[3].Set(0, 0, 0, 1);
}

cColour8 cColour8::operator*(cColour8 b) const {
  cColour8 r;
  for (int i = 0; i < 4; ++i) {
    unsigned c = Channel(i) * b.Channel(i) / 256;
    if (c > 255) c = 255;
    r.rgba |= c << (8 * i);
  }
  return r;
}

cColour8 cColour8::operator*(float f) const {
  // A factor above 1 is held at 255, so this operator cannot brighten a colour.
  const float v = std::trunc(255 * f);
  return *this * static_cast<unsigned char>(v <= 0 ? 0 : v >= 255 ? 255 : v);
}

cColour8& cColour8::operator-=(cColour8 b) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned a = Channel(i), c = b.Channel(i);
    // Compared before subtracting, because the unsigned difference would otherwise wrap. Alpha is
    // reduced like the other channels.
    out |= (a > c ? a - c : 0u) << (8 * i);
  }
  rgba = out;
  return *this;
}

void cColour8::SetRGBA(const cVector& v) {
  // Wraps as ToU32 does: 300 becomes 44.
  auto c = [](float f) { return uint32_t(PyrelTrunc(f)) & 0xFFu; };
  rgba = c(v.x) | c(v.y) << 8 | c(v.z) << 16 | c(v.w) << 24;
}
