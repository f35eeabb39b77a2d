// wavcheck WAV FROM_MS TO_MS sound|silence|steady: whether the 32000 Hz 16-bit
// stereo file holds sound (a sample of magnitude 64 or more), nothing but zeros,
// or sound in every 10 ms of [FROM_MS, TO_MS); TO_MS -1 is the file's end. Exit
// 0 when it does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44) return 2;
  const long frames = long(b.size() - 44) / 4;
  const long from = std::atol(argv[2]) * 32;
  const long to = std::atol(argv[3]) < 0 ? frames : std::min(frames, std::atol(argv[3]) * 32);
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
