// The stage runtime's input state shared by its input, hit-test and listener
// files. Every handle slot holds one reference; null is empty.
#pragma once

#include <cstdint>

#include "ui/player/VizoMath.h"

class VizoCIH;

namespace VizoAnimationTarget {

// The instances that take input and the placed buttons, gathered from the
// display lists in display-list order while input is processed.
struct VizoHandleList {
  static constexpr int kMax = 1024;
  VizoCIH* items[kMax];
  int count = 0;
  int capacity = 512;
  void Add(VizoCIH* h);
  void Clear();
};

struct VizoBILRecord {
  VizoCIH* handle;
  VizoMatrix matrix;
};

struct VizoStageInputState {
  static constexpr int kMaxInputs = 256;
  static constexpr int kMaxBIL = 1024;
  uint32_t inputs[kMaxInputs];
  int inputCount = 0;
  int inputCapacity = 64;
  VizoCIH* mask = nullptr;
  VizoCIH* focus = nullptr;
  VizoCIH* pressed = nullptr;
  VizoCIH* rolled = nullptr;
  VizoCIH* underPointer = nullptr;
  bool selectHeld = false;
  bool setsBuilt = false;
  VizoHandleList inputSet, buttonSet;
  VizoBILRecord bil[kMaxBIL];
  int bilCount = 0;
  int bilCapacity = 256;
};

VizoStageInputState& State();
// Stores h in a counted slot, releasing what was there.
void SetSlot(VizoCIH** slot, VizoCIH* h);
// Gathers the sets once per input pass; ReleaseSets lets them go.
void BuildSets();
void ReleaseSets();
bool IsLive(const VizoCIH* h);
// The pointer part of the input set's processing.
void FindUnderPointer();
void QueuePointerClipEvents(VizoCIH* member, int state, uint32_t word);
void ProcessMouseState(bool mouseDown, bool mouseUp, uint32_t word);
void ProcessButtonState();

}  // namespace VizoAnimationTarget
