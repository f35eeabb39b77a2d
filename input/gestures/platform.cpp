/*
 * Holds the installed platform in a pointer that is never null, so callers need no check.
 */
#include "input/gestures/platform.h"

namespace Vorn::Zemba {

namespace {
EmptyPlatform sEmptyPlatform;
IPlatform* sPlatform = &sEmptyPlatform;
}  // namespace

IPlatform* GetPlatform() { return sPlatform; }

void SetPlatform(IPlatform* platform) { sPlatform = platform != nullptr ? platform : &sEmptyPlatform; }

}  // namespace Vorn::Zemba
