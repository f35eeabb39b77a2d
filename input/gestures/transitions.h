// The eight transition kinds: one small test of a gesture sequence each, run
// every frame by its attempt against the channel's history. Run answers
// 0 keep waiting, 1 passed, 2 failed.
#pragma once

#include <cstdint>

#include "input/gestures/factory.h"
#include "input/gestures/transitionruntimedata.h"
#include "input/gestures/zembaoutput.h"

namespace Vorn::Zemba {

enum TransitionResult : int32_t { RESULT_WAIT = 0, RESULT_PASSED = 1, RESULT_FAILED = 2, RESULT_COMPLETE = 3 };

class TransitionDefinition : public FactoryObject {
 public:
  virtual int32_t GetDevice() const { return DEVICE_NONE; }
  virtual int32_t Enter(int channel, TransitionRuntimeData* data);
  virtual int32_t Exit(int channel, TransitionRuntimeData* data);
  virtual int32_t Run(int channel, TransitionRuntimeData* data);
  virtual int GetNumberOfChildren() const { return 0; }
  int GetNumberOfTotalDescendants() const;
  virtual TransitionDefinition* GetChild(int) const { return nullptr; }
};

// A vector and its length, kept together; the length is computed, never stored.
struct DirectionVector {
  Vec3 v;
  float length = 0.0f;
  void Set(const Vec3& value) {
    v = value;
    length = v.Magnitude();
  }
};

// The gesture-vector options shared by the magnitude tests.
struct GestureConstraint {
  bool withGravity = false;
  bool project = false;
  bool remove = false;
  DirectionVector axis;
  void Set(bool gravity, bool projectOn, bool removeOn, const Vec3& axisValue) {
    withGravity = gravity;
    project = projectOn;
    remove = removeOn;
    axis.Set(axisValue);
  }
  Vec3 Apply(const Vec3& v) const;
};

class MagnitudePeak : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_MAGNITUDE_PEAK; }
  bool Serialize(Serializer& s) override;
  int32_t GetDevice() const override { return device; }
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  void Set(int32_t device, const Vec3& direction, float min, float max, float angle, bool withGravity,
           bool project, bool remove, const Vec3& axis);

  int32_t device = DEVICE_NONE;
  DirectionVector direction;
  float minimum = -1.0f;
  float maximum = -1.0f;
  float maxAngle = -1.0f;
  GestureConstraint constraint;
};

class MagnitudeThreshold : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_MAGNITUDE_THRESHOLD; }
  bool Serialize(Serializer& s) override;
  int32_t GetDevice() const override { return device; }
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  void Set(int32_t device, const Vec3& direction, bool onExit, bool alreadyInsideCounts, float threshold,
           float innerAngle, float outerAngle, bool withGravity, bool project, bool remove, const Vec3& axis);

  int32_t device = DEVICE_NONE;
  DirectionVector direction;
  bool onExit = false;
  bool alreadyInsideCounts = false;
  float threshold = -1.0f;
  float innerAngle = -1.0f;
  float outerAngle = -1.0f;
  GestureConstraint constraint;
};

// Pass, fail or wait on a state against the expected one.
struct ExpectedState {
  bool expected = true;
  bool passOnMatch = true;
  bool failOnMismatch = false;
  int32_t Judge(bool state) const;
};

class AccelerometerAtRest : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_ACCELEROMETER_AT_REST; }
  bool Serialize(Serializer& s) override;
  int32_t GetDevice() const override { return device; }
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  void Set(int32_t device, bool expected, bool passOnMatch, bool failOnMismatch);

  int32_t device = DEVICE_NONE;
  ExpectedState state;
};

class AccelerometerOrientation : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_ACCELEROMETER_ORIENTATION; }
  bool Serialize(Serializer& s) override;
  int32_t GetDevice() const override { return device; }
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  void Set(int32_t device, const Vec3& direction, bool expected, bool passOnMatch, bool failOnMismatch,
           float minMagnitude, float maxAngle);

  int32_t device = DEVICE_NONE;
  DirectionVector direction;
  ExpectedState state;
  float minMagnitude = -1.0f;
  float maxAngle = -1.0f;
};

class AtRestResetDelay : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_AT_REST_RESET_DELAY; }
  bool Serialize(Serializer& s) override;
  int32_t Run(int channel, TransitionRuntimeData* data) override;

  bool useDefault = false;
  int32_t delay = 0;
};

// One test per device, both decided in the same attempt. The children belong to
// the sequence's flat list, which holds them right after their parent.
class DualDeviceTransition : public TransitionDefinition {
 public:
  ~DualDeviceTransition() override;
  int32_t GetRunTimeType() const override { return FACTORY_DUAL_DEVICE_TRANSITION; }
  bool Serialize(Serializer& s) override;
  int32_t Enter(int channel, TransitionRuntimeData* data) override;
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  int GetNumberOfChildren() const override;
  TransitionDefinition* GetChild(int index) const override;
  // Forgets the children (their owner is the flat list) or, before they were
  // placed there, destroys them.
  void ReleaseChildren(bool destroy);
  void SetChildren(TransitionDefinition* first, TransitionDefinition* second);

  TransitionDefinition* first = nullptr;
  TransitionDefinition* second = nullptr;
  bool firstMayRepeat = false;
  bool secondMayRepeat = false;
  int depth = 0;  // nesting while reading; deeper files are refused
};

class AtRestSetCriteria : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_AT_REST_SET_CRITERIA; }
  bool Serialize(Serializer& s) override;
  int32_t GetDevice() const override { return device; }
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  void Set(int32_t device, bool useDefault, float threshold, int32_t frames);

  int32_t device = DEVICE_NONE;
  bool useDefault = false;
  float threshold = 0.0f;
  int32_t requiredFrames = 0;
};

class AccelerometerAtRestInPast : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return FACTORY_ACCELEROMETER_AT_REST_IN_PAST; }
  bool Serialize(Serializer& s) override;
  int32_t GetDevice() const override { return device; }
  int32_t Run(int channel, TransitionRuntimeData* data) override;
  void Set(int32_t device, float threshold, bool expected, bool passOnMatch, bool failOnMismatch, int32_t minRun,
           int32_t maxRun, int32_t firstAge, int32_t endAge, bool withGravity, bool project, bool remove,
           const Vec3& axis);

  int32_t device = DEVICE_NONE;
  float threshold = 0.0f;
  ExpectedState state;
  int32_t minRun = 0;
  int32_t maxRun = 0;
  int32_t firstAge = 0;
  int32_t endAge = 0;
  GestureConstraint constraint;
};

// A transition of a kind 2 to 9 with its defaults; null for any other type.
TransitionDefinition* MakeTransition(int32_t type);
// Reads or writes a transition's type and fields; on reading, makes it.
bool SerializeTransition(Serializer& s, TransitionDefinition*& t, int depth);

}  // namespace Vorn::Zemba
