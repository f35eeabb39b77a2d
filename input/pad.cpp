/*
 * Keeps one handler, one game-side record and one driver-side record per channel, and decides once
 * per poll who fills them. PAD_update refreshes the GameCube pads, then for each channel corrects
 * the handler, takes over the sample, runs the handler and lets the info poll advance. The
 * driver's callbacks use the handler table and the sampled copies too, so both are changed
 * together with interrupts disabled.
 */
#include "input/pad.h"

#include <cstring>

#include "foundation/system/systask.h"
#include "input/gcpad.h"
#include "input/gcpadmodehandler.h"
#include "input/padmodehandler.h"
#include "input/wiipad.h"
#include "sdk/os/os.h"

namespace {
_WiiPadStatus _wiiPadStatus[WPAD_MAX_CONTROLLERS];   // what the game reads
_WiiPadStatus _wiiPadSampled[WPAD_MAX_CONTROLLERS];  // what the driver's callbacks write
_WiiPadInfo _wiiPadInfo[WPAD_MAX_CONTROLLERS];
IPadModeHandler* _wiiPadHandlers[WPAD_MAX_CONTROLLERS];
bool _started = false;

bool ValidChannel(int channel) { return channel >= 0 && channel < WPAD_MAX_CONTROLLERS; }

void ClearTables() {
  std::memset(_wiiPadHandlers, 0, sizeof _wiiPadHandlers);
  std::memset(_wiiPadStatus, 0, sizeof _wiiPadStatus);
  std::memset(_wiiPadSampled, 0, sizeof _wiiPadSampled);
  std::memset(_wiiPadInfo, 0, sizeof _wiiPadInfo);
}
}  // namespace

void PAD_init() {
  if (_started) return;
  _started = true;
  // Cleared before WII_PAD_init, because the connect callbacks it registers install handlers in
  // these tables.
  ClearTables();
  GC_PAD_init();
  WII_PAD_init();
  // The cast picks the two-argument overload of PAD_update.
  SYNCTASK_add(static_cast<SYNCTASKFN>(&PAD_update), -1, 0);
}

void PAD_update() {
  GC_PAD_update();
  for (int c = 0; c < WPAD_MAX_CONTROLLERS; ++c) {
    // The remote probe never asks for the GameCube handler, so without a connected remote that
    // handler is taken out here and put back below only while its port is still active.
    if (!WII_PAD_checkchannelhandler(c)) {
      if (WII_PAD_isconnected(c)) WII_PAD_updatehandler(c);
      else PAD_sethandler(c, nullptr);
    }
    // A remote goes first: the GameCube pad gets a channel only when no handler is left in it.
    if (_wiiPadHandlers[c] == nullptr && GC_PAD_active(c)) PAD_sethandler(c, &gGCPadModeHandler);

    IPadModeHandler* handler = _wiiPadHandlers[c];
    if (handler != nullptr) {
      // The GameCube handler works on the game's record directly; copying the remote's sample
      // would overwrite its reading.
      if (handler != &gGCPadModeHandler) {
        // The driver's callbacks wrote the sampled copy; the game's record takes
        // it over here, and only here.
        const BOOL level = OSDisableInterrupts();
        _wiiPadStatus[c] = _wiiPadSampled[c];
        OSRestoreInterrupts(level);
      }
      handler->Update(&_wiiPadStatus[c], c);
    } else {
      const BOOL level = OSDisableInterrupts();
      // Zero also sets type to WIIPAD_KIND_NONE, so readers see an empty channel.
      std::memset(&_wiiPadStatus[c], 0, sizeof _wiiPadStatus[c]);
      std::memset(&_wiiPadSampled[c], 0, sizeof _wiiPadSampled[c]);
      OSRestoreInterrupts(level);
    }
    WII_PAD_updateinfo(c);
  }
}

int PAD_update(int, int) {
  PAD_update();
  return 0;
}

_WiiPadStatus* PAD_getdataptr(int channel) {
  return ValidChannel(channel) ? &_wiiPadStatus[channel] : nullptr;
}

_WiiPadStatus* PAD_getsampledptr(int channel) {
  return ValidChannel(channel) ? &_wiiPadSampled[channel] : nullptr;
}

bool PAD_active(int channel) {
  // The handler judges the game's record, not the sampled copy.
  if (!ValidChannel(channel) || _wiiPadHandlers[channel] == nullptr) return false;
  return _wiiPadHandlers[channel]->GetActive(&_wiiPadStatus[channel]);
}

_WiiPadInfo* PAD_getinfo(int channel) {
  return ValidChannel(channel) ? &_wiiPadInfo[channel] : nullptr;
}

IPadModeHandler* PAD_gethandler(int channel) {
  return ValidChannel(channel) ? _wiiPadHandlers[channel] : nullptr;
}

void PAD_sethandler(int channel, IPadModeHandler* handler) {
  // Setting the same handler again does nothing, so its Init isn't repeated.
  if (!ValidChannel(channel) || _wiiPadHandlers[channel] == handler) return;
  if (_wiiPadHandlers[channel] != nullptr) _wiiPadHandlers[channel]->Shutdown(channel);
  // Handler and sampled copy change as one step; a sample arriving in between would be overwritten
  // by the older record.
  const BOOL level = OSDisableInterrupts();
  _wiiPadHandlers[channel] = handler;
  // The new handler's samples continue from what the game last saw.
  _wiiPadSampled[channel] = _wiiPadStatus[channel];
  OSRestoreInterrupts(level);
  if (handler != nullptr) handler->Init(channel);
}

void PAD_enableinfopolling(int frames) { WII_PAD_setinfopolling(true, frames); }

void PAD_startrumble(int channel) { WPADControlMotor(channel, WPAD_MOTOR_RUMBLE); }

void PAD_stoprumble(int channel) { WPADControlMotor(channel, WPAD_MOTOR_STOP); }

void PAD_hostreset() {
  _started = false;
  ClearTables();
  GC_PAD_hostreset();
  WII_PAD_hostreset();
  SYNCTASK_del(static_cast<SYNCTASKFN>(&PAD_update));
}
