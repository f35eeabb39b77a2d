// The display's gamma curve as a table of the 256 channel values, shared by
// the display copy and the scan-out.
#pragma once

#include <cmath>
#include <cstdint>

namespace sdk::gx {

inline void FillGammaCurve(double gamma, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
}

}  // namespace sdk::gx
