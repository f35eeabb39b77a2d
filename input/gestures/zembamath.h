// The small vector types and constants of the gesture recogniser.
#pragma once

#include <cmath>

namespace Vorn::Zemba::Math {

inline const float Pi = 4.0f * std::atan(1.0f);
inline const float HalfPi = Pi / 2.0f;
inline const float QuarterPi = Pi / 4.0f;
inline const float TwoPi = Pi * 2.0f;

template <class T>
struct Coordinate2 {
  T x = 0, y = 0;
  Coordinate2 operator+(const Coordinate2& o) const { return {x + o.x, y + o.y}; }
  Coordinate2 operator-(const Coordinate2& o) const { return {x - o.x, y - o.y}; }
  Coordinate2 operator*(T s) const { return {x * s, y * s}; }
  Coordinate2 operator/(T s) const { return {x / s, y / s}; }
  bool operator==(const Coordinate2& o) const { return x == o.x && y == o.y; }
  T Dot(const Coordinate2& o) const { return x * o.x + y * o.y; }
  T SquareMagnitude() const { return Dot(*this); }
  T Magnitude() const { return std::sqrt(SquareMagnitude()); }
};

template <class T>
struct Coordinate3 {
  T x = 0, y = 0, z = 0;
  Coordinate3 operator+(const Coordinate3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Coordinate3 operator-(const Coordinate3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Coordinate3 operator*(T s) const { return {x * s, y * s, z * s}; }
  T Dot(const Coordinate3& o) const { return x * o.x + y * o.y + z * o.z; }
  T SquareMagnitude() const { return Dot(*this); }
  T Magnitude() const { return std::sqrt(SquareMagnitude()); }
};

template <class T>
struct Line2 {
  Coordinate2<T> first, second;
  // Adds half the difference to the first point: (2, 4) and (6, 8) give (4, 6).
  Coordinate2<T> Centre() const { return first + (second - first) / T(2); }
  bool operator==(const Line2& o) const { return first == o.first && second == o.second; }
};

template <class T>
struct Rect {
  T left = 0, top = 0, right = 0, bottom = 0;
  // A positive margin shrinks the rectangle on each side, edges included: 0 to 10 with margin 2
  // accepts 2 to 8. A margin over half the width accepts nothing.
  bool Includes(const Coordinate2<T>& p, T margin) const {
    return left + margin <= p.x && p.x <= right - margin && top + margin <= p.y && p.y <= bottom - margin;
  }
  // Where the ray from origin along direction leaves the rectangle; false when
  // no edge lies ahead within the other axis' span.
  bool Collision(const Coordinate2<T>& origin, const Coordinate2<T>& direction, Coordinate2<T>* hit) const;
};

// The angle between two vectors in radians; 0 when either is (nearly) null.
template <class V>
float AngleBetween(const V& a, const V& b) {
  const float lengths = a.Magnitude() * b.Magnitude();
  // Lengths whose product is at most 0.0001 skip the division and leave q at 0, so the angle comes
  // out as pi/2.
  float q = lengths <= 0.0001f ? 0.0f : a.Dot(b) / lengths;
  // Rounding can push q just past 1 or -1, where acos returns NaN.
  if (q > 1.0f) q = 1.0f;
  if (q < -1.0f) q = -1.0f;
  return std::acos(q);
}

// Into [-pi, pi] by one turn either way.
inline float WrapAngle(float a) {
  // One turn is enough only up to 3 pi either way: 3.5 becomes about -2.78, while 10 becomes about
  // 3.72 and stays outside.
  if (a > Pi) a -= TwoPi;
  if (a < -Pi) a += TwoPi;
  return a;
}

// Tries the four edges and keeps the nearest crossing; hit stays untouched when none is found.
// With a rectangle from 0 to 10 on both axes, origin (5, 5) and direction (2, 1), the right edge
// has t = 2.5 and is crossed at y = 7.5, while the bottom edge has t = 5 and x = 15, which is out
// of range.
template <class T>
bool Rect<T>::Collision(const Coordinate2<T>& origin, const Coordinate2<T>& direction, Coordinate2<T>* hit) const {
  bool found = false;
  T best = 0;
  auto consider = [&](T offset, T along, T cross0, T crossAlong, T lo, T hi, bool vertical) {
    // Opposite signs mean the edge lies behind the origin.
    if ((offset > 0) != (along > 0)) return;
    const T t = offset / along;
    const T other = cross0 + t * crossAlong;
    if (other < lo || other > hi) return;
    const Coordinate2<T> p = vertical ? Coordinate2<T>{origin.x + offset, other} : Coordinate2<T>{other, origin.y + offset};
    const T d = (p - origin).SquareMagnitude();
    if (!found || d < best) {
      found = true;
      best = d;
      *hit = p;
    }
  };
  // Keeps the division by along away from a near-zero component; a ray with both components that
  // small finds no edge.
  if (std::fabs(direction.x) > T(0.00001)) {
    consider(left - origin.x, direction.x, origin.y, direction.y, top, bottom, true);
    consider(right - origin.x, direction.x, origin.y, direction.y, top, bottom, true);
  }
  if (std::fabs(direction.y) > T(0.00001)) {
    consider(top - origin.y, direction.y, origin.x, direction.x, left, right, false);
    consider(bottom - origin.y, direction.y, origin.x, direction.x, left, right, false);
  }
  return found;
}

}  // namespace Vorn::Zemba::Math
