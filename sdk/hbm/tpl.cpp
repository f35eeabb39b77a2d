// The stand-in's image containers: a header, a table of images and their texels
// in GX layout, bound in place.
#include <cstring>

#include "sdk/hbm/hbm.h"

struct TPLPalette {
  char magic[4];
  uint8_t size[4];
  uint8_t count[4];
  // then per image: width, height (16-bit), format, offset (32-bit)
};

namespace {

constexpr int kMaxImages = 64;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Bytes of an image of the format, 0 for formats the container does not carry.
uint32_t ImageBytes(uint32_t format, uint32_t w, uint32_t h) {
  const uint32_t w4 = (w + 3) & ~3u, h4 = (h + 3) & ~3u, w8 = (w + 7) & ~7u;
  switch (format) {
    case GX_TF_I8: case GX_TF_IA4: return w8 * h4;
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: return w4 * h4 * 2;
    case GX_TF_RGBA8: return w4 * h4 * 4;
    default: return 0;
  }
}

// The bound files: the address and what was checked.
struct Bound {
  const TPLPalette* file = nullptr;
  uint32_t size = 0;
};
Bound gBound[8];
int gNext = 0;

const Bound* Find(const TPLPalette* file) {
  for (const Bound& b : gBound)
    if (b.file == file && file != nullptr) return &b;
  return nullptr;
}

}  // namespace

bool TPLBind(TPLPalette* file, uint32_t size) {
  if (file == nullptr || size < 12 || std::memcmp(file->magic, "BTPL", 4) != 0) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(file);
  const uint32_t total = Be32(file->size), count = Be32(file->count);
  if (total > size || count == 0 || count > uint32_t(kMaxImages) || 12 + count * 12 > total) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 12 + i * 12;
    const uint32_t w = Be16(e), h = Be16(e + 2), format = Be32(e + 4), offset = Be32(e + 8);
    const uint32_t bytes = ImageBytes(format, w, h);
    if (w == 0 || h == 0 || w > 1024 || h > 1024 || bytes == 0 || (offset & 31) != 0) return false;
    if (offset < 12 + count * 12 || uint64_t(offset) + bytes > total) return false;
  }
  Bound* slot = const_cast<Bound*>(Find(file));
  if (slot == nullptr) slot = &gBound[gNext++ % 8];
  slot->file = file;
  slot->size = total;
  return true;
}

bool TPLGetGXTexObjFromPalette(TPLPalette* file, GXTexObj* obj, uint32_t id) {
  const Bound* b = Find(file);
  if (b == nullptr || obj == nullptr || id >= Be32(file->count)) return false;
  const uint8_t* e = reinterpret_cast<const uint8_t*>(file) + 12 + id * 12;
  GXInitTexObj(obj, reinterpret_cast<uint8_t*>(file) + Be32(e + 8), Be16(e), Be16(e + 2), GXTexFmt(Be32(e + 4)),
               GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return true;
}
