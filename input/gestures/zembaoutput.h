// The derived record of one frame of one channel, kept 60 deep per channel.
#pragma once

#include <cstdint>

#include "input/gestures/zembainput.h"
#include "input/gestures/zembamath.h"

namespace Vorn::Zemba {

using Vec2 = Math::Coordinate2<float>;
using Vec3 = Math::Coordinate3<float>;

// One device's motion values, in the controller's raw units.
struct AccelerometerOutput {
  Vec3 raw;
  bool gravityReset = false;  // the gravity estimate restarted since the previous record
  Vec3 gravity;               // slow estimate (a = 0.02)
  Vec3 orientation;           // a = 1/3
  Vec3 filtered;              // a = 0.25
  Vec3 dynamic;               // filtered minus gravity
  Vec3 velocity;
  Vec3 position;
  bool quickRest = false;
  Vec3 gesture;               // the raw value itself
  Vec3 gestureNoGravity;      // gesture minus gravity
  Vec3 restDeltas;
  bool atRest = false;
  float pitch = 0.0f;
  float roll = 0.0f;
};

// Pointer states: which sensor pair the values come from.
enum PointerState : uint32_t {
  POINTER_NONE = 0,
  POINTER_EXTRAPOLATED = 1,
  POINTER_ONE_POINT = 2,
  POINTER_TWO_POINTS = 3,
};

struct RemoteOutput {
  bool filterReset = false;
  AccelerometerOutput acc;
  uint32_t pointerState = POINTER_NONE;
  Vec2 pointer;            // x = (512 - cx) / 1024, y = (cy - 384) / 768
  Vec2 smoothedPointer;
  Vec2 stickyPointer;
  uint32_t correctedState = POINTER_NONE;
  Vec2 correctedPointer;   // the pair centre with the roll taken out
  Vec2 smoothedCorrectedPointer;
  uint32_t distanceState = 0;  // 3 when measured this frame
  float distance = 0.0f;
  uint32_t rollState = 0;      // 1, 2 the accelerometer; 3 the two points
  float pointerRoll = 0.0f;
};

struct NunchukOutput {
  bool filterReset = false;
  float stickX = 0.0f;
  float stickY = 0.0f;
  AccelerometerOutput acc;
};

struct ZembaOutput {
  bool processed = false;
  int32_t timestamp = 0;
  int32_t channel = 0;  // the record's third word, which the game reads
  RemoteOutput remote;
  NunchukOutput nunchuk;
  uint8_t buttons[NUM_INPUT_BUTTONS] = {};
  uint8_t buttonUnchanged[NUM_INPUT_BUTTONS] = {};
};

}  // namespace Vorn::Zemba
