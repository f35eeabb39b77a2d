// The remote driver: four wireless remote channels with their attachments
// (Nunchuk, Classic Controller), their pointer sensors, rumble motors, speakers
// and information (battery, attachment).
//
// The readings come from the host (sdk/host/input), one sampling step per
// retrace in which the game reads a pad; see hostinput.h. Connection, extension
// and completion callbacks are queued by the sampling side and delivered at the
// start of the next step, and the sampling callbacks follow them, all on the
// thread that reads (the game's main thread) holding the interrupt lock, so the
// game never sees a channel change under it between two of its reads.
#pragma once

#include <cstdint>

constexpr int32_t WPAD_MAX_CONTROLLERS = 4;
constexpr int32_t WPAD_CHAN0 = 0;
constexpr int32_t WPAD_CHAN1 = 1;
constexpr int32_t WPAD_CHAN2 = 2;
constexpr int32_t WPAD_CHAN3 = 3;

// Results.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
constexpr int32_t WPAD_ERR_BUSY = -2;
constexpr int32_t WPAD_ERR_TRANSFER = -3;
constexpr int32_t WPAD_ERR_INVALID = -4;

// Driver status (WPADGetStatus).
constexpr int32_t WPAD_STATE_DISABLED = 0;
constexpr int32_t WPAD_STATE_ENABLING = 1;
constexpr int32_t WPAD_STATE_ENABLED = 2;
constexpr int32_t WPAD_STATE_SETUP = 3;

// Device types (WPADProbe, the status records' devType, extension callbacks).
constexpr uint32_t WPAD_DEV_CORE = 0;
constexpr uint32_t WPAD_DEV_FREESTYLE = 1;  // Nunchuk
constexpr uint32_t WPAD_DEV_CLASSIC = 2;
constexpr uint32_t WPAD_DEV_FUTURE = 251;
constexpr uint32_t WPAD_DEV_NOT_SUPPORTED = 252;
constexpr uint32_t WPAD_DEV_NOT_FOUND = 253;
constexpr uint32_t WPAD_DEV_UNKNOWN = 255;  // attachment still being identified

// Data formats: what WPADRead fills.
constexpr uint32_t WPAD_FMT_CORE = 0;                // buttons
constexpr uint32_t WPAD_FMT_CORE_ACC = 1;            // + accelerometer
constexpr uint32_t WPAD_FMT_CORE_ACC_DPD = 2;        // + pointer objects (WPADStatus)
constexpr uint32_t WPAD_FMT_FREESTYLE = 3;           // Nunchuk formats (WPADFSStatus)
constexpr uint32_t WPAD_FMT_FREESTYLE_ACC = 4;
constexpr uint32_t WPAD_FMT_FREESTYLE_ACC_DPD = 5;
constexpr uint32_t WPAD_FMT_CLASSIC = 6;             // Classic formats (WPADCLStatus)
constexpr uint32_t WPAD_FMT_CLASSIC_ACC = 7;
constexpr uint32_t WPAD_FMT_CLASSIC_ACC_DPD = 8;

// Pointer sensor modes (WPADControlDpd, WPADGetDpdFormat).
constexpr uint32_t WPAD_DPD_OFF = 0;
constexpr uint32_t WPAD_DPD_STANDARD = 1;
constexpr uint32_t WPAD_DPD_EXPANDED = 3;
constexpr uint32_t WPAD_DPD_FULL = 5;

// Remote buttons (the Nunchuk's C and Z are reported in the same word).
constexpr uint16_t WPAD_BUTTON_LEFT = 0x0001;
constexpr uint16_t WPAD_BUTTON_RIGHT = 0x0002;
constexpr uint16_t WPAD_BUTTON_DOWN = 0x0004;
constexpr uint16_t WPAD_BUTTON_UP = 0x0008;
constexpr uint16_t WPAD_BUTTON_PLUS = 0x0010;
constexpr uint16_t WPAD_BUTTON_2 = 0x0100;
constexpr uint16_t WPAD_BUTTON_1 = 0x0200;
constexpr uint16_t WPAD_BUTTON_B = 0x0400;
constexpr uint16_t WPAD_BUTTON_A = 0x0800;
constexpr uint16_t WPAD_BUTTON_MINUS = 0x1000;
constexpr uint16_t WPAD_BUTTON_Z = 0x2000;
constexpr uint16_t WPAD_BUTTON_C = 0x4000;
constexpr uint16_t WPAD_BUTTON_HOME = 0x8000;
constexpr uint16_t WPAD_CORE_BUTTONS = 0x9F1F;  // the remote's own buttons

// Classic Controller buttons.
constexpr uint16_t WPAD_CL_BUTTON_UP = 0x0001;
constexpr uint16_t WPAD_CL_BUTTON_LEFT = 0x0002;
constexpr uint16_t WPAD_CL_TRIGGER_ZR = 0x0004;
constexpr uint16_t WPAD_CL_BUTTON_X = 0x0008;
constexpr uint16_t WPAD_CL_BUTTON_A = 0x0010;
constexpr uint16_t WPAD_CL_BUTTON_Y = 0x0020;
constexpr uint16_t WPAD_CL_BUTTON_B = 0x0040;
constexpr uint16_t WPAD_CL_TRIGGER_ZL = 0x0080;
constexpr uint16_t WPAD_CL_TRIGGER_R = 0x0200;
constexpr uint16_t WPAD_CL_BUTTON_PLUS = 0x0400;
constexpr uint16_t WPAD_CL_BUTTON_HOME = 0x0800;
constexpr uint16_t WPAD_CL_BUTTON_MINUS = 0x1000;
constexpr uint16_t WPAD_CL_TRIGGER_L = 0x2000;
constexpr uint16_t WPAD_CL_BUTTON_DOWN = 0x4000;
constexpr uint16_t WPAD_CL_BUTTON_RIGHT = 0x8000;

