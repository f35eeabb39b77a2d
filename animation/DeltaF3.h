// Three-float delta-compressed channels (kind 20): translations, scales or any
// three consecutive floats of a pose.
#pragma once

#include "animation/DeltaFloatChan.h"

namespace VornGLAnim {

using DeltaF3 = DeltaFloatMap<3>;
using FnDeltaF3 = FnDeltaFloatChan<3>;
extern template struct DeltaFloatMap<3>;
extern template class FnDeltaFloatChan<3>;

}  // namespace VornGLAnim
