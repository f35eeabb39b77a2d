// What the display copy and the texture copy share: the copy rectangle's
// clamp to the frame buffer, the vertical filter's three weights and the cut
// of a copy's rows into parts for the raster threads.
#pragma once

#include <cstdint>

#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/state.h"

namespace sdk::gx {

inline void ClampRect(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
  if (left < 0) { width += left; left = 0; }
  if (top < 0) { height += top; top = 0; }
  if (left + width > Efb::kWidth) width = Efb::kWidth - left;
  if (top + height > Efb::kHeight) height = Efb::kHeight - top;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
}

// The vertical filter's weights of the rows above, at and below a line (in
// 1/64): two of the seven coefficients for the row above, three for the row
// itself, two for the row below.
struct FilterWeights {
  int32_t above, at, below;
  bool Plain() const { return above == 0 && at == 64 && below == 0; }  // the row as it is
};

inline FilterWeights WeightsOf(const CopyState& cs) {
  if (!cs.vf) return {0, 64, 0};
  return {cs.vfilter[0] + cs.vfilter[1], cs.vfilter[2] + cs.vfilter[3] + cs.vfilter[4],
          cs.vfilter[5] + cs.vfilter[6]};
}

// The first of count rows that part `part` of `parts` takes: contiguous runs.
inline int32_t PartStart(int32_t count, uint32_t part, uint32_t parts) {
  return int32_t(int64_t(count) * part / parts);
}

}  // namespace sdk::gx
