// The variable timer: clients called from the audio thread once per new tick,
// every third output frame, each update standing for the period the engine was
// started with (10 to 100 ms, 20 by default). The event engine's modules and the
// stream faders run on it.
#pragma once

namespace Snd {

// A node the client owns; linked while it is on the list.
struct VariableTimerClient {
  VariableTimerClient* next = nullptr;
  VariableTimerClient* prev = nullptr;
  void (*fn)(void* arg) = nullptr;
  void* arg = nullptr;
};

struct SndVariableTimer {
  VariableTimerClient* list = nullptr;
  int tick = 0;         // set by the audio thread
  int serviced = -1;    // the tick last serviced
};
SndVariableTimer& sndvtimer();

namespace Util {
// Adds at the end (a node already on the list stays where it is).
void AddVariableTimerClient(VariableTimerClient* client);
void RemoveVariableTimerClient(VariableTimerClient* client);
}  // namespace Util

// When the tick moved since the last call: every client with its argument, in
// the order added; a client may remove itself.
void SNDSYSI_variabletimerservice();
// The time one update stands for, in milliseconds.
float SNDSYSI_variabletimerperiod();

}  // namespace Snd
