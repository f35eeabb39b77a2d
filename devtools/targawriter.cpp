/*
 * Turns a block of 32-bit pixels into an uncompressed Targa image in memory and saves it in one
 * write; SaveFile allocates the buffer, has Build fill it and frees it again.
 */
#include "devtools/targawriter.h"

#include <cstdio>
#include <cstring>

#include "devtools/videocapture.h"
#include "foundation/system/asyncfile.h"

namespace VideoCapture {

// The caller provides room for the header and 3 bytes per pixel. Sizes are stored low byte first:
// a width of 640 (0x280) gives 0x80, then 0x02.
void TargaWriter::Build(uint8_t* out, const uint32_t* pixels, unsigned int width, unsigned int height) {
  std::memset(out, 0, kHeaderSize);
  out[2] = kImageType;
  out[12] = static_cast<uint8_t>(width & 0xFF);
  out[13] = static_cast<uint8_t>(width >> 8 & 0xFF);
  out[14] = static_cast<uint8_t>(height & 0xFF);
  out[15] = static_cast<uint8_t>(height >> 8 & 0xFF);
  out[16] = kPixelDepth;
  out[17] = kDescriptor;
  uint8_t* p = out + kHeaderSize;
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) {
    // The lowest byte goes first and the top byte is dropped: 0x00112233 becomes 33 22 11.
    const uint32_t word = pixels[i];
    *p++ = static_cast<uint8_t>(word & 0xFF);
    *p++ = static_cast<uint8_t>(word >> 8 & 0xFF);
    *p++ = static_cast<uint8_t>(word >> 16 & 0xFF);
  }
}

bool TargaWriter::SaveFile(const char* name, const uint32_t* pixels, unsigned int width, unsigned int height) {
  char fileName[256];
  std::snprintf(fileName, sizeof fileName, "%s%s", name, ".tga");
  const size_t size = FileSize(width, height);
  // The allocator and FILE_save take the size as an int.
  if (size > 0x7FFFFFFF) return false;
  auto* buffer = static_cast<uint8_t*>(VideoCaptureMemAlloc("tga file", static_cast<int>(size), 0));
  if (buffer == nullptr) return false;
  Build(buffer, pixels, width, height);
  const bool ok = FILE_save(fileName, buffer, static_cast<int>(size));
  VideoCaptureMemFree(buffer);
  return ok;
}

}  // namespace VideoCapture
