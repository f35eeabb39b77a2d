// Uncompressed 24-bit TGA files: an 18-byte header, rows from the top, each
// pixel blue, green, red.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VideoCapture {

class TargaWriter {
 public:
  static constexpr int kHeaderSize = 18;
  static constexpr uint8_t kImageType = 2;       // uncompressed true colour
  static constexpr uint8_t kPixelDepth = 24;
  static constexpr uint8_t kDescriptor = 0x20;   // rows stored from the top

  // Writes name + ".tga" from pixels of 32-bit words (alpha in the top byte,
  // then red, green, blue; the console's long). True when every byte of the file was written.
  static bool SaveFile(const char* name, const uint32_t* pixels, unsigned int width, unsigned int height);
  // The whole file into out, which holds FileSize(width, height) bytes.
  static void Build(uint8_t* out, const uint32_t* pixels, unsigned int width, unsigned int height);
  static size_t FileSize(unsigned int width, unsigned int height) {
    return kHeaderSize + 3u * static_cast<size_t>(width) * height;
  }
};

}  // namespace VideoCapture
