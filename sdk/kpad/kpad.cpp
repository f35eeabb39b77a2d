/*
 * Turns the driver's raw samples into records with button edges, scaled acceleration and sticks,
 * and a pointer with the roll removed. KPADRead polls the input, counts the samples newer than the
 * last one it consumed, and passes them oldest first to Convert, which compares each with the
 * channel's state and then updates that state. The state persists between calls and is used with
 * interrupts disabled. A missing controller or KPADReset returns it to its defaults.
 */
#include "sdk/kpad/kpad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdk/host/input/hostinput.h"
#include "sdk/os/os.h"
#include "sdk/wpad/wpad_host.h"

namespace {

struct Pair {
  float x[2], y[2];
};

struct ChannelState {
  // Step of the newest sample already consumed; -1 makes any step from 0 up count as new.
  int64_t lastStep = -1;
  uint32_t hold = 0;
  uint32_t clHold = 0;
  KPADVec2 pos{0, 0};
  KPADVec2 horizon{1, 0};
  float dist = 0;
  // Set by a two-point sample and kept through one-point samples, which leave pair as it was; a
  // sample with no points clears it.
  bool havePair = false;
  Pair pair{};
};

ChannelState gState[WPAD_MAX_CONTROLLERS];

constexpr float kCountsPerG = 100.0f;

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Distance of a pair `spacing` sensor units apart.
float PairDistance(float spacing) {
  // Inversely proportional to the spacing: 200 units give about 2.0, 400 units about 1.0.
  return 1024.0f * 0.15f / (std::tan(21.0f * 3.14159265f / 180.0f) * spacing);
}

void Convert(const WPADCLStatus& w, ChannelState& st, KPADStatus& k) {
  std::memset(&k, 0, sizeof k);
  k.devType = w.devType;
  k.error = w.error;

  k.held = w.buttons;
  // Going from bits 011 to 110 gives pressed 100 and released 001.
  k.pressed = w.buttons & ~st.hold;
  k.released = st.hold & ~w.buttons;
  st.hold = w.buttons;

  k.acc = {w.accX / kCountsPerG, w.accY / kCountsPerG, w.accZ / kCountsPerG};
  k.accMagnitude = std::sqrt(k.acc.x * k.acc.x + k.acc.y * k.acc.y + k.acc.z * k.acc.z);

  // The first two points the sensor sees, left to right.
  float px[2], py[2];
  int n = 0;
  for (int i = 0; i < WPAD_DPD_MAX_OBJECTS && n < 2; ++i) {
    if (w.points[i].size == 0) continue;
    px[n] = w.points[i].x;
    py[n] = w.points[i].y;
    ++n;
  }
  // A swapped pair would reverse the horizon vector and with it the sign of both pointer axes.
  if (n == 2 && px[1] < px[0]) {
    std::swap(px[0], px[1]);
    std::swap(py[0], py[1]);
  }
  float cx = 0, cy = 0;
  if (n == 2) {
    const float dx = px[1] - px[0], dy = py[1] - py[0];
    const float len = Length(dx, dy);
    // Points this close give no dependable direction and could divide by zero, so the previous
    // horizon and distance stay in force.
    if (len > 0.5f) {
      const KPADVec2 h{dx / len, dy / len};
      k.horizonVec = {h.x - st.horizon.x, h.y - st.horizon.y};
      st.horizon = h;
      st.dist = PairDistance(len);
    }
    cx = (px[0] + px[1]) / 2;
    cy = (py[0] + py[1]) / 2;
    st.pair = {{px[0], px[1]}, {py[0], py[1]}};
    st.havePair = true;
  } else if (n == 1 && st.havePair) {
    // Put the lost partner where the last pair had it, on the nearer side.
    const float d0 = Length(px[0] - st.pair.x[0], py[0] - st.pair.y[0]);
    const float d1 = Length(px[0] - st.pair.x[1], py[0] - st.pair.y[1]);
    const int seen = d0 <= d1 ? 0 : 1;
    // Offset from the matched old point to the old midpoint. With old points at x 400 and 600, a
    // point at 590 matches the second, so ox is 500 - 600 = -100 and cx becomes 490.
    const float ox = (st.pair.x[0] + st.pair.x[1]) / 2 - st.pair.x[seen];
    const float oy = (st.pair.y[0] + st.pair.y[1]) / 2 - st.pair.y[seen];
    cx = px[0] + ox;
    cy = py[0] + oy;
  } else {
    st.havePair = false;
  }
  k.horizon = st.horizon;
  k.distance = st.dist;
  k.pointerValid = int8_t(n == 2 ? 2 : (n == 1 && st.havePair) ? 1 : 0);
  if (k.pointerValid > 0) {
    // Take the roll out, then scale the sensor's view onto -1..1; points move
    // the other way from the pointer.
    const float ox = cx - 512.0f, oy = cy - 384.0f;
    // Projects the offset onto the horizon and its perpendicular: with horizon (0, 1), an offset
    // of (0, 100) becomes (100, 0).
    const float rx = ox * st.horizon.x + oy * st.horizon.y;
    const float ry = -ox * st.horizon.y + oy * st.horizon.x;
    const KPADVec2 pos{-rx / 512.0f, -ry / 384.0f};
    k.vec = {pos.x - st.pos.x, pos.y - st.pos.y};
    st.pos = pos;
  }
  // Without a valid pointer this repeats the last position, and vec stays zero from the memset.
  k.pos = st.pos;

  if (w.devType == WPAD_DEV_FREESTYLE) {
    const auto& fs = reinterpret_cast<const WPADFSStatus&>(w);
    auto& e = k.ext.fs;
    e.stick = {std::clamp(fs.nunStickX / 100.0f, -1.0f, 1.0f),
               std::clamp(fs.nunStickY / 100.0f, -1.0f, 1.0f)};
    e.acc = {fs.nunAccX / kCountsPerG, fs.nunAccY / kCountsPerG, fs.nunAccZ / kCountsPerG};
  } else if (w.devType == WPAD_DEV_CLASSIC) {
    auto& e = k.ext.cl;
    e.held = w.clButtons;
    e.pressed = w.clButtons & ~st.clHold;
    e.released = st.clHold & ~w.clButtons;
    st.clHold = w.clButtons;
    e.leftStick = {std::clamp(w.clLeftStickX / 400.0f, -1.0f, 1.0f),
                std::clamp(w.clLeftStickY / 400.0f, -1.0f, 1.0f)};
    e.rightStick = {std::clamp(w.clRightStickX / 400.0f, -1.0f, 1.0f),
                std::clamp(w.clRightStickY / 400.0f, -1.0f, 1.0f)};
    e.leftTrigger = w.clLeftTrigger / 255.0f;
    e.rightTrigger = w.clRightTrigger / 255.0f;
  }
}

}  // namespace

