/*
 * Checks the keyboard's two big-endian resource files and serves their contents. A layout is
 * copied into a Layout, so its bytes are no longer needed after parsing; a font keeps pointing
 * into the caller's buffer, where each lookup searches the glyphs from the start. The accessor
 * ties the two together for the keyboard.
 */
#include <cstring>

#include "sdk/swkbd/swkbd.h"

namespace swkbd {
namespace {

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

bool ParseLayout(const void* data, uint32_t size, Layout* out) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (p == nullptr || out == nullptr || size < 8 || std::memcmp(p, "SKBD", 4) != 0 || Be16(p + 4) != 1) return false;
  Layout l;
  l.rows = Be16(p + 6);
  if (l.rows < 1 || l.rows > kMaxRows) return false;
  uint32_t at = 8;
  for (int r = 0; r < l.rows; ++r) {
    if (at + 2 > size) return false;
    l.keys[r] = Be16(p + at);
    at += 2;
    // A first row of 10 keys has its count at offset 8, so at is now 10 and size must be at least
    // 30.
    if (l.keys[r] < 1 || l.keys[r] > kMaxKeys || at + 2u * uint32_t(l.keys[r]) > size) return false;
    for (int k = 0; k < l.keys[r]; ++k, at += 2) l.code[r][k] = char16_t(Be16(p + at));
  }
  *out = l;
  return true;
}

bool FontResource::Set(const void* data, uint32_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (p == nullptr || size < 8 || std::memcmp(p, "SKBF", 4) != 0) return false;
  const int w = p[4], h = p[5], count = Be16(p + 6);
  if (w < 1 || w > 32 || h < 1 || h > 32 || count > 512) return false;
  const int rowBytes = (w + 7) / 8;
  // An 8 by 8 font takes 2 + 8 bytes a glyph, so 100 glyphs need 1008. Glyph and Pixel rely on
  // this check.
  if (8u + uint32_t(count) * uint32_t(2 + rowBytes * h) > size) return false;
  mData = p;
  mWidth = w;
  mHeight = h;
  mCount = count;
  mRowBytes = rowBytes;
  return true;
}

const uint8_t* FontResource::Glyph(char16_t c) const {
  if (mData == nullptr) return nullptr;
  const int stride = 2 + mRowBytes * mHeight;
  for (int i = 0; i < mCount; ++i) {
    const uint8_t* g = mData + 8 + i * stride;
    if (Be16(g) == c) return g + 2;
  }
  return nullptr;
}

bool FontResource::Pixel(char16_t c, int x, int y) const {
  const uint8_t* g = Glyph(c);
  if (g == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return false;
  // x = 10 reads the row's byte 1, shifted right by 5.
  return (g[y * mRowBytes + x / 8] >> (7 - x % 8)) & 1;
}

bool ArchiveAccessor::Attach(const void* data, uint32_t size, const char* root) {
  if (root == nullptr || std::strcmp(root, "arc") != 0) return false;
  mAttached = ParseLayout(data, size, &mLayout);
  return mAttached;
}

bool ArchiveAccessor::RegisterFont(const char* name, FontResource* font) {
  if (name == nullptr || font == nullptr) return false;
  mFont = font;
  return true;
}

}  // namespace swkbd
