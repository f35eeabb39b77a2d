/*
 * Turns a text description into analysis bytes: Parse gathers the half period and the samples,
 * then Analyse writes a six-byte header and one shift per whole period. Analyse compares the start
 * of each period with pieces from half a period to a whole period later and keeps the shift with
 * the least mean squared difference.
 */
#include "tools/stretch/stretch.h"

#include <algorithm>
#include <sstream>

namespace stretch {

std::vector<uint8_t> Analyse(const std::vector<int16_t>& samples, int half) {
  half = std::clamp(half, 1, 255);
  const int period = 2 * half;
  const uint32_t length = uint32_t(samples.size());
  std::vector<uint8_t> out = {0, uint8_t(half), uint8_t(length >> 24), uint8_t(length >> 16),
                              uint8_t(length >> 8), uint8_t(length)};
  // Samples after the last whole period get no byte: with half 4, 20 samples give two.
  for (size_t start = 0; start + size_t(period) <= samples.size(); start += size_t(period)) {
    // The shift whose piece lines up best with the period's start.
    int best = 0;
    double bestError = -1.0;
    for (int extra = 0; extra <= half; ++extra) {
      const size_t s = size_t(half + extra);
      double error = 0.0;
      int n = 0;
      for (size_t i = 0; i < size_t(half) && start + s + i < samples.size(); ++i, ++n) {
        const double d = double(samples[start + i]) - double(samples[start + s + i]);
        error += d * d;
      }
      if (n > 0) error /= n;
      // The strict comparison keeps the smallest shift on a tie, so constant sound gives 0.
      if (bestError < 0.0 || error < bestError) bestError = error, best = extra;
    }
    out.push_back(uint8_t(best));
  }
  return out;
}

bool Parse(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int half = 0;
  std::vector<int16_t> samples;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "half" && (words >> half) && half >= 1 && half <= 255) continue;
    if (word == "samples") {
      for (long v; words >> v;) samples.push_back(int16_t(std::clamp(v, -32768L, 32767L)));
      // The end of the line sets eof; a word like x stops the loop without it and becomes an
      // error.
      if (words.eof()) continue;
    }
    *error = "line " + std::to_string(number) + ": not a half period or samples";
    return false;
  }
  if (half == 0) {
    *error = "no half period";
    return false;
  }
  *out = Analyse(samples, half);
  return true;
}

}  // namespace stretch
