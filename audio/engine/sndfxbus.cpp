// Effect-bus processors: the objects through which the game routes an effect
// bus to the controllers and binds a preset to it.
#include <new>

#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndrmt.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"

namespace Snd {

int gMaxFxBuses = 1;

namespace {
constexpr uint32_t kFree = 0x46584253;   // "FXBS"
constexpr uint32_t kBound = 0x43534253;  // "CSBS"
constexpr int kNotStarted = -6;
constexpr int kHeapFull = -2;
constexpr int kBadArgument = -8;
constexpr int kBindFailed = -9;
}  // namespace

// This call changes the limit only while the sound system is down; later it is refused with
// kNotStarted, the code SetFxBusMapping returns in the opposite case. Values outside 1 to
// kMaxFxBuses are clamped, not refused.
int GlobalFxProcessor::SetMaxBuses(int buses) {
  if (SNDSYS_inited()) return kNotStarted;
  gMaxFxBuses = buses < 1 ? 1 : buses > kMaxFxBuses ? kMaxFxBuses : buses;
  return 0;
}

int GlobalFxProcessor::SetFxBusMapping(int bus, unsigned int mapping) {
  if (!SNDSYS_inited()) return kNotStarted;
  if (bus < 0 || bus >= kMaxFxBuses) return kBadArgument;
  SNDSYS_entercritical();
  // A missing bus table and a missing bus record both leave rec null, and both are reported as
  // kNotStarted after the critical section is left.
  SNDBUSREC* rec = snddrv().buses != nullptr ? snddrv().buses[bus] : nullptr;
  if (rec != nullptr) rec->mask = mapping;
  SNDSYS_leavecritical();
  return rec != nullptr ? 0 : kNotStarted;
}

int GlobalFxProcessor::CreateInstance(int device, int bus, GlobalFxProcessor** out) {
  if (out == nullptr) return kBadArgument;
  *out = nullptr;
  if (bus < 0 || bus >= kMaxFxBuses) return kBadArgument;
  SNDSYS_entercritical();
  void* block = SNDMEMI_allocz(int(sizeof(GlobalFxProcessor)));
  SNDSYS_leavecritical();
  if (block == nullptr) return kHeapFull;
  auto* p = new (block) GlobalFxProcessor;
  p->bus = bus;
  p->device = device;
  *out = p;
  return 0;
}

int GlobalFxProcessor::Release() {
  if (magic != kFree && magic != kBound) return kBadArgument;
  // Reset has to run before the magic is cleared, since it refuses an object that carries neither
  // mark.
  Reset();
  magic = 0;
  SNDSYS_entercritical();
  this->~GlobalFxProcessor();
  SNDMEMI_free(this);
  SNDSYS_leavecritical();
  return 0;
}

int GlobalFxProcessor::SetPreset(FxPresetWiiRmtSpeaker* preset) {
  if (magic != kFree && magic != kBound) return kBadArgument;
  // A bound object gives up its earlier preset first. From then on reset stays 1 until the new
  // binding holds, so a failed try leaves the object in the reset state.
  if (!reset) Reset();
  if (Hal::SetPresetFxEx(this, preset) != 0) {
    Hal::Reset(this);  // undo the half-made binding, so a later try starts clean
    return kBindFailed;
  }
  for (void*& p : presets) p = preset;
  reset = 0;
  return 0;
}

int GlobalFxProcessor::Reset() {
  if (magic != kFree && magic != kBound) return kBadArgument;
  // Only the first Reset after a binding reaches the Hal; repeats return its stored result.
  if (reset) return lastReset;
  lastReset = Hal::Reset(this);
  reset = 1;
  return lastReset;
}

}  // namespace Snd
