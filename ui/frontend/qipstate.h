// The integration layer's state that its parts share: the start-up flag, the
// load-wait counters that the built-in verbs set and the update runs down, the
// render-resume callback, and the host functions kept from the start-up
// parameters.
#pragma once

#include <cstdint>

namespace Qip {

class Broker;

struct LayerState {
  bool initialised = false;
  Broker* broker = nullptr;
  // Load wait (steps of the player within one frame).
  int32_t loadWaitUpdateMs = 20;
  int32_t loadWaitEndUpdates = 2;
  int32_t loadWaitMaxUpdates = 1000;
  int32_t remainingLoadWaitUpdates = 0;
  bool resumeRender = false;
  // Called by the update when rendering resumes, when both are non-empty.
  char renderCallbackName[128] = {};
  char renderCallbackScope[128] = {};
  const char16_t* (*localizedString)(const char* id) = nullptr;
  void (*commandNotFound)(const char* command, const char* target) = nullptr;
  const char* (*dataRequestNotFound)(const char* request) = nullptr;
  int32_t replyTextSize = 4096;
  int32_t replyArraySize = 512;
};

extern LayerState gLayer;

}  // namespace Qip
