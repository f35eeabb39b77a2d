/*
 * Writes and reads RGBA8 PNG files through libpng's simplified API, returning false with a message
 * on failure.
 */
#include "sdk/vi/png.h"

#include <png.h>

#include <cstdio>

#include "sdk/os/os.h"

bool VIHostWritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  const std::string temp = path + ".tmp";
  // The zero stride means tightly packed rows, so rgba must hold width * height * 4 bytes.
  if (!png_image_write_to_file(&image, temp.c_str(), 0, rgba, 0, nullptr)) {
    OSReport("brisko: cannot write the screenshot %s (%s)\n", path.c_str(), image.message);
    std::remove(temp.c_str());
    return false;
  }
  // A finished file or none: readers never see half a picture.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    OSReport("brisko: cannot write the screenshot %s\n", path.c_str());
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool VIHostReadPng(const std::string& path, std::vector<uint8_t>* rgba, uint32_t* width,
                   uint32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    OSReport("brisko: cannot read the picture %s (%s)\n", path.c_str(), image.message);
    return false;
  }
  // Set between the two reads: libpng converts the file's pixels to this format, and
  // PNG_IMAGE_SIZE is worked out from it.
  image.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  // A failure here leaves rgba already resized, but width and height are written only on success.
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    OSReport("brisko: damaged picture %s (%s)\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  *width = image.width;
  *height = image.height;
  return true;
}
