#include "ui/frontend/qip.h"

long long Qip::sElapsedMs = 0;
