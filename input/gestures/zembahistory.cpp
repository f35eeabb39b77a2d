/*
 * Turns each raw input frame of a channel into a derived record and keeps the filters that carry
 * over from frame to frame. NewEntry takes the next record slot and FillStandardValues fills it:
 * raw values enter the rings, rest detection may clear filters, then gravity, filtered values,
 * velocity and position follow, and the pointer values come last. Resets nest from controller to
 * filters to accelerometer filters to gravity, and leave flags that FillStandardValues copies into
 * a record and clears.
 */
#include "input/gestures/zembahistory.h"

#include <cmath>

#include "input/gestures/platform.h"

namespace Vorn::Zemba {

namespace {

ZembaHistory* sInstance = nullptr;

constexpr float kRestDelta = 7.0f;  // per-axis change a frame below which a device rests
// Still frames in a row needed for rest; the present frame counts, so the fifth one sets the flag.
constexpr int kRestFrames = 5;

bool ValidChannel(int channel) { return channel >= 0 && channel < kNumChannels; }

// Pitch and roll of a device from its orientation vector.
void PitchRoll(const Vec3& v, float& pitch, float& roll) {
  // AngleBetween gives 0 to pi, so pitch runs from -pi/2 for a vector along +y to pi/2 along -y. A
  // null vector gives the angle pi/2 and so a pitch of 0.
  pitch = Math::AngleBetween(v, Vec3{0.0f, 1.0f, 0.0f}) - Math::HalfPi;
  const float r = Math::AngleBetween(Vec3{v.x, 0.0f, v.z}, Vec3{1.0f, 0.0f, 0.0f}) - Math::HalfPi;
  // The angle to the x axis cannot tell +z from -z, so a negative z mirrors r into the outer
  // quarter turns: for (1, 0, -1), r is -pi/4 and roll becomes -3pi/4.
  if (v.z < 0.0f) roll = r > 0.0f ? Math::Pi - r : -Math::Pi - r;
  else roll = r;
}

}  // namespace

ZembaHistory* ZembaHistory::GetInstance() {
  if (sInstance == nullptr) {
    void* p = PlatformAlloc(sizeof(ZembaHistory));
    if (p != nullptr) sInstance = new (p) ZembaHistory();
  }
  return sInstance;
}

void ZembaHistory::DestroyInstance() {
  ZembaDelete(sInstance);
  sInstance = nullptr;
}

ZembaHistory* ZembaHistory::Peek() { return sInstance; }

ZembaOutput* ZembaHistory::GetHistoryOutput(int channel, int age) {
  if (!ValidChannel(channel) || age < 0 || age >= mChannels[channel].records.Count()) return nullptr;
  return &mChannels[channel].records[age];
}

int ZembaHistory::GetCount(int channel) const {
  return ValidChannel(channel) ? mChannels[channel].records.Count() : 0;
}

int ZembaHistory::GetNewTimestamp(int channel) const {
  if (!ValidChannel(channel) || mChannels[channel].records.Empty()) return 0;
  return mChannels[channel].records[0].timestamp + 1;
}

ZembaOutput* ZembaHistory::NewEntry(int channel, const Input& input) {
  if (!ValidChannel(channel)) return nullptr;
  Channel& c = mChannels[channel];
  ZembaOutput& out = c.records.Advance();
  out.processed = false;
  FillStandardValues(channel, input, out);
  return &out;
}

void ZembaHistory::Reset() {
  for (int c = 0; c < kNumChannels; ++c) ResetController(c);
}

void ZembaHistory::ResetController(int channel) {
  if (!ValidChannel(channel)) return;
  Filters& f = mChannels[channel].filters;
  // Of the resets, only this one zeroes the rest counters; DetectRest relies on them surviving the
  // accelerometer reset it triggers.
  f.remoteQuickRestFrames = f.nunchukQuickRestFrames = 0;
  f.remoteRestFrames = f.nunchukRestFrames = 0;
  ResetFilters(channel);
  mChannels[channel].records.Clear();
}

void ZembaHistory::ResetFilters(int channel) {
  if (!ValidChannel(channel)) return;
  Filters& f = mChannels[channel].filters;
  for (AxisFilters& a : f.axis) {
    a.quickRestDelta.Clear();
    a.restDelta.Clear();
    a.slow.Clear();
    a.orientation.Clear();
  }
  for (auto& ring : f.pairs) ring.Clear();
  f.smoothX.Clear();
  f.smoothY.Clear();
  f.smoothCorrectedX.Clear();
  f.smoothCorrectedY.Clear();
  f.stickyX.Clear();
  f.stickyY.Clear();
  f.extrapolated[0] = f.extrapolated[1] = false;
  f.rollWeight = 1.0f;
  f.rollOrigin = 0.0f;
  ResetAccelerometerFilters(channel);
}

void ZembaHistory::ResetAccelerometerFilters(int channel) {
  if (!ValidChannel(channel)) return;
  ResetGravity(channel);
  Filters& f = mChannels[channel].filters;
  for (AxisFilters& a : f.axis) {
    a.raw.Clear();
    a.filtered.Clear();
    a.velocity.Clear();
    a.position.Clear();
    a.gesture.Clear();
  }
  // Stays set until FillStandardValues copies it into a record, so a reset made between two frames
  // shows up in the next one.
  f.filterReset = true;
}

void ZembaHistory::ResetGravity(int channel) {
  if (!ValidChannel(channel)) return;
  Filters& f = mChannels[channel].filters;
  for (AxisFilters& a : f.axis) {
    a.gravity.Clear();
    a.dynamic.Clear();
    a.gestureNoGravity.Clear();
  }
  f.gravityReset = true;
}

bool ZembaHistory::DidAccelerometerFiltersResetAtSomePoint(int channel, int n) {
  // A missing record counts as a reset: with 3 records and n = 5, age 3 is null and the answer is
  // true. With n = 0 nothing is looked at and it is false.
  for (int age = 0; age < n; ++age) {
    const ZembaOutput* r = GetHistoryOutput(channel, age);
    if (r == nullptr || r->remote.filterReset || r->nunchuk.filterReset) return true;
  }
  return false;
}

void ZembaHistory::DetectRest(int channel, ZembaOutput& out) {
  Filters& f = mChannels[channel].filters;
  for (AxisFilters& a : f.axis) {
    const float delta = a.raw[0] - a.raw[1];
    // This frame's filtered and gesture values are not pushed yet, so both counts cover earlier
    // frames. Until there are two, the delta is taken as 0, because right after a reset raw[1] is
    // not the previous frame's value.
    a.quickRestDelta.Push(a.filtered.Count() >= 2 ? delta : 0.0f);
    a.restDelta.Push(a.gesture.Count() >= 2 ? delta : 0.0f);
  }
  auto still = [&](int first, IIRFilter AxisFilters::*which) {
    for (int i = first; i < first + 3; ++i)
      if (!(std::fabs((f.axis[i].*which).Newest()) < kRestDelta)) return false;
    return true;
  };
  // One axis at or above the limit drops its device's count to 0, so the still frames must be
  // consecutive.
  f.remoteQuickRestFrames = still(2, &AxisFilters::quickRestDelta) ? f.remoteQuickRestFrames + 1 : 0;
  f.nunchukQuickRestFrames = still(5, &AxisFilters::quickRestDelta) ? f.nunchukQuickRestFrames + 1 : 0;
  f.remoteRestFrames = still(2, &AxisFilters::restDelta) ? f.remoteRestFrames + 1 : 0;
  f.nunchukRestFrames = still(5, &AxisFilters::restDelta) ? f.nunchukRestFrames + 1 : 0;
  out.remote.acc.quickRest = f.remoteQuickRestFrames >= kRestFrames;
  out.nunchuk.acc.quickRest = f.nunchukQuickRestFrames >= kRestFrames;
  out.remote.acc.atRest = f.remoteRestFrames >= kRestFrames;
  out.nunchuk.acc.atRest = f.nunchukRestFrames >= kRestFrames;
  // Resting re-learns gravity: once, when one device settles while the other rests.
  const bool remoteSettles = f.remoteRestFrames == kRestFrames && f.nunchukRestFrames >= kRestFrames;
  // Testing for exactly 5 makes this fire once per settling: with the remote at 5 and the Nunchuk
  // at 12 the filters are cleared, and on the next still frame the remote is at 6. Testing both
  // counts with >= would restart gravity on every frame of rest.
  const bool nunchukSettles = f.nunchukRestFrames == kRestFrames && f.remoteRestFrames >= kRestFrames;
  if (remoteSettles || nunchukSettles) ResetAccelerometerFilters(channel);
  out.remote.acc.restDeltas = {f.axis[2].restDelta.Newest(), f.axis[3].restDelta.Newest(), f.axis[4].restDelta.Newest()};
  out.nunchuk.acc.restDeltas = {f.axis[5].restDelta.Newest(), f.axis[6].restDelta.Newest(), f.axis[7].restDelta.Newest()};
}

void ZembaHistory::FillStandardValues(int channel, const Input& input, ZembaOutput& out) {
  Channel& c = mChannels[channel];
  Filters& f = c.filters;
  out.channel = channel;
  out.timestamp = input.timestamp;

  const float values[kNumAxes] = {float(input.stickX),  float(input.stickY),  float(input.accX),
                                  float(input.accY),    float(input.accZ),    float(input.nunAccX),
                                  float(input.nunAccY), float(input.nunAccZ)};
  for (int i = 0; i < kNumAxes; ++i) f.axis[i].raw.Push(values[i]);
  out.nunchuk.stickX = values[0];
  out.nunchuk.stickY = values[1];
  out.remote.acc.raw = {values[2], values[3], values[4]};
  out.nunchuk.acc.raw = {values[5], values[6], values[7]};
  for (int b = 0; b < NUM_INPUT_BUTTONS; ++b) {
    f.buttons[b].Push(input.buttons[b] != 0);
    out.buttons[b] = input.buttons[b];
    // ResetController clears the records but not the button rings, so the record count keeps the
    // first frame after it from being compared with a press from before. That frame reports 0.
    out.buttonUnchanged[b] =
        c.records.Count() >= 2 && f.buttons[b].Count() >= 2 && f.buttons[b][0] == f.buttons[b][1] ? 1 : 0;
  }

  DetectRest(channel, out);

  // Read after DetectRest so that a reset made there is reported in this same record. The flags
  // are shared, so both devices report it.
  out.remote.filterReset = out.nunchuk.filterReset = f.filterReset;
  out.remote.acc.gravityReset = out.nunchuk.acc.gravityReset = f.gravityReset;
  f.filterReset = f.gravityReset = false;

  AccelerometerOutput* blocks[2] = {&out.remote.acc, &out.nunchuk.acc};
  // From here the raw value is whatever the raw ring's age 0 holds: after a
  // reset this frame that is slot 0, and gravity restarts from it.
  for (AxisFilters& a : f.axis) {
    a.gravity.Push(a.raw[0]);
    a.orientation.Push(a.raw[0]);
  }
  for (int d = 0; d < 2; ++d) {
    const AxisFilters* a = &f.axis[2 + 3 * d];
    AccelerometerOutput& acc = *blocks[d];
    acc.gravity = {a[0].gravity.Newest(), a[1].gravity.Newest(), a[2].gravity.Newest()};
    acc.orientation = {a[0].orientation.Newest(), a[1].orientation.Newest(), a[2].orientation.Newest()};
    PitchRoll(acc.orientation, acc.pitch, acc.roll);
  }

  for (int i = 0; i < kNumAxes; ++i) {
    AxisFilters& a = f.axis[i];
    a.filtered.Push(a.raw[0]);
    // Gravity is pushed above, so this frame's own estimate is subtracted: filtered 60 and gravity
    // 50 give 10. Axes 0 and 1 are the stick, which has no gravity to remove.
    a.dynamic.Push(i < 2 ? a.filtered.Newest() : a.filtered.Newest() - a.gravity.Newest());
    a.gesture.Push(a.raw[0]);
    a.gestureNoGravity.Push(i < 2 ? a.gesture.Newest() : a.gesture.Newest() - a.gravity.Newest());
  }
  for (int d = 0; d < 2; ++d) {
    const AxisFilters* a = &f.axis[2 + 3 * d];
    AccelerometerOutput& acc = *blocks[d];
    acc.filtered = {a[0].filtered.Newest(), a[1].filtered.Newest(), a[2].filtered.Newest()};
    acc.dynamic = {a[0].dynamic[0], a[1].dynamic[0], a[2].dynamic[0]};
    acc.gesture = {a[0].gesture.Newest(), a[1].gesture.Newest(), a[2].gesture.Newest()};
    acc.gestureNoGravity = {a[0].gestureNoGravity[0], a[1].gestureNoGravity[0], a[2].gestureNoGravity[0]};
  }

  // Integrations; a device in quick rest stops.
  if (out.remote.acc.quickRest)
    for (int i = 2; i < 5; ++i) f.axis[i].velocity.Clear();
  // The cleared velocity is empty, so the loop below restarts it at 0 and the position step adds
  // nothing.
  if (out.nunchuk.acc.quickRest)
    for (int i = 5; i < 8; ++i) f.axis[i].velocity.Clear();
  for (AxisFilters& a : f.axis) {
    if (a.raw.Empty() || a.velocity.Empty()) {
      a.velocity.Clear();
      a.velocity.Push(0.0f);
    } else {
      a.velocity.Push(a.velocity.Newest() + a.dynamic[0]);
    }
  }
  for (AxisFilters& a : f.axis) {
    if (a.velocity.Empty() || a.position.Empty()) {
      a.position.Clear();
      a.position.Push(0.0f);
      a.position.Push(0.0f);
    } else {
      a.position.Push(a.position.Newest() + a.velocity.Newest());
    }
  }
  for (int d = 0; d < 2; ++d) {
    const AxisFilters* a = &f.axis[2 + 3 * d];
    blocks[d]->velocity = {a[0].velocity.Newest(), a[1].velocity.Newest(), a[2].velocity.Newest()};
    blocks[d]->position = {a[0].position.Newest(), a[1].position.Newest(), a[2].position.Newest()};
  }

  FillPointer(channel, input, out);
  FillCorrectedPointer(channel, input, out);
}

}  // namespace Vorn::Zemba
