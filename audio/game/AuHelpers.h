// Direction of a sound in the ground plane: 0 to 65535 for a full turn, 0
// straight ahead.
#pragma once

struct hmVector3;

namespace AuHelpers {
// Azimuth of `target` heard from `listener` facing `forward`. A zero-length
// ground vector (target at the listener, or a vertical forward) gives 0.
int GetAzimuth(const hmVector3& listener, const hmVector3& forward, const hmVector3& target);
}  // namespace AuHelpers
