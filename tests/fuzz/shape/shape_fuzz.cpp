// Shape files on arbitrary bytes: a file is held against its loaded size, and
// every lookup, chain walk and mip level of a file that passes lies inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/system/creates.h"

namespace {

void Touch(const void* p, size_t n) {
  if (n == 0) return;
  volatile uint8_t sink = static_cast<const uint8_t*>(p)[0];
  sink = static_cast<const uint8_t*>(p)[n - 1];
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exactly sized copy, so any read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  const uint32_t n = static_cast<uint32_t>(file.size());
  if (!SHAPE_check(file.data(), n)) return 0;
  const int count = SHAPE_count(file.data());
  char name[5] = {};
  for (int i = 0; i < count && i < 256; ++i) {
    SHAPE* image = SHAPE_image(file.data(), i);
    if (image == nullptr) __builtin_trap();  // the check passed every entry
    SHAPE_name(file.data(), i, name);
    const char* longName = SHAPE_longname(image);
    if (longName != nullptr) Touch(longName, std::strlen(longName) + 1);
    if (SHAPE_locatez(file.data(), longName != nullptr ? longName : name) == nullptr) __builtin_trap();
    SHAPE* palette = SHAPE_clutinside(file.data(), n, image);
    if (palette != SHAPE_clut(image)) __builtin_trap();
    if (palette != nullptr) {
      const int bits = SHAPE_depth(palette) == 15 ? 16 : SHAPE_depth(palette);
      Touch(INLINESHAPE_data(palette), (static_cast<size_t>(bits) * palette->width.get() + 7) / 8);
    }
    const int bits = SHAPE_depth(image) == 15 ? 16 : SHAPE_depth(image);
    for (int level = 0; level < 16; ++level) {
      int w = 0, h = 0;
      const void* pixels = SHAPE_mipdata(image, level, &w, &h);
      if (pixels == nullptr) break;
      Touch(pixels, ((static_cast<size_t>(bits) * w + 7) / 8) * h);
    }
  }
  SHAPE_name(file.data(), count, name);
  return 0;
}
