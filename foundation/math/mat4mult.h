// The product of two row-major 4x4 float matrices, a row of the result at a
// time: each element is summed in the same order as the plain loop
// (a(r,0)b(0,c) + a(r,1)b(1,c) + a(r,2)b(2,c) + a(r,3)b(3,c)), so the result
// is the same to the bit. out may be a or b.
#pragma once

#include <cstring>

namespace Vorn::Math {

inline void Mult4x4(const float* a, const float* b, float* out) {
  using Row = float __attribute__((vector_size(16)));
  Row b0, b1, b2, b3;
  std::memcpy(&b0, b, 16);
  std::memcpy(&b1, b + 4, 16);
  std::memcpy(&b2, b + 8, 16);
  std::memcpy(&b3, b + 12, 16);
  Row t[4];
  for (int r = 0; r < 4; ++r) {
    const float* ar = a + 4 * r;
    t[r] = ar[0] * b0 + ar[1] * b1 + ar[2] * b2 + ar[3] * b3;
  }
  std::memcpy(out, t, sizeof t);
}

}  // namespace Vorn::Math
