// Custom controls: clips that the host draws itself, named by a "_type" member
// (described to the host as type, target and parameter texts) or by a
// "_CustomControlType" member (a control the host creates).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VornString.h"

// What the host's create slot receives.
struct VizoCustomControlCreateArgs {
  const void* movieData;      // the file's host data
  const char* target;         // the clip's _target
  void* clip;                 // the clip handle
  void* previous;             // the control handle held so far, or null
  int create;                 // 1
  const void* characterData;  // the host data of the file that holds the clip's character
};

// The description the render item of a custom control draws from; the
// instance owns it.
struct VizoCustomControl {
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  VornStringC type, target, parameters;
  void* handle = nullptr;     // from the host's create slot
  unsigned updateTick = 0;    // the player's tick when last described
};

class VizoCIH;

// What the custom-control render item draws: the control's description and
// the first child's character word; null when the clip has no description or
// no content.
const VizoCustomControl* VizoDescribeCustomControl(VizoCIH* control, uint32_t* characterData);
