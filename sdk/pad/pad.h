// The GameCube controller driver: four ports on the serial interface (sdk/si).
//
// Readings come from the host (sdk/host/input), one sampling step per retrace in
// which the game reads a pad. The sampling callback runs at each step, holding
// the interrupt lock, on the thread that read.
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

constexpr int32_t PAD_MAX_CONTROLLERS = 4;
constexpr int32_t PAD_CHAN0 = 0;

constexpr uint16_t PAD_BUTTON_LEFT = 0x0001;
constexpr uint16_t PAD_BUTTON_RIGHT = 0x0002;
constexpr uint16_t PAD_BUTTON_DOWN = 0x0004;
constexpr uint16_t PAD_BUTTON_UP = 0x0008;
constexpr uint16_t PAD_TRIGGER_Z = 0x0010;
constexpr uint16_t PAD_TRIGGER_R = 0x0020;
constexpr uint16_t PAD_TRIGGER_L = 0x0040;
constexpr uint16_t PAD_BUTTON_A = 0x0100;
constexpr uint16_t PAD_BUTTON_B = 0x0200;
constexpr uint16_t PAD_BUTTON_X = 0x0400;
constexpr uint16_t PAD_BUTTON_Y = 0x0800;
constexpr uint16_t PAD_BUTTON_START = 0x1000;

constexpr int8_t PAD_ERR_NONE = 0;
constexpr int8_t PAD_ERR_NO_CONTROLLER = -1;
constexpr int8_t PAD_ERR_NOT_READY = -2;
constexpr int8_t PAD_ERR_TRANSFER = -3;

// PADReset's port mask: bit 31 is port 0.
constexpr uint32_t PAD_CHAN0_BIT = 0x80000000u;

struct PADStatus {
  uint16_t buttons;
  int8_t stickX, stickY;
  int8_t cStickX, cStickY;
  uint8_t triggerLeft, triggerRight;
  uint8_t analogA, analogB;
  int8_t error;
};

using PADSamplingCallback = void (*)();

// Opens the four ports (as PADReset of all of them would).
BOOL PADInit();
// Reads the four ports into status[0..3]. A port that is empty, or that was not
// reset since its controller was plugged in, reads error PAD_ERR_NO_CONTROLLER
// with the rest zero. Returns 0 (no motor bits on the host).
uint32_t PADRead(PADStatus* status);
// Cuts the sticks and triggers to the ranges the hardware guarantees: a dead
// zone at the centre and a maximum on each axis. Ports with an error are left.
void PADClamp(PADStatus* status);
// Starts the ports in the mask (PAD_CHAN0_BIT >> port): a controller in such a
// port reads from then on. TRUE.
BOOL PADReset(uint32_t mask);
// Returns the callback it replaces.
PADSamplingCallback PADSetSamplingCallback(PADSamplingCallback callback);

// For tests: back to the state before PADInit.
void PADHostReset();
