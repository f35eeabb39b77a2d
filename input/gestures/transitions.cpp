/*
 * Decides, one Run at a time, whether a channel's recent records fulfil one step of a gesture,
 * answering wait, passed or failed. The sensor kinds fetch records from ZembaHistory by age, 0
 * being the newest, while steps of one attempt leave each other marks in the
 * TransitionRuntimeData: rest criteria, detection times and the dual's per-device results. A dual
 * runs two child transitions and combines their answers. In a file a transition is its type number
 * followed by its fields, so the order of fields in each Serialize is the file format and cannot
 * change without breaking existing data.
 */
#include "input/gestures/transitions.h"

#include <cmath>

#include "input/gestures/platform.h"
#include "input/gestures/serializer.h"
#include "input/gestures/zembahistory.h"

namespace Vorn::Zemba {

namespace {

// Files may nest dual transitions only this deep.
constexpr int kMaxDualNesting = 4;

constexpr float kMinPeak = 15.0f;
constexpr float kPeakMargin = 0.48f;
// With four records a peak can lie only at age 1 or 2, as it needs a neighbour on both sides.
constexpr int kPeakFrames = 4;

float Degrees(float radians) { return radians * 180.0f / Math::Pi; }

// May be null; the Runs that use the result without a test first make sure that Count covers the
// age.
const ZembaOutput* Record(int channel, int age) {
  ZembaHistory* h = ZembaHistory::Peek();
  return h != nullptr ? h->GetHistoryOutput(channel, age) : nullptr;
}

int Count(int channel) {
  ZembaHistory* h = ZembaHistory::Peek();
  return h != nullptr ? h->GetCount(channel) : 0;
}

bool FiltersReset(int channel, int n) {
  ZembaHistory* h = ZembaHistory::Peek();
  return h == nullptr || h->DidAccelerometerFiltersResetAtSomePoint(channel, n);
}

// Any device but the remote reads the Nunchuk, DEVICE_NONE included, although DeviceSlot gives
// DEVICE_NONE a slot of its own.
const AccelerometerOutput& Device(const ZembaOutput& r, int32_t device) {
  return device == DEVICE_REMOTE ? r.remote.acc : r.nunchuk.acc;
}

Vec3 GestureVector(const ZembaOutput& r, int32_t device, const GestureConstraint& c) {
  const AccelerometerOutput& acc = Device(r, device);
  return c.Apply(c.withGravity ? acc.gesture : acc.gestureNoGravity);
}

bool SerializeDirection(Serializer& s, DirectionVector& d) {
  if (!s.Vector(d.v)) return false;
  // Reading fills d.v directly, so it goes through Set afterwards to be treated like a direction
  // set from code.
  d.Set(d.v);
  return true;
}

bool SerializeConstraint(Serializer& s, GestureConstraint& c) {
  return s.Bool(c.withGravity) && s.Bool(c.project) && s.Bool(c.remove) && SerializeDirection(s, c.axis);
}

bool SerializeState(Serializer& s, ExpectedState& e) {
  return s.Bool(e.expected) && s.Bool(e.passOnMatch) && s.Bool(e.failOnMismatch);
}

// Both ends are included. A lower limit of 0 accepts an empty run.
bool InRun(int64_t run, int32_t lo, int32_t hi) { return run >= lo && run <= hi; }

}  // namespace

// ---- base ---------------------------------------------------------------

int32_t TransitionDefinition::Enter(int, TransitionRuntimeData*) { return 1; }
int32_t TransitionDefinition::Exit(int, TransitionRuntimeData*) { return 1; }
// A kind without its own Run fails at once instead of leaving the sequence waiting.
int32_t TransitionDefinition::Run(int, TransitionRuntimeData*) { return RESULT_FAILED; }

int TransitionDefinition::GetNumberOfTotalDescendants() const {
  int total = 0;
  for (int i = 0; i < GetNumberOfChildren(); ++i) {
    const TransitionDefinition* child = GetChild(i);
    // Counts the child itself and everything below it: a dual holding another dual with two simple
    // children, plus one simple child, gives (1 + 2) + 1 = 4.
    if (child != nullptr) total += 1 + child->GetNumberOfTotalDescendants();
  }
  return total;
}

// Project keeps the part of v along the axis, remove keeps the rest, and project wins when both
// are set. The division by the axis's squared length means it need not be a unit vector: axis (0,
// 2, 0) and v (3, 4, 0) give a factor of 8 / 4 = 2, so project yields (0, 4, 0) and remove (3, 0,
// 0). With a null axis project yields zero and remove leaves v as it was.
Vec3 GestureConstraint::Apply(const Vec3& v) const {
  if (!project && !remove) return v;
  const float aa = axis.v.Dot(axis.v);
  // A null axis has no projection.
  const Vec3 projection = aa > 0.0f ? axis.v * (axis.v.Dot(v) / aa) : Vec3{};
  return project ? projection : v - projection;
}

// The two flags decide how long the step may last. With passOnMatch alone it waits for the state
// to come; with failOnMismatch alone it waits while the state holds and fails when it is lost;
// with both it is settled at the first look; with neither it waits on.
int32_t ExpectedState::Judge(bool state) const {
  if (passOnMatch && state == expected) return RESULT_PASSED;
  if (failOnMismatch && state != expected) return RESULT_FAILED;
  return RESULT_WAIT;
}

// ---- MagnitudePeak ------------------------------------------------------

void MagnitudePeak::Set(int32_t d, const Vec3& dir, float min, float max, float angle, bool withGravity,
                        bool project, bool remove, const Vec3& axis) {
  device = d;
  direction.Set(dir);
  minimum = min;
  maximum = max;
  maxAngle = angle;
  constraint.Set(withGravity, project, remove, axis);
}

bool MagnitudePeak::Serialize(Serializer& s) {
  return s.Device(device) && SerializeDirection(s, direction) && s.F32(minimum) && s.F32(maximum) &&
         s.F32(maxAngle) && SerializeConstraint(s, constraint);
}

// Looks for a rise and fall within the four newest records. Magnitudes of 16, 20, 18, 15 from
// newest to oldest have their top at age 1, clear both ends by more than the margin and fall away
// on both sides, so they form a peak. As long as there is no such shape the step waits; it fails
// only for a peak of the wrong size or direction.
int32_t MagnitudePeak::Run(int channel, TransitionRuntimeData* data) {
  // Values from before and after a filter reset do not form one curve, so the window must be free
  // of resets.
  if (Count(channel) < kPeakFrames || FiltersReset(channel, kPeakFrames)) return RESULT_WAIT;
  const int32_t now = Record(channel, 0)->timestamp;
  int32_t& lastDetection = data->lastPeakDetectionTime[DeviceSlot(device)];
  // Keeps the records of one peak from being found again: after a detection at 100 the next can
  // come at 104. The 64-bit difference cannot overflow. A cleared time of 0 also holds detection
  // back until the timestamp reaches 4.
  if (int64_t(now) - lastDetection < kPeakFrames) return RESULT_WAIT;

  Vec3 v[kPeakFrames];
  float m[kPeakFrames];
  int peak = 0;
  for (int age = 0; age < kPeakFrames; ++age) {
    v[age] = GestureVector(*Record(channel, age), device, constraint);
    m[age] = v[age].Magnitude();
    // The strict comparison keeps the newest of equal tops, so a top that is still level at age 0
    // waits for the fall.
    if (m[age] > m[peak]) peak = age;
  }
  const float top = m[peak];
  if (peak == 0 || peak == kPeakFrames - 1 || top < kMinPeak) return RESULT_WAIT;
  if (top - m[0] < kPeakMargin || top - m[kPeakFrames - 1] < kPeakMargin) return RESULT_WAIT;
  // Equal neighbours are allowed, a second rise is not: 16, 20, 15, 17 waits because 17 is above
  // 15.
  for (int age = 0; age < peak; ++age)
    if (m[age] > m[age + 1]) return RESULT_WAIT;
  for (int age = peak; age < kPeakFrames - 1; ++age)
    if (m[age + 1] > m[age]) return RESULT_WAIT;

  if (top < minimum || top > maximum) return RESULT_FAILED;
  // The wanted direction goes through the same constraint as the samples, so the angle is measured
  // along the same axis or in the same plane.
  if (Degrees(Math::AngleBetween(v[peak], constraint.Apply(direction.v))) > maxAngle) return RESULT_FAILED;
  // Subtracting the age treats timestamps as advancing by one a record: a top at age 2 seen at 200
  // is dated 198. The detection time below is that of the finding, not of the top.
  data->peakTime = now - peak;
  lastDetection = now;
  return RESULT_PASSED;
}

// ---- MagnitudeThreshold -------------------------------------------------

void MagnitudeThreshold::Set(int32_t d, const Vec3& dir, bool exit, bool inside, float t, float inner, float outer,
                             bool withGravity, bool project, bool remove, const Vec3& axis) {
  device = d;
  direction.Set(dir);
  onExit = exit;
  alreadyInsideCounts = inside;
  threshold = t;
  innerAngle = inner;
  outerAngle = outer;
  constraint.Set(withGravity, project, remove, axis);
}

bool MagnitudeThreshold::Serialize(Serializer& s) {
  return s.Device(device) && SerializeDirection(s, direction) && s.Bool(onExit) && s.Bool(alreadyInsideCounts) &&
         s.F32(threshold) && s.F32(innerAngle) && s.F32(outerAngle) && SerializeConstraint(s, constraint);
}

// Compares the zone of the newest record with that of the one before, so entering and leaving show
// up as changes between two frames.
int32_t MagnitudeThreshold::Run(int channel, TransitionRuntimeData*) {
  if (Count(channel) < 2 || FiltersReset(channel, 2)) return RESULT_WAIT;
  enum Zone { QUIET, INSIDE, OUTSIDE };
  const Vec3 dir = constraint.Apply(direction.v);
  auto zone = [&](int age) {
    const Vec3 v = GestureVector(*Record(channel, age), device, constraint);
    const float m = v.Magnitude();
    const float angle = Degrees(Math::AngleBetween(v, dir));
    // Strong motion between the two angles is neither inside nor outside: with 30 and 60, an angle
    // of 45 is QUIET. OUTSIDE is tested first, so it wins where the angles overlap.
    if (m > threshold && angle > outerAngle) return OUTSIDE;
    if (m > threshold && angle < innerAngle) return INSIDE;
    return QUIET;
  };
  const Zone now = zone(0);
  const Zone before = zone(1);
  if (now == OUTSIDE) return RESULT_FAILED;
  if (now == INSIDE) {
    if (onExit) return RESULT_WAIT;
    // Normally only the frame that enters the zone passes. A motion already inside when the step
    // begins waits unless alreadyInsideCounts is set.
    return alreadyInsideCounts || before != INSIDE ? RESULT_PASSED : RESULT_WAIT;
  }
  if (onExit) return before == INSIDE ? RESULT_PASSED : RESULT_WAIT;
  // When entering is wanted, dropping out of the zone without having passed ends the attempt.
  return before == INSIDE ? RESULT_FAILED : RESULT_WAIT;
}

// ---- AccelerometerAtRest ------------------------------------------------

void AccelerometerAtRest::Set(int32_t d, bool expected, bool passOnMatch, bool failOnMismatch) {
  device = d;
  state = {expected, passOnMatch, failOnMismatch};
}

bool AccelerometerAtRest::Serialize(Serializer& s) { return s.Device(device) && SerializeState(s, state); }

int32_t AccelerometerAtRest::Run(int channel, TransitionRuntimeData* data) {
  if (Record(channel, 0) == nullptr) return RESULT_WAIT;
  // Judges the shared frame counter, not the record itself. The counter has to exceed
  // requiredFrames, so 5 needs a sixth frame, and DEVICE_NONE counts as resting.
  return state.Judge(data->IsAccelerometerAtRest(device));
}

// ---- AccelerometerOrientation -------------------------------------------

void AccelerometerOrientation::Set(int32_t d, const Vec3& dir, bool expected, bool passOnMatch, bool failOnMismatch,
                                   float minMag, float angle) {
  device = d;
  direction.Set(dir);
  state = {expected, passOnMatch, failOnMismatch};
  minMagnitude = minMag;
  maxAngle = angle;
}

bool AccelerometerOrientation::Serialize(Serializer& s) {
  return s.Device(device) && SerializeDirection(s, direction) && SerializeState(s, state) && s.F32(minMagnitude) &&
         s.F32(maxAngle);
}

int32_t AccelerometerOrientation::Run(int channel, TransitionRuntimeData*) {
  const ZembaOutput* r = Record(channel, 0);
  if (r == nullptr) return RESULT_WAIT;
  const Vec3& v = Device(*r, device).orientation;
  // A vector this short says too little about direction, so the step waits even when a mismatch
  // would fail it.
  if (v.Magnitude() < minMagnitude) return RESULT_WAIT;
  return state.Judge(Degrees(Math::AngleBetween(v, direction.v)) <= maxAngle);
}

// ---- AtRestResetDelay ---------------------------------------------------

bool AtRestResetDelay::Serialize(Serializer& s) { return s.Bool(useDefault) && s.I32(delay); }

int32_t AtRestResetDelay::Run(int, TransitionRuntimeData* data) {
  // 0 stands for the default here, so a delay of 0 in the data means the same as useDefault.
  data->resetDelay = useDefault ? 0 : delay;
  return RESULT_PASSED;
}

// ---- DualDeviceTransition -----------------------------------------------

DualDeviceTransition::~DualDeviceTransition() { ReleaseChildren(false); }

// The children are normally owned by the sequence's flat list, so the destructor only drops the
// pointers. Destroying them is for a read that failed, when this dual is still their only holder.
void DualDeviceTransition::ReleaseChildren(bool destroy) {
  for (TransitionDefinition** child : {&first, &second}) {
    if (destroy && *child != nullptr) {
      // A nested dual's destructor would merely forget its own children, so they are destroyed
      // through it first.
      if ((*child)->GetRunTimeType() == FACTORY_DUAL_DEVICE_TRANSITION)
        static_cast<DualDeviceTransition*>(*child)->ReleaseChildren(true);
      DestroyObject(*child);
    }
    *child = nullptr;
  }
}

void DualDeviceTransition::SetChildren(TransitionDefinition* a, TransitionDefinition* b) {
  first = a;
  second = b;
}

bool DualDeviceTransition::Serialize(Serializer& s) {
  // Bounds the recursion a file can cause: a dual at depth 3 is read, one at depth 4 is refused.
  if (!s.IsWriting() && depth >= kMaxDualNesting) return false;
  if (!SerializeTransition(s, first, depth + 1) || !SerializeTransition(s, second, depth + 1) ||
      !s.Flag(firstMayRepeat) || !s.Flag(secondMayRepeat)) {
    // Either child may have been read already. SerializeTransition leaves null behind when it
    // fails, so nothing is destroyed twice.
    if (!s.IsWriting()) ReleaseChildren(true);
    return false;
  }
  return true;
}

int DualDeviceTransition::GetNumberOfChildren() const { return (first != nullptr) + (second != nullptr); }

TransitionDefinition* DualDeviceTransition::GetChild(int index) const {
  // Missing children are skipped, so with just the second one set it answers to index 0.
  TransitionDefinition* set[2];
  int n = 0;
  if (first != nullptr) set[n++] = first;
  if (second != nullptr) set[n++] = second;
  return index >= 0 && index < n ? set[index] : nullptr;
}

int32_t DualDeviceTransition::Enter(int, TransitionRuntimeData* data) {
  // The marks are shared by the whole attempt; left standing, those of an earlier dual would count
  // for this one.
  for (uint8_t& done : data->dualDone) done = 0;
  return 1;
}

int32_t DualDeviceTransition::Run(int channel, TransitionRuntimeData* data) {
  if (first == nullptr || second == nullptr) return RESULT_FAILED;
  // Both children run in every frame, even after one has passed, so a later failure of that one
  // still fails the pair.
  const int32_t results[2] = {first->Run(channel, data), second->Run(channel, data)};
  const int32_t devices[2] = {first->GetDevice(), second->GetDevice()};
  const bool mayRepeat[2] = {firstMayRepeat, secondMayRepeat};
  // The marks are kept by device, so two children on the same device would share one.
  if (devices[0] == DEVICE_NONE || devices[1] == DEVICE_NONE || devices[0] == devices[1]) return RESULT_FAILED;
  for (int32_t r : results)
    if (r == RESULT_FAILED || r < RESULT_WAIT || r > RESULT_COMPLETE) return RESULT_FAILED;
  for (int i = 0; i < 2; ++i) {
    if (results[i] != RESULT_PASSED && results[i] != RESULT_COMPLETE) continue;
    uint8_t& done = data->dualDone[DeviceSlot(devices[i])];
    // With the remote passing in frame 10 and the Nunchuk in frame 14, the pair passes in 14; a
    // second pass of the remote in frame 12 fails it unless firstMayRepeat is set. A child that
    // keeps passing, such as a rest check, needs its repeat flag.
    if (done != 0 && !mayRepeat[i]) return RESULT_FAILED;
    done = 1;
  }
  return data->dualDone[DeviceSlot(devices[0])] != 0 && data->dualDone[DeviceSlot(devices[1])] != 0 ? RESULT_PASSED
                                                                                                     : RESULT_WAIT;
}

// ---- AtRestSetCriteria --------------------------------------------------

void AtRestSetCriteria::Set(int32_t d, bool def, float t, int32_t frames) {
  device = d;
  useDefault = def;
  threshold = t;
  requiredFrames = frames;
}

bool AtRestSetCriteria::Serialize(Serializer& s) {
  return s.Device(device) && s.Bool(useDefault) && s.F32(threshold) && s.I32(requiredFrames);
}

int32_t AtRestSetCriteria::Run(int, TransitionRuntimeData* data) {
  // Writing the whole entry also sets the frame counter to 0, so rest has to build up anew under
  // the new criteria. Other devices have no entry, and the step still passes.
  if (device == DEVICE_REMOTE || device == DEVICE_NUNCHUK)
    data->rest[device - 1] = {!useDefault, threshold, requiredFrames, 0};
  return RESULT_PASSED;
}

// ---- AccelerometerAtRestInPast ------------------------------------------

void AccelerometerAtRestInPast::Set(int32_t d, float t, bool expected, bool passOnMatch, bool failOnMismatch,
                                    int32_t minimumRun, int32_t maximumRun, int32_t first, int32_t end,
                                    bool withGravity, bool project, bool remove, const Vec3& axis) {
  device = d;
  threshold = t;
  state = {expected, passOnMatch, failOnMismatch};
  minRun = minimumRun;
  maxRun = maximumRun;
  firstAge = first;
  endAge = end;
  constraint.Set(withGravity, project, remove, axis);
}

bool AccelerometerAtRestInPast::Serialize(Serializer& s) {
  return s.Device(device) && s.F32(threshold) && SerializeState(s, state) && s.I32(minRun) && s.I32(maxRun) &&
         s.I32(firstAge) && s.I32(endAge) && SerializeConstraint(s, constraint);
}

int32_t AccelerometerAtRestInPast::Run(int channel, TransitionRuntimeData*) {
  // Too short a history can't hold the run yet: a first age of 2 and a minimum of 3 need five
  // records. The sum is 64-bit because both numbers come from the file.
  if (Count(channel) < int64_t(firstAge) + minRun) return RESULT_WAIT;
  bool found = false;
  int64_t run = 0;
  // Goes from newer to older records, endAge excluded. With a minimum of 3 and a larger maximum
  // the search ends at the third quiet record in a row; a louder one before that starts the count
  // again.
  for (int64_t age = firstAge; age < endAge && !found; ++age) {
    // The age is checked before it is narrowed to int, so a range from the file that leaves the
    // history ends the search.
    const ZembaOutput* r = age >= 0 && age < kHistoryDepth ? Record(channel, int(age)) : nullptr;
    if (r == nullptr) break;
    if (GestureVector(*r, device, constraint).Magnitude() < threshold) {
      ++run;
      found = InRun(run, minRun, maxRun);
    } else if (InRun(run, minRun, maxRun)) {
      found = true;
    } else {
      run = 0;
    }
  }
  // Covers a window without any records: run is still 0, which counts when the minimum is 0.
  if (InRun(run, minRun, maxRun)) found = true;
  return state.Judge(found);
}

// ---- making and serializing by type -------------------------------------

TransitionDefinition* MakeTransition(int32_t type) {
  // Machine and sequence definitions come from the same factory but are not transitions, so the
  // cast below would be wrong for them.
  if (type < FACTORY_MAGNITUDE_PEAK || type > FACTORY_ACCELEROMETER_AT_REST_IN_PAST) return nullptr;
  FactoryObject* o = nullptr;
  Factory::MakeObject(o, type);
  return static_cast<TransitionDefinition*>(o);
}

bool SerializeTransition(Serializer& s, TransitionDefinition*& t, int depth) {
  if (s.IsWriting()) {
    int32_t type = t != nullptr ? t->GetRunTimeType() : FACTORY_NONE;
    // An absent transition is written as the type -1 alone and reads back as null with success.
    return s.I32(type) && (t == nullptr || t->Serialize(s));
  }
  int32_t type = FACTORY_NONE;
  t = nullptr;
  if (!s.I32(type)) return false;
  if (type == FACTORY_NONE) return true;
  t = MakeTransition(type);
  // A type that can't be made fails the whole read: its length is unknown, so the next field could
  // not be found.
  if (t == nullptr) return false;
  // Set before Serialize, which checks the depth ahead of reading the children.
  if (type == FACTORY_DUAL_DEVICE_TRANSITION) static_cast<DualDeviceTransition*>(t)->depth = depth;
  if (!t->Serialize(s)) {
    DestroyObject(t);
    t = nullptr;
    return false;
  }
  return true;
}

}  // namespace Vorn::Zemba