// Rumble motor.
constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// Speaker commands (WPADControlSpeaker).
constexpr uint32_t WPAD_SPEAKER_OFF = 0;
constexpr uint32_t WPAD_SPEAKER_ON = 1;
constexpr uint32_t WPAD_SPEAKER_MUTE = 2;
constexpr uint32_t WPAD_SPEAKER_UNMUTE = 3;
constexpr uint32_t WPAD_SPEAKER_PLAY = 4;

// The speaker takes 4-bit ADPCM at 6000 Hz; one stream packet is at most 20 bytes.
constexpr uint32_t WPAD_SPEAKER_SAMPLE_RATE = 6000;
constexpr uint32_t WPAD_STREAM_DATA_MAX = 20;

constexpr int32_t WPAD_DPD_MAX_OBJECTS = 4;

// One bright point the pointer sensor sees: x 0..1023, y 0..767, size 0 when the
// slot holds no point.
struct WPADPointObject {
  int16_t x;
  int16_t y;
  uint16_t size;
  uint8_t id;  // the slot's number
};

// Formats 0 to 2.
struct WPADStatus {
  uint16_t buttons;
  int16_t accX, accY, accZ;
  WPADPointObject points[WPAD_DPD_MAX_OBJECTS];
  uint8_t devType;
  int8_t error;
};

// Formats 3 to 5: the remote part, then the Nunchuk (stick about -100..100, y up).
struct WPADFSStatus {
  uint16_t buttons;
  int16_t accX, accY, accZ;
  WPADPointObject points[WPAD_DPD_MAX_OBJECTS];
  uint8_t devType;
  int8_t error;
  int16_t nunAccX, nunAccY, nunAccZ;
  int8_t nunStickX, nunStickY;
};

// Formats 6 to 8: the remote part, then the Classic Controller.
struct WPADCLStatus {
  uint16_t buttons;
  int16_t accX, accY, accZ;
  WPADPointObject points[WPAD_DPD_MAX_OBJECTS];
  uint8_t devType;
  int8_t error;
  uint16_t clButtons;
  int16_t clLeftStickX, clLeftStickY;
  int16_t clRightStickX, clRightStickY;
  uint8_t clLeftTrigger, clRightTrigger;
};

// WPADGetInfoAsync's answer.
struct WPADInfo {
  int32_t pointer;  // the pointer sensor is on
  int32_t speaker;  // the speaker is on
  int32_t attached;
  int32_t lowBattery;
  int32_t nearlyEmpty;
  uint8_t battery;  // level 0..4
  uint8_t led;      // lit player lamps, bit n for lamp n
};

using WPADCallback = void (*)(int32_t chan, int32_t result);
using WPADConnectCallback = void (*)(int32_t chan, int32_t result);
using WPADExtensionCallback = void (*)(int32_t chan, int32_t devType);
using WPADSamplingCallback = void (*)(int32_t chan);
using WPADAlloc = void* (*)(unsigned long size);
using WPADFree = int32_t (*)(void* block);

// The driver's work memory comes from this pair when one is registered before
// WPADInit; without one, or when it fails, the driver uses storage of its own.
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
void WPADInit();
// WPAD_STATE_SETUP once WPADInit has run (there is no radio to bring up).
int32_t WPADGetStatus();

// Each returns the callback it replaces.
WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback);
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback);
WPADSamplingCallback WPADSetSamplingCallback(int32_t chan, WPADSamplingCallback callback);

// WPAD_ERR_NONE with the device type, WPAD_ERR_NO_CONTROLLER (type
// WPAD_DEV_NOT_FOUND) when nothing is connected. type may be null.
int32_t WPADProbe(int32_t chan, uint32_t* type);
// The newest sample in the channel's data format: a WPADStatus, WPADFSStatus or
// WPADCLStatus. Fields the format does not carry are zero; error is
// WPAD_ERR_NO_CONTROLLER when nothing is connected.
void WPADRead(int32_t chan, void* status);

uint32_t WPADGetDataFormat(int32_t chan);
int32_t WPADSetDataFormat(int32_t chan, uint32_t format);
uint8_t WPADGetDpdFormat(int32_t chan);
// The callback, when given, gets the result at the next sampling step.
int32_t WPADControlDpd(int32_t chan, uint32_t command, WPADCallback callback);

// Fills *info at the next sampling step and then calls the callback. Refused with
// WPAD_ERR_NO_CONTROLLER, or WPAD_ERR_BUSY while a request of the channel is open.
int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback);
void WPADControlMotor(int32_t chan, uint32_t command);
// Drops the channel's connection; the remote stays off until it shows a new
// button press (or is taken away and brought back).
void WPADDisconnect(int32_t chan);

// Speaker: commands complete at the next sampling step. Stream data may be sent
// from any thread; callers hold the interrupt lock as on the console.
int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADCallback callback);
int32_t WPADCanSendStreamData(int32_t chan);
int32_t WPADSendStreamData(int32_t chan, const void* data, uint32_t length);

// ---- host side ---------------------------------------------------------------
// The speaker's decoded 6000 Hz sound, for the host's audio output or tests:
// takes up to `count` samples, returns how many it took.
int32_t WPADHostReadSpeaker(int32_t chan, int16_t* out, int32_t count);
bool WPADHostMotorOn(int32_t chan);
// Info requests made on the channel since the driver started (for tests).
int32_t WPADHostInfoRequests(int32_t chan);
// For tests: back to the state before WPADInit.
void WPADHostReset();
