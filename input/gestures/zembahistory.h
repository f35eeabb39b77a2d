// The sensor history: each frame's raw input of a channel turned into one
// ZembaOutput record, the last 60 kept per channel, with the filter states
// beside them. One allocation for all 17 channels, made at start-up.
#pragma once

#include "input/gestures/circularbuffer.h"
#include "input/gestures/filters.h"
#include "input/gestures/zembaoutput.h"

namespace Vorn::Zemba {

constexpr int kNumChannels = 17;
constexpr int kHistoryDepth = 60;

// Per-axis filters: 0 stick x, 1 stick y, 2-4 remote x y z, 5-7 Nunchuk x y z.
constexpr int kNumAxes = 8;

class ZembaHistory {
 public:
  static ZembaHistory* GetInstance();
  static void DestroyInstance();
  static ZembaHistory* Peek();  // the instance, without making one

  // The record `age` frames old (0 newest); null outside the stored records.
  ZembaOutput* GetHistoryOutput(int channel, int age);
  int GetCount(int channel) const;
  int GetNewTimestamp(int channel) const;
  ZembaOutput* NewEntry(int channel, const Input& input);

  void Reset();
  void ResetController(int channel);
  void ResetFilters(int channel);
  void ResetAccelerometerFilters(int channel);
  void ResetGravity(int channel);
  bool DidAccelerometerFiltersResetAtSomePoint(int channel, int n);

 private:
  struct AxisFilters {
    CircularBuffer<float, 3> raw;
    IIRFilter filtered{0.25f};
    IIRFilter quickRestDelta{0.25f};
    CircularBuffer<float, 3> dynamic;
    IIRFilter gravity{0.02f};
    IIRFilter velocity{0.25f};
    IIRFilter position{0.25f};
    IIRFilter gesture{1.0f};
    IIRFilter restDelta{0.25f};
    CircularBuffer<float, 3> gestureNoGravity;
    IIRFilter slow{1.0f / 15.0f};  // cleared on resets, read by nothing
    IIRFilter orientation{1.0f / 3.0f};
  };
  enum { PAIR_PLAIN = 0, PAIR_CORRECTED = 1 };
  struct Filters {
    int remoteQuickRestFrames = 0;
    int nunchukQuickRestFrames = 0;
    int remoteRestFrames = 0;
    int nunchukRestFrames = 0;
    AxisFilters axis[kNumAxes];
    CircularBuffer<bool, 3> buttons[NUM_INPUT_BUTTONS];
    CircularBuffer<Math::Line2<float>, 3> pairs[2];
    IIRFilter smoothX{1.0f / 3.0f}, smoothY{1.0f / 3.0f};
    IIRFilter smoothCorrectedX{1.0f / 3.0f}, smoothCorrectedY{1.0f / 3.0f};
    IIRAdaptiveFilter stickyX, stickyY;
    bool extrapolated[2] = {false, false};
    float rollWeight = 1.0f;
    float rollOrigin = 0.0f;
    bool gravityReset = false;
    bool filterReset = false;
  };
  struct Channel {
    CircularBuffer<ZembaOutput, kHistoryDepth> records;
    Filters filters;
  };

  ZembaHistory() = default;
  void FillStandardValues(int channel, const Input& input, ZembaOutput& out);
  void DetectRest(int channel, ZembaOutput& out);
  // Pointer tracking (pointertracking.cpp).
  uint32_t TrackPair(int channel, int which, const Input& input, Math::Line2<float>& pair);
  void FillPointer(int channel, const Input& input, ZembaOutput& out);
  void FillCorrectedPointer(int channel, const Input& input, ZembaOutput& out);
  float ComputeMouseRoll(int channel, uint32_t pairState, const Math::Line2<float>& pair, uint32_t& source);

  Channel mChannels[kNumChannels];
};

}  // namespace Vorn::Zemba
