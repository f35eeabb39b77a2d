#include "ui/frontend/qip.h"

namespace Qip {
long long sElapsedMs = 0;
void Update(unsigned ms) { sElapsedMs += ms; }
}  // namespace Qip
