// Minimal form of the UI player's integration layer: it keeps the time it was
// advanced by and drives no movie.
#pragma once

namespace Qip {
void Update(unsigned ms);
extern long long sElapsedMs;
}  // namespace Qip
