/*
 * Gathers the game's settings and starts, stops and services the engine with them. Most setters go
 * through Modify to the option record; voices, output rate and output mode become pending values
 * while the engine runs. The device 0 heap and the start mode stay in the static Facade until Init
 * uses them, so Memory::SetHeap must come before Init.
 */
#include "audio/engine/sndsystem.h"

#include <cmath>

#include "audio/engine/sndmath.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndutil.h"
#include "foundation/system/abortmsg.h"
#include "foundation/system/systask.h"

namespace Snd {
namespace {

// `vectored` remembers that the service task is on the list; Init and Restore leave it alone
// because the task outlives both.
struct Facade {
  SndPending voices[2];  // device 0, device 2
  SndPending rate, mode;
  OutputMode startMode = kOutputStereo;
  void* heap = nullptr;
  int heapSize = 0;
  bool lockedQueue = false;
  bool vectored = false;
};
Facade& F() {
  static Facade facade;
  return facade;
}

// Rewrites the whole record around one change, so the other options keep their values, and returns
// the outcome of the write as a facade code.
template <typename Change>
int Modify(Change change) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  change(&o);
  return SndErrToResult(SNDSYS_setopts(&o));
}

// Converts a fraction to a whole percentage that fits a byte: 0.5 gives 50, a negative value 0,
// and 3.0 would be 300 and is held at 255.
uint8_t Percent(float value) {
  const int p = SNDI_ftoiround(value * 100.0f);
  return uint8_t(p < 0 ? 0 : p > 255 ? 255 : p);
}

}  // namespace

// Any device other than 2 gets the entry of device 0; SetVoices turns other devices away
// beforehand.
SndPending& gVoicesNext(Device device) { return F().voices[device == kDevice2 ? 1 : 0]; }
SndPending& gOutputSampleRateNext() { return F().rate; }
SndPending& gOutputModeNext() { return F().mode; }

namespace System {

int SetMaxBanks(int banks) {
  return Modify([&](SNDSYSOPTS* o) { o->set.maxBanks = uint16_t(banks < 0 ? 0 : banks > 0xffff ? 0xffff : banks); });
}

int SetVoices(Device device, int voices) {
  if (device != kDevice0 && device != kDevice2) return kResultUnsupported;
  // Clamped before the cast, since 256 would otherwise wrap to 0 voices.
  const uint8_t v = uint8_t(voices < 0 ? 0 : voices > 255 ? 255 : voices);
  if (IsInited()) {
    gVoicesNext(device) = {v, true};
    return 0;
  }
  return Modify([&](SNDSYSOPTS* o) { (device == kDevice0 ? o->set.voicesDevice0 : o->set.voicesDevice2) = v; });
}

int SetOutputSampleRate(Device device, int rate) {
  if (device != kDevice0) return kResultUnsupported;
  // A rate outside 0 to 65535, such as 70000, becomes 0xffff.
  const uint16_t r = rate >= 65536 || rate < 0 ? uint16_t(0xffff) : uint16_t(rate);  // -1 in 16 bits
  if (IsInited()) {
    gOutputSampleRateNext() = {int16_t(r), true};
    return 0;
  }
  return Modify([&](SNDSYSOPTS* o) { o->set.outputRate = r; });
}

int SetResampleQuality(Device device, float quality) {
  if (device != kDevice0) return kResultUnsupported;
  return Modify([&](SNDSYSOPTS* o) { o->set.resampleQuality = Percent(quality); });
}

int SetStealEqualPriorityVoices(bool steal) {
  return Modify([&](SNDSYSOPTS* o) { o->set.stealEqualPriority = steal ? 1 : 0; });
}

int SetAbortHandler(void (*handler)(const char*)) {
  return Modify([&](SNDSYSOPTS* o) { o->abort = handler; });
}

int SetStreams(int streams) {
  return Modify([&](SNDSYSOPTS* o) { o->set.streams = uint8_t(streams < 0 ? 0 : streams > 255 ? 255 : streams); });
}

// The answer comes through `possible`, which may be null; the return value is 0 even for a mode
// that cannot be had. Only stereo depends on the channel count in the options.
int CapOutputMode(OutputMode mode, bool* possible) {
  bool can = false;
  if (mode == kOutputSurround || mode == kOutputMono) {
    can = true;
  } else if (mode == kOutputStereo) {
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    can = o.caps.maxChannels > 1;
  }
  if (possible) *possible = can;
  return 0;
}

int SetOutputMode(OutputMode mode) {
  bool can = false;
  CapOutputMode(mode, &can);
  if (!can) return kResultUnsupported;
  // A running engine keeps its present mode and the request is parked; otherwise the mode goes
  // straight to the next Init.
  if (IsInited())
    gOutputModeNext() = {int(mode), true};
  else
    F().startMode = mode;
  return 0;
}

OutputMode StartOutputMode() { return F().startMode; }

int Init(int) {
  Facade& f = F();
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  // Pending values are dropped here, not applied, so a caller that wants them in force must read
  // them and set them before calling Init.
  f.voices[0] = f.voices[1] = f.rate = f.mode = SndPending{};
  f.lockedQueue = false;
  // Fits the record to the start mode; it has to be written back before SNDSYSI_init, which reads
  // the options afresh.
  SNDPLATFORM_ModeSetUp(&o, f.startMode);
  SNDSYS_setopts(&o);
  return SndErrToResult(SNDSYSI_init(f.heap, f.heapSize, 0));
}

// The heap is forgotten even when the engine was not running, so each new Init needs another
// SetHeap; with a null heap the start fails.
int Restore() {
  const int result = SNDSYS_restore();
  F().heap = nullptr;
  F().heapSize = 0;
  return SndErrToResult(result);
}

bool IsInited() { return SNDSYS_inited(); }
bool IsLockedAroundCallsToSTREAM_Queuefile() { return F().lockedQueue; }

void VectorToHalx5() {
  SetAbortHandler(SNDHALX_abortmsg);
  // Keeps a repeated call from putting the service task on the list twice.
  if (!F().vectored) {
    F().vectored = true;
    SYNCTASK_add(SNDHALX_systemtask, 0, 1);
  }
  HALX_addexit(SNDHALX_exithandler);
}

}  // namespace System

namespace Memory {

int SetHeap(Device device, void* heap, int size) {
  // Only recorded here; SNDSYSI_init checks the pointer and size when the engine starts. The heap
  // of device 2 travels in the option record instead.
  if (device == kDevice0) {
    F().heap = heap;
    F().heapSize = size;
    return 0;
  }
  if (device != kDevice2) return kResultUnsupported;
  return Modify([&](SNDSYSOPTS* o) {
    o->set.heapDevice2 = heap;
    o->set.heapSizeDevice2 = uint32_t(size);
  });
}

int SetHeapThreshold(Device device, float threshold) {
  if (device != kDevice0) return kResultUnsupported;
  return Modify([&](SNDSYSOPTS* o) { o->set.heapThreshold = Percent(threshold); });
}

}  // namespace Memory

int SNDHALX_systemtask(int, int) {
  // The task stays on the list for the program's life; the clients only run
  // while the engine does.
  if (SNDSYS_inited()) SNDSYS_service();
  return 0;
}

// Harmless when the engine has already stopped: SNDSYS_restore then returns an error before
// touching anything, and the result is dropped.
void SNDHALX_exithandler() { System::Restore(); }

// Takes the engine's abort message and does nothing with it.
void SNDHALX_abortmsg(const char*) {}

}  // namespace Snd
