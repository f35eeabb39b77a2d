// The remote library above the driver (sdk/wpad): each sample of a remote turned
// into buttons held, pressed and released, the acceleration in g, the pointer on
// a -1..1 screen square, the horizon (the remote's roll seen from the sensor
// bar) and the distance to the bar, with the attachment's part.
#pragma once

#include <cstdint>

#include "sdk/wpad/wpad.h"

struct KPADVec2 {
  float x, y;
};
struct KPADVec3 {
  float x, y, z;
};

struct KPADFreestyle {
  KPADVec2 stick;  // -1..1, y up
  KPADVec3 acc;    // g
};

struct KPADClassic {
  uint32_t held, pressed, released;  // WPAD_CL_* bits
  KPADVec2 leftStick, rightStick;    // -1..1
  float leftTrigger, rightTrigger;   // 0..1
};

union KPADExtension {
  KPADFreestyle fs;  // devType WPAD_DEV_FREESTYLE
  KPADClassic cl;    // devType WPAD_DEV_CLASSIC
};

struct KPADStatus {
  uint32_t held, pressed, released;  // remote buttons (WPAD_BUTTON_*)
  KPADVec3 acc;                      // g; a remote lying face up reads (0, 0, 1)
  float accMagnitude;
  KPADVec2 pos;         // pointer, -1..1 across and down the screen, roll taken out
  KPADVec2 vec;         // how pos moved since the previous record
  KPADVec2 horizon;     // unit vector along the sensor bar as the remote sees it
  KPADVec2 horizonVec;  // how the horizon moved since the previous record
  float distance;       // to the sensor bar
  uint8_t devType;      // WPAD_DEV_*
  int8_t error;         // WPAD_ERR_*
  int8_t pointerValid;  // 0 no pointer, 1 one point seen (partner inferred), 2 two
  uint8_t dataFormat;   // WPAD_FMT_*
  KPADExtension ext;
};

constexpr int32_t KPAD_MAX_READ_BUFS = 16;

void KPADInit();
// Reads the samples taken since the previous KPADRead of the channel, newest
// first, at most `length`. Returns how many, or WPAD_ERR_NO_CONTROLLER (with
// buffer[0] cleared but its devType and error set) when nothing is connected.
int32_t KPADRead(int32_t chan, KPADStatus* buffer, uint32_t length);
// Forgets the previous samples of every channel (buttons, pointer, horizon).
void KPADReset();
