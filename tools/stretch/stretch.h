// Writes the analysis data time stretch plays from: a half period, the sample's
// length, and for each period the extra shift (0 to the half period) at which
// the sound best matches itself, where a piece can be dropped or repeated with
// the least audible seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stretch {

// halfPeriod 1 to 255 samples.
std::vector<uint8_t> Analyse(const std::vector<int16_t>& samples, int halfPeriod);

// The text form: "half <n>" and "samples <v> ..." lines ("#" starts a comment).
bool Parse(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace stretch
