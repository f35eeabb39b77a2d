/*
 * Brings the engine up in dependency order and takes it down again. The option-record SNDSYSI_init
 * prepares the seed, steal rule and bank table, then passes to the settings version, which sets up
 * heap, mutex, voice table, platform and speaker tables. Inited() guards both ends: starting twice
 * or stopping a stopped engine changes nothing.
 */
#include "audio/engine/sndsys.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndopts.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {
bool& Inited() {
  static bool inited = false;
  return inited;
}
using HookFn = void (*)();
// The table is static and restore does not clear it, so installed hooks stay for the next start.
HookFn* Hooks() {
  static HookFn hooks[kHookCount] = {};
  return hooks;
}
void RunHook(SndHook hook) {
  if (HookFn fn = Hooks()[hook]) fn();
}
}  // namespace

void SNDSYSI_sethook(SndHook hook, void (*fn)()) {
  if (hook >= 0 && hook < kHookCount) Hooks()[hook] = fn;
}

void SNDSYSI_stopall() {
  if (!Inited()) return;
  RunHook(kHookStopAll);
  RunHook(kHookStopStreams);
}

int SNDSYSI_init(void* heap, int size, int) {
  if (Inited()) return 0;
  // A voice count of 0 is taken to mean the options were never applied, so the record is written
  // back once to apply it.
  if (SNDSYS_optvoices() == 0) {
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    SNDSYS_setopts(&o);
  }
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  SNDI_randomseed(o.set.seed);
  sndvoices().stealEqualPriority = o.set.stealEqualPriority != 0;
  SNDBANKI_settablesize(o.set.maxBanks);
  return SNDSYSI_init(heap, size, SNDSYS_platformsettings());
}

bool SNDSYS_inited() { return Inited(); }

int SNDPROFILE_outputlatency() {
  if (!Inited()) return 0;
  // Turns the platform's negative refusal codes into 0.
  return std::max(SNDPLATFORM_outputlatency(), 0);
}

int SNDSYSI_init(void* heap, int size, const SndPlatformSettings& settings) {
  if (Inited()) return 0;
  if (heap == nullptr || size <= 0) return -2;
  std::memset(heap, 0, size_t(size));
  if (!SNDMEMI_init(heap, size)) return -2;
  // Each kind is capped separately, so spare room in one does not raise the other's limit.
  const int voices = std::min(settings.hardwareVoices, kMaxHardwareVoices) +
                     std::min(settings.softwareVoices, kMaxSoftwareVoices);
  // The mutex must exist before the critical section that follows is entered.
  SNDI_mutexalloc();
  SNDSYS_entercritical();
  const bool table = SNDVOICEI_init(voices);
  SNDSYS_leavecritical();
  if (!table) {
    SNDMEMI_restore();
    return -2;
  }
  sndvoices().ticks = 0;
  sndvoices().timerRate = 0;
  sndvoices().timerCalls = 0;
  sndvoices().masterVolume = 1.0f;
  // SNDSYS_inited already answers true while the platform starts; a failed start takes it back
  // after undoing the earlier steps.
  Inited() = true;
  const int result = SNDPLATFORM_init(settings);
  if (result != 0) {
    SNDPLATFORM_restore();
    SNDVOICEI_restore();
    SNDMEMI_restore();
    SNDI_mutexfree();
    Inited() = false;
    return result;
  }
  // The layout comes first because the tables are computed from its count and angles.
  SNDI_spkrconfig(snddrv().settings.outputChannels);
  SNDI_precalcaztospkrvol();
  return 0;
}

int SNDSYS_restore() {
  if (!Inited()) return kErrNotInited;
  // The hooks run while voices, heap and platform still exist, so the layers above can release
  // what they hold there.
  RunHook(kHookModuleBanks);
  RunHook(kHookKrentStreams);
  RunHook(kHookOther1);
  RunHook(kHookStreams);
  RunHook(kHookOther2);
  SNDI_freespkrtable();
  SNDbankremove(-1);
  // Not inside the critical section: the platform joins the audio thread, which
  // may be waiting for it.
  SNDPLATFORM_restore();
  SNDVOICEI_restore();
  SNDMEMI_restore();
  sndvoices().timerRate = 0;
  sndvoices().timerCalls = 0;
  Inited() = false;
  // Freed last, after the audio thread that may use it has been joined.
  SNDI_mutexfree();
  return 0;
}

}  // namespace Snd
