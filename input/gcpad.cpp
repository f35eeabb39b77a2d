/*
 * Samples the GameCube ports in a driver callback and hands the game a steady copy once a frame.
 * VBLUpdate fills the sampling copy; GC_PAD_update takes it over, then probes the ports and resets
 * newly found controllers. Readers use just the game's copy, so it can't change between two
 * updates.
 */
#include "input/gcpad.h"

#include <cstring>

#include "sdk/os/os.h"
#include "sdk/si/si.h"

namespace {
PADStatus vmPadStatus[PAD_MAX_CONTROLLERS];  // the sampling side's copy
PADStatus mPadStatus[PAD_MAX_CONTROLLERS];   // the game's copy

void Clear() {
  std::memset(vmPadStatus, 0, sizeof vmPadStatus);
  std::memset(mPadStatus, 0, sizeof mPadStatus);
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    // Zeroed memory alone would read as an error-free pad.
    vmPadStatus[p].error = PAD_ERR_NO_CONTROLLER;
    mPadStatus[p].error = PAD_ERR_NO_CONTROLLER;
  }
}
}  // namespace

void GC_PAD_init() {
  Clear();
  PADSetSamplingCallback(&VBLUpdate);
  SISetSamplingRate(0);
}

void VBLUpdate() {
  PADStatus status[PAD_MAX_CONTROLLERS];
  PADRead(status);
  PADClamp(status);
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    // A failed transfer keeps the last sample, so a brief fault doesn't look like released
    // buttons.
    if (status[p].error != PAD_ERR_TRANSFER) vmPadStatus[p] = status[p];
  }
}

void GC_PAD_update() {
  BOOL level = OSDisableInterrupts();
  std::memcpy(mPadStatus, vmPadStatus, sizeof mPadStatus);
  OSRestoreInterrupts(level);

  uint32_t reset = 0;
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    const uint32_t type = SIProbe(p);
    // The sampling side writes these too, so they change under the lock as well.
    level = OSDisableInterrupts();
    if (type == SI_GC_CONTROLLER || type == SI_GC_WAVEBIRD) {
      if (mPadStatus[p].error == PAD_ERR_NO_CONTROLLER) {
        // Channel bits run down from the top, hence the right shift. The ports are gathered and
        // reset in one call.
        reset |= PAD_CHAN0_BIT >> p;
        vmPadStatus[p].error = PAD_ERR_NOT_READY;
      }
    } else {
      vmPadStatus[p].error = PAD_ERR_NO_CONTROLLER;
    }
    OSRestoreInterrupts(level);
  }
  if (reset != 0) PADReset(reset);
}

bool GC_PAD_active(int port) {
  return port >= 0 && port < PAD_MAX_CONTROLLERS && mPadStatus[port].error == PAD_ERR_NONE;
}

const PADStatus* GC_PAD_getdataptr(int port) {
  if (port < 0 || port >= PAD_MAX_CONTROLLERS) return nullptr;
  return &mPadStatus[port];
}

void GC_PAD_hostreset() {
  Clear();
  PADSetSamplingCallback(nullptr);
}
