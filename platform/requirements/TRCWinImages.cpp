// The images built into the program for the disc error window and the battery
// icons: drawn here once, at first use, into shape files of one and of four
// RGBA8 images, so they are there when the disc is not.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/requirements/TRCWiiWin.h"

namespace {

using Pixel = uint32_t;  // RGBA
using Painter = Pixel (*)(int x, int y, int w, int h, int index);

void Put32BE(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// A shape file of count images of w x h, each block placed so its texels start
// on a 32-byte boundary, texels in the GX RGBA8 tile order.
std::vector<unsigned char> Build(int count, int w, int h, Painter paint) {
  const size_t texels = size_t(w) * size_t(h) * 4;
  size_t at = 16 + 8 * size_t(count);
  std::vector<size_t> blocks;
  for (int i = 0; i < count; ++i) {
    at = ((at + 16 + 31) & ~size_t(31)) - 16;
    blocks.push_back(at);
    at += 16 + texels;
  }
  std::vector<unsigned char> f(at + 32, 0);
  std::memcpy(f.data(), "SHPG", 4);
  const uint32_t size = uint32_t(f.size());
  f[4] = uint8_t(size), f[5] = uint8_t(size >> 8), f[6] = uint8_t(size >> 16), f[7] = uint8_t(size >> 24);
  Put32BE(&f[8], uint32_t(count));
  std::memcpy(&f[12], "G359", 4);
  for (int i = 0; i < count; ++i) {
    unsigned char* e = &f[16 + 8 * size_t(i)];
    e[0] = 'i', e[1] = 'm', e[2] = 'g', e[3] = char('0' + i);
    Put32BE(e + 4, uint32_t(blocks[size_t(i)]));
    unsigned char* b = &f[blocks[size_t(i)]];
    Put32BE(b, 0x16u << 24);
    b[4] = uint8_t(w >> 8), b[5] = uint8_t(w), b[6] = uint8_t(h >> 8), b[7] = uint8_t(h);
    unsigned char* t = b + 16;
    for (int by = 0; by < h; by += 4)
      for (int bx = 0; bx < w; bx += 4) {
        for (int k = 0; k < 16; ++k) {
          const Pixel p = paint(bx + k % 4, by + k / 4, w, h, i);
          t[2 * k] = uint8_t(p), t[2 * k + 1] = uint8_t(p >> 24);
          t[32 + 2 * k] = uint8_t(p >> 16), t[32 + 2 * k + 1] = uint8_t(p >> 8);
        }
        t += 64;
      }
  }
  return f;
}

// The box: a light panel with a blue frame of 3 texels and rounded corners.
Pixel Box(int x, int y, int w, int h, int) {
  const int r = 8;
  const int cx = x < r ? r - x : x >= w - r ? x - (w - r - 1) : 0;
  const int cy = y < r ? r - y : y >= h - r ? y - (h - r - 1) : 0;
  if (cx * cx + cy * cy > r * r) return 0;
  const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3 || cx * cx + cy * cy > (r - 3) * (r - 3);
  return edge ? 0x3050C0FFu : 0xF0F0F8F0u;
}

// A battery: outline, terminal, and one red bar; the remote's number in dots.
Pixel Battery(int x, int y, int, int, int index) {
  for (int d = 0; d <= index; ++d)
    if (x >= 24 + 6 * d && x < 28 + 6 * d && y >= 14 && y < 18) return 0xFFFFFFFFu;
  if (x >= 4 && x < 52 && y >= 6 && y < 26) {
    if (x < 6 || x >= 50 || y < 8 || y >= 24) return 0xFFFFFFFFu;
    if (x >= 9 && x < 18 && y >= 11 && y < 21) return 0xE02020FFu;
    return 0x202020C0u;
  }
  if (x >= 52 && x < 56 && y >= 12 && y < 20) return 0xFFFFFFFFu;
  return 0;
}

// The file on a 32-byte boundary, as the texture unit reads it.
unsigned char* Aligned(const std::vector<unsigned char>& built) {
  auto* p = static_cast<unsigned char*>(::operator new(built.size(), std::align_val_t(32)));
  std::memcpy(p, built.data(), built.size());
  return p;
}

}  // namespace

unsigned char* WinDialogfile() {
  static unsigned char* file = Aligned(Build(1, 64, 64, Box));
  return file;
}

unsigned char* BatteryLevelIconfile() {
  static unsigned char* file = Aligned(Build(4, 64, 32, Battery));
  return file;
}
