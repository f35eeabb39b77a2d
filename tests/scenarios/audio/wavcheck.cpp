// wavcheck WAV FROM_MS TO_MS sound|silence|steady: whether the 32000 Hz 16-bit
// stereo file holds sound (a sample of magnitude 64 or more), nothing but zeros,
// or sound in every 10 ms of [FROM_MS, TO_MS); TO_MS -1 is the file's end. Exit
// 0 when it does.
// wavcheck WAV FROM_MS TO_MS tone|notone HZ: whether some 20 ms slice of
// [FROM_MS, TO_MS) holds a tone of HZ (the left channel's component at HZ) of
// amplitude 8000 or more, the test disc's UI tones at full volume, or no
// slice does.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The amplitude of the component at hz of the left channel over frames
// [from, from + count) (Goertzel's recurrence).
double ToneAmplitude(const std::vector<unsigned char>& b, long from, long count, double hz) {
  const double c = 2.0 * std::cos(2.0 * M_PI * hz / 32000.0);
  double s1 = 0.0, s2 = 0.0;
  for (long f = from; f < from + count; ++f) {
    const size_t i = 44 + size_t(f) * 4;
    const double s0 = double(short(b[i] | b[i + 1] << 8)) + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / double(count);
}

int Tone(const char* name, const std::vector<unsigned char>& b, long from, long to, double hz, bool want) {
  constexpr long kSlice = 640;
  double peak = 0.0;
  long at = -1;
  for (long f = from; f + kSlice <= to; f += kSlice / 2) {
    const double a = ToneAmplitude(b, f, kSlice, hz);
    if (a > peak) peak = a, at = f;
  }
  std::printf("%s [%ld, %ld) ms at %.1f Hz: strongest %.0f at %.1f ms\n", name, from / 32, to / 32, hz, peak,
              double(at) / 32.0);
  return (peak >= 8000.0) == want ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44) return 2;
  const long frames = long(b.size() - 44) / 4;
  const long from = std::atol(argv[2]) * 32;
  const long to = std::atol(argv[3]) < 0 ? frames : std::min(frames, std::atol(argv[3]) * 32);
  if (argc == 6) {
    const bool want = std::strcmp(argv[4], "tone") == 0;
    if (!want && std::strcmp(argv[4], "notone") != 0) return 2;
    return Tone(argv[1], b, from, to, std::atof(argv[5]), want);
  }
  const bool steady = std::strcmp(argv[4], "steady") == 0;
  const bool wantSound = steady || std::strcmp(argv[4], "sound") == 0;
  int peak = 0, slicePeak = 0;
  long at = -1, quietSlices = 0;
  for (long f = from; f < to; ++f) {
    for (int c = 0; c < 2; ++c) {
      const size_t i = 44 + size_t(f) * 4 + size_t(c) * 2;
      const int s = int(short(b[i] | b[i + 1] << 8));
      if (std::abs(s) > peak) peak = std::abs(s), at = f;
      slicePeak = std::max(slicePeak, std::abs(s));
    }
    if ((f - from) % 320 == 319 || f == to - 1) {
      if (slicePeak < 64) ++quietSlices;
      slicePeak = 0;
    }
  }
  std::printf("%s [%s, %s) ms of %ld: peak %d at %.1f ms, %ld quiet 10 ms slices\n", argv[1], argv[2], argv[3],
              frames / 32, peak, double(at) / 32.0, quietSlices);
  if (to <= from) return 1;
  if (steady) return quietSlices == 0 ? 0 : 1;
  return wantSound ? (peak >= 64 ? 0 : 1) : (peak == 0 ? 0 : 1);
}
