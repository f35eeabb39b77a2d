// One-float delta-compressed channels (kind 21): any single float of a pose, or
// of a weight or velocity array.
#pragma once

#include "animation/DeltaFloatChan.h"

namespace VornGLAnim {

using DeltaF1 = DeltaFloatMap<1>;
using FnDeltaF1 = FnDeltaFloatChan<1>;
extern template struct DeltaFloatMap<1>;
extern template class FnDeltaFloatChan<1>;

}  // namespace VornGLAnim
