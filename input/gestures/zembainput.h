// One frame of raw controller input for one channel of the recogniser.
#pragma once

#include <cstdint>

namespace Vorn::Zemba {

// Button bytes, in the record's order.
enum InputButton : int {
  BUTTON_LEFT = 0, BUTTON_RIGHT, BUTTON_DOWN, BUTTON_UP, BUTTON_PLUS, BUTTON_MINUS, BUTTON_HOME,
  BUTTON_A, BUTTON_B, BUTTON_1, BUTTON_2, BUTTON_C, BUTTON_Z,
  NUM_INPUT_BUTTONS = 13
};

constexpr int kMaxPointerPoints = 4;

struct InputPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct Input {
  uint8_t buttons[NUM_INPUT_BUTTONS] = {};  // each 0 or 1
  int16_t stickX = 128;                     // 128, 128 without a Nunchuk
  int16_t stickY = 128;
  int16_t accX = 0, accY = 0, accZ = 0;     // the driver's raw units
  int16_t nunAccX = 0, nunAccY = 0, nunAccZ = 0;
  int32_t numPoints = 0;                    // 0 to 4; more reads as 4
  InputPoint points[kMaxPointerPoints];     // the sensor's raw coordinates
  int32_t timestamp = 0;                    // written by Update, never by the caller
};

}  // namespace Vorn::Zemba
