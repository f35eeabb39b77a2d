/*
 * Answers port probes from the host's input frame, with out-of-range ports reading as empty, and
 * stores a sampling rate capped at 11.
 */
#include "sdk/si/si.h"

#include <atomic>

#include "sdk/host/input/hostinput.h"

namespace {
std::atomic<uint32_t> gSamplingRate{0};
}

uint32_t SIProbe(int32_t chan) {
  if (chan < 0 || chan >= SI_MAX_CHAN) return SI_ERROR_NO_RESPONSE;
  const HostInputFrame& frame = HostInputPoll();
  return frame.gc[chan].connected ? SI_GC_CONTROLLER : SI_ERROR_NO_RESPONSE;
}

void SISetSamplingRate(uint32_t msec) { gSamplingRate = msec > 11 ? 11 : msec; }

uint32_t SIGetSamplingRate() { return gSamplingRate; }