void KPADInit() {
  WPADInit();
  KPADReset();
}

int32_t KPADRead(int32_t chan, KPADStatus* buffer, uint32_t length) {
  if (chan < 0 || chan >= WPAD_MAX_CONTROLLERS || buffer == nullptr || length == 0) {
    return WPAD_ERR_INVALID;
  }
  HostInputPoll();
  const BOOL level = OSDisableInterrupts();
  ChannelState& st = gState[chan];
  WPADCLStatus w;
  const int64_t newest = WPADHostReadHistory(chan, 0, &w);
  if (newest < 0) {
    std::memset(&buffer[0], 0, sizeof buffer[0]);
    buffer[0].devType = uint8_t(WPAD_DEV_NOT_FOUND);
    buffer[0].error = int8_t(WPAD_ERR_NO_CONTROLLER);
    st = ChannelState{};
    OSRestoreInterrupts(level);
    return WPAD_ERR_NO_CONTROLLER;
  }
  const uint8_t format = uint8_t(WPADGetDataFormat(chan));
  int32_t count = 0;
  const int32_t max = int32_t(std::min<uint32_t>(length, WPAD_HOST_HISTORY));
  while (count < max) {
    WPADCLStatus s;
    const int64_t step = WPADHostReadHistory(chan, count, &s);
    // Ages run back from the newest sample, so the first missing or consumed one ends the count.
    // With steps 10, 9, 8, 7 and lastStep 7, count is 3.
    if (step < 0 || step <= st.lastStep) break;
    ++count;
  }
  // Oldest first, so each record's changes are against the one before it.
  for (int32_t age = count - 1; age >= 0; --age) {
    WPADHostReadHistory(chan, age, &w);
    Convert(w, st, buffer[age]);
    buffer[age].dataFormat = format;
  }
  // Moves to the newest step even when length cut the count short. The older samples are then
  // skipped for good, and the oldest record returned shows its changes against the last sample
  // converted before them.
  st.lastStep = newest;
  OSRestoreInterrupts(level);
  return count;
}

void KPADReset() {
  const BOOL level = OSDisableInterrupts();
  for (ChannelState& s : gState) s = ChannelState{};
  OSRestoreInterrupts(level);
}
