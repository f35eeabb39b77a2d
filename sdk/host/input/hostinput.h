// The host side of the controllers: where the remotes' and the GameCube pads'
// readings come from, one sampling step at a time.
//
// On the console the drivers sample the controllers on their own interrupt. Here
// a sampling step happens when the game asks a driver for a reading (WPADRead,
// WPADProbe, KPADRead, PADRead, SIProbe): at most one step per retrace of the
// current clock, keyed on OSGetTime. Under the virtual clock a run therefore
// sees exactly one step per retrace in which it reads the pads, which is what
// makes an input script replay the same records frame for frame.
//
// A step takes the next frame from the active source (an input script given with
// --input, the SDL back end when a window is open, otherwise one idle remote),
// writes it to the --record script when one was asked for, and hands it to the
// drivers' step listeners, which run their callbacks holding the interrupt lock
// on the calling (main) thread.
#pragma once

#include <cstdint>
#include <string>

constexpr int kHostRemotes = 4;
constexpr int kHostGCPorts = 4;
constexpr int kHostPointerObjects = 4;

// Device kinds of a remote channel, numbered like the remote driver's device
// types so they pass through unchanged.
constexpr uint8_t kHostDevCore = 0;
constexpr uint8_t kHostDevNunchuk = 1;
constexpr uint8_t kHostDevClassic = 2;
constexpr uint8_t kHostDevFuture = 251;
constexpr uint8_t kHostDevUnsupported = 252;

// Accelerometer counts: 100 per g, signed 10-bit range. A remote lying face up
// reads (0, 0, +100); y grows when its tip points up, x when it rolls to the left.
constexpr int kHostAccOneG = 100;
constexpr int kHostAccMin = -512;
constexpr int kHostAccMax = 511;

// The pointer sensor's coordinates.
constexpr int kHostSensorWidth = 1024;
constexpr int kHostSensorHeight = 768;

struct HostPointerObject {
  int16_t x = 0, y = 0;  // 0..1023, 0..767
  uint16_t size = 0;     // 0: no object in this slot

  bool operator==(const HostPointerObject&) const = default;
};

// One remote channel in one step. Buttons use the remote driver's bits (the
// Nunchuk's C and Z included), so a frame is the driver's reading before the
// data format trims it.
struct HostRemoteState {
  bool connected = false;
  uint8_t ext = kHostDevCore;  // attachment, one of kHostDev*
  uint16_t buttons = 0;
  int16_t acc[3] = {0, 0, kHostAccOneG};
  HostPointerObject ir[kHostPointerObjects];
  int16_t nunAcc[3] = {0, 0, kHostAccOneG};
  int8_t stick[2] = {0, 0};  // Nunchuk stick, -128..127, y up
  uint16_t clButtons = 0;    // Classic Controller buttons, driver bits
  int16_t clLStick[2] = {0, 0};
  int16_t clRStick[2] = {0, 0};
  uint8_t clTrigger[2] = {0, 0};
  uint8_t battery = 4;  // 0..4

  bool operator==(const HostRemoteState&) const = default;
};

// One GameCube controller port. Buttons use the pad driver's bits.
struct HostGCState {
  bool connected = false;
  uint16_t buttons = 0;
  int8_t stick[2] = {0, 0};
  int8_t cstick[2] = {0, 0};
  uint8_t trigger[2] = {0, 0};
  uint8_t analogA = 0, analogB = 0;

  bool operator==(const HostGCState&) const = default;
};

struct HostInputFrame {
  int64_t step = -1;  // 0 for the first sampling step
  HostRemoteState remote[kHostRemotes];
  HostGCState gc[kHostGCPorts];
};

// Where frames come from. Next fills the frame of the given step; the frame
// holds the previous step's values on entry, so a source may change only what
// moved.
class HostInputSource {
 public:
  virtual ~HostInputSource() = default;
  virtual void Next(HostInputFrame& frame) = 0;
};

// Chooses the source from the options in force (HostGetOptions) and opens the
// record script. A malformed input script, or one that can't be read, is
// reported on stderr with its line and the process exits with code 2. Safe to
// call more than once; the drivers call it from their Init.
void HostInputInit();

// Runs a sampling step when none has run in the current retrace, on the main
// thread only. Returns the newest frame (the default frame before the first step).
const HostInputFrame& HostInputPoll();
// The newest frame without sampling.
const HostInputFrame& HostInputCurrent();

// A driver's step listener: called once per step with the new frame, holding the
// interrupt lock. Listeners run in the order they were added; adding one twice
// keeps one entry.
using HostInputStepListener = void (*)(const HostInputFrame& frame);
void HostInputAddStepListener(HostInputStepListener listener);

// What the drivers report back to the host: the remote's rumble motor and the
// sound the remote's speaker plays, for the back end to render.
void HostInputSetMotor(int channel, bool on);
bool HostInputGetMotor(int channel);
// The motor's duty over the last 100 ms of the current clock, 0..1: the remote's
// motor is only on or off, so the game's strengths are duty cycles, and this is
// the strength a host rumble device gets.
float HostInputMotorDuty(int channel);

// ---- for tests ---------------------------------------------------------------
// Replaces the source (null: back to the one the options choose at the next
// HostInputInit). The source is not owned.
void HostInputSetSource(HostInputSource* source);
// Forgets every step, listener, motor state and source, and finishes the record
// script (its end line), so a test starts from nothing.
void HostInputReset();
// Runs one sampling step now, whatever the clock says.
const HostInputFrame& HostInputStepNow();
