#include "audio/game/AuHelpers.h"

#include <cmath>

#include "foundation/math/mat4math.h"

namespace AuHelpers {

int GetAzimuth(const hmVector3& listener, const hmVector3& forward, const hmVector3& target) {
  hmVector3 f = forward;
  f.y = 0.0f;
  hmVector3 d;
  d.x = target.x - listener.x;
  d.y = 0.0f;
  d.z = target.z - listener.z;
  const float lf = std::sqrt(f.x * f.x + f.z * f.z);
  const float ld = std::sqrt(d.x * d.x + d.z * d.z);
  // Dividing by a zero length would give NaN angles, whose conversion to an
  // integer is undefined; such a sound is taken as straight ahead.
  if (!(lf > 0.0f) || !(ld > 0.0f)) return 0;
  f.x /= lf, f.z /= lf;
  d.x /= ld, d.z /= ld;
  const float af = hmATan(f.z, f.x);
  const float at = hmATan(d.z, d.x);
  int value = static_cast<int>((at - af) * 57.29578f * 65535.0f / 360.0f);
  while (value > 65535) value -= 65535;
  while (value < 0) value += 65535;
  return value;
}

}  // namespace AuHelpers
