// The home button menu's own files, checked against their loaded sizes. All
// numbers are big-endian.
//
// Layout archive: "HBLY", total size, background colour (RGBA), button count
// (1 to 8), then per button: left, bottom, width, height (signed 16-bit, menu
// coordinates with y up), colour (RGBA), choice (0 to 2), message number.
// Sound bank: "HBSD", total size, sound count (0 to 16), then per sound its
// sample rate and sample count, then the 16-bit samples one sound after another.
// Message table: text lines "number,text" (number 0 to 15, UTF-8 text without
// commas). Configuration: text lines "key=value" with the keys blackout_frames
// and close_frames (0 to 600), wide_scale (hundredths, 100 to 200) and
// cursor0 to cursor3 (RGBA in hexadecimal); "#" starts a comment line.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/hbm/hbm.h"

namespace hbm {

constexpr uint32_t kWorkMemory = 0x80000;
constexpr uint32_t kSoundBuffer = 0x19000;
constexpr int kMaxSounds = 16;
constexpr int kMessageSize = 64;

struct Button {
  int16_t x = 0, y = 0, w = 0, h = 0;
  uint32_t colour = 0;
  int32_t choice = 0;
  int32_t message = 0;
};
struct Layout {
  uint32_t background = 0;
  int32_t count = 0;
  Button buttons[HBM_MAX_BUTTONS];
};
struct Messages {
  int32_t count = 0;  // one past the highest number given
  char16_t text[HBM_MAX_MESSAGES][kMessageSize] = {};
};
struct Config {
  int32_t blackOutFrames = 30;
  int32_t closeFrames = 10;
  float wideScale = 1.37f;
  uint32_t cursorColour[HBM_CHANNELS] = {0x40A0FFFFu, 0xFF4040FFu, 0x40FF40FFu, 0xFFD040FFu};
};
struct SoundBank {
  int32_t count = 0;
  uint32_t rate[kMaxSounds] = {};
  uint32_t samples[kMaxSounds] = {};
  const uint8_t* data[kMaxSounds] = {};
};

// Each false, with *error saying why, when the block does not hold a sound file.
bool ReadLayout(const void* block, uint32_t size, Layout* out, std::string* error);
bool ReadMessages(const void* block, uint32_t size, Messages* out, std::string* error);
bool ReadConfig(const void* block, uint32_t size, Config* out, std::string* error);
bool ReadSoundBank(const void* block, uint32_t size, SoundBank* out, std::string* error);

}  // namespace hbm
