// The facade through which the game configures and starts the sound engine:
// setters over the option record (each reads the options, changes its field and
// writes them back), the pending values kept for settings made while the engine
// runs, Init and Restore, and the hook-up to the periodic task list (which runs
// the engine's service) and the exit list. Results are the facade's codes
// (SndErrToResult); -5 is a device or mode the engine does not offer.
#pragma once

#include "audio/engine/sndopts.h"

namespace Snd {

enum Device : int { kDevice0 = 0, kDevice1 = 1, kDevice2 = 2 };

constexpr int kResultUnsupported = -5;

// A value set while the engine ran, for the next start.
struct SndPending {
  int value = 0;
  bool pending = false;
};
SndPending& gVoicesNext(Device device);  // device 0 or 2
SndPending& gOutputSampleRateNext();
SndPending& gOutputModeNext();

namespace System {
int SetMaxBanks(int banks);
int SetVoices(Device device, int voices);
int SetOutputSampleRate(Device device, int rate);
int SetResampleQuality(Device device, float quality);
int SetStealEqualPriorityVoices(bool steal);
int SetAbortHandler(void (*handler)(const char* message));
int SetStreams(int streams);
int CapOutputMode(OutputMode mode, bool* possible);
int SetOutputMode(OutputMode mode);
// The mode the next Init starts with.
OutputMode StartOutputMode();
// Starts the engine in the heap given to Memory::SetHeap; the argument is not used.
int Init(int unused);
int Restore();
bool IsInited();
bool IsLockedAroundCallsToSTREAM_Queuefile();
// The abort handler option, the service task on the periodic task list (once a
// tick, first after one tick) and the exit function that restores the engine.
void VectorToHalx5();
}  // namespace System

namespace Memory {
int SetHeap(Device device, void* heap, int size);
int SetHeapThreshold(Device device, float threshold);
}  // namespace Memory

// The periodic task and the exit function VectorToHalx5 registers.
int SNDHALX_systemtask(int arg, int late);
void SNDHALX_exithandler();
void SNDHALX_abortmsg(const char* message);

}  // namespace Snd
