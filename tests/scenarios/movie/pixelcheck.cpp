// pixelcheck: holds pixels of a screenshot against colours worked out by hand.
//
//   pixelcheck SHOT.png X,Y,RRGGBB[,TOLERANCE] ...
//
// The screenshot passes through the console's YUV frame buffer, so a channel
// may differ from the drawn colour by the tolerance (default 1).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/vi/png.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pixelcheck SHOT.png X,Y,RRGGBB[,TOL] ...\n");
    return 2;
  }
  std::vector<uint8_t> rgba;
  uint32_t w = 0, h = 0;
  if (!VIHostReadPng(argv[1], &rgba, &w, &h)) {
    std::fprintf(stderr, "pixelcheck: cannot read %s\n", argv[1]);
    return 1;
  }
  int bad = 0;
  for (int i = 2; i < argc; ++i) {
    unsigned x = 0, y = 0, rgb = 0;
    int tolerance = 1;
    if (std::sscanf(argv[i], "%u,%u,%x,%d", &x, &y, &rgb, &tolerance) < 3 || x >= w || y >= h) {
      std::fprintf(stderr, "pixelcheck: bad point %s\n", argv[i]);
      return 2;
    }
    const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    const int want[3] = {int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255};
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(p[c]) - want[c]) > tolerance) {
        std::fprintf(stderr, "%s: (%u, %u) is %02x%02x%02x, not %06x\n", argv[1], x, y, p[0], p[1], p[2], rgb);
        ++bad;
        break;
      }
    }
  }
  return bad == 0 ? 0 : 1;
}
