// Writes the home button menu's own files (sdk/hbm/hbmfiles.h) and the
// stand-in's image containers, from records or from readable text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/hbm/hbmfiles.h"

namespace brisko::tools::hbm {

using Bytes = std::vector<uint8_t>;

Bytes WriteLayout(const ::hbm::Layout& layout);
struct Sound {
  uint32_t rate = 32000;
  std::vector<int16_t> samples;
};
Bytes WriteSoundBank(const std::vector<Sound>& sounds);
// One RGBA8 image: width, height, texels row by row (0xRRGGBBAA).
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;
};
Bytes WriteTpl(const std::vector<Image>& images);

// Text forms, one entry a line ("#" starts a comment):
//   layout:  "background RRGGBBAA" and "button LEFT BOTTOM WIDTH HEIGHT RRGGBBAA CHOICE MESSAGE"
//   sounds:  "tone RATE SAMPLES HERTZ AMPLITUDE" (a sine)
//   icon:    "colour RRGGBBAA", then "image WIDTH HEIGHT" and HEIGHT rows of WIDTH
//            characters: "." clear, "x" the colour, "o" white
// Each false with *error naming the line when the text cannot be read.
bool LayoutFromText(const std::string& text, ::hbm::Layout* out, std::string* error);
bool SoundsFromText(const std::string& text, std::vector<Sound>* out, std::string* error);
bool ImagesFromText(const std::string& text, std::vector<Image>* out, std::string* error);

}  // namespace brisko::tools::hbm
