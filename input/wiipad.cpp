/*
 * Connects the remote driver to the mode handlers. The driver's callbacks choose a handler by
 * probing the channel, then hand it the driver-side record; PAD_update uses the same choice to
 * check that the handler still fits. Remote info takes a slower path: an asynchronous request
 * fills a buffer, its callback raises a flag, and a later poll copies the buffer into the info
 * record.
 */
#include "input/wiipad.h"

#include <cstring>

#include "foundation/system/memalloc.h"
#include "input/classicpadmodehandler.h"
#include "input/corepadmodehandler.h"
#include "input/freestylepadmodehandler.h"
#include "input/futurepadmodehandler.h"
#include "input/padmodehandler.h"

namespace {
WPADInfo _wpadInfo[WPAD_MAX_CONTROLLERS];
int _wpadInfoUpdate[WPAD_MAX_CONTROLLERS];
bool _wpadInfoFlag[WPAD_MAX_CONTROLLERS];
// One flag for all channels, so a single info request is open at a time.
bool _wpadInfoCallbackPending = false;
bool _wpadConnectedFlag[WPAD_MAX_CONTROLLERS];
bool _wpadInfoPollingEnabled = true;
int _wpadInfoPollTime = 400;

void ClearState() {
  std::memset(_wpadInfo, 0, sizeof _wpadInfo);
  std::memset(_wpadInfoUpdate, 0, sizeof _wpadInfoUpdate);
  std::memset(_wpadInfoFlag, 0, sizeof _wpadInfoFlag);
  std::memset(_wpadConnectedFlag, 0, sizeof _wpadConnectedFlag);
  _wpadInfoCallbackPending = false;
}
}  // namespace

void* WII_PAD_walloc(unsigned long size) {
  const int mem2 = MEM_getMEM2class();
  // A negative class means there is no MEM2 heap to take from, and the driver gets null.
  if (mem2 < 0) return nullptr;
  return MEM_allocalign("WPad", int(size), 32, 0, mem2);
}

int32_t WII_PAD_wfree(void* block) {
  MEM_free(block);
  return 1;
}

void WII_PAD_init() {
  WPADRegisterAllocator(&WII_PAD_walloc, &WII_PAD_wfree);
  WPADInit();
  // Blocks until the driver is set up; the callbacks are registered only after that.
  while (WPADGetStatus() != WPAD_STATE_SETUP) {
  }
  for (int32_t c = 0; c < WPAD_MAX_CONTROLLERS; ++c) {
    WPADSetConnectCallback(c, &WII_PAD_connectCallback);
  }
  ClearState();
}

bool WII_PAD_isconnected(long channel) { return _wpadConnectedFlag[channel]; }

IPadModeHandler* WII_PAD_getrequiredhandlerforchannel(long channel) {
  // Preset so that a probe which leaves type untouched ends in the null case.
  uint32_t type = WPAD_DEV_NOT_FOUND;
  WPADProbe(int32_t(channel), &type);
  switch (type) {
    case WPAD_DEV_CORE: return &gCorePadModeHandler;
    case WPAD_DEV_FREESTYLE: return &gFreeStylePadModeHandler;
    case WPAD_DEV_CLASSIC: return &gClassicPadModeHandler;
    case WPAD_DEV_FUTURE:
    case WPAD_DEV_NOT_SUPPORTED: return &gFuturePadModeHandler;
    default: return nullptr;  // no controller, or a type nobody serves
  }
}

bool WII_PAD_checkchannelhandler(long channel) {
  return PAD_gethandler(int(channel)) == WII_PAD_getrequiredhandlerforchannel(channel);
}

void WII_PAD_updatehandler(long channel) {
  IPadModeHandler* required = WII_PAD_getrequiredhandlerforchannel(channel);
  if (PAD_gethandler(int(channel)) != required) PAD_sethandler(int(channel), required);
}

void WII_PAD_connectCallback(int32_t channel, int32_t result) {
  // Lowered for every result and raised again only once a connection is fully set up.
  _wpadConnectedFlag[channel] = false;
  if (result == WPAD_ERR_NONE) {
    // The handler is chosen before the sampling callback is registered, so the first sample finds
    // it.
    WII_PAD_updatehandler(channel);
    WPADSetExtensionCallback(channel, &WII_PAD_extensionCallback);
    WPADSetSamplingCallback(channel, &WII_PAD_samplingCallback);
    _wpadConnectedFlag[channel] = true;
  } else if (result == WPAD_ERR_NO_CONTROLLER) {
    WII_PAD_updatehandler(channel);
  }
  // Looked up after the switch above, so a newly chosen handler is the one told.
  if (IPadModeHandler* handler = PAD_gethandler(channel)) {
    handler->Connect(PAD_getsampledptr(channel), channel, result);
  }
}

void WII_PAD_extensionCallback(int32_t channel, int32_t type) {
  // The type isn't known yet, so the present handler stays.
  if (type == int32_t(WPAD_DEV_UNKNOWN)) return;
  WII_PAD_updatehandler(channel);
  if (IPadModeHandler* handler = PAD_gethandler(channel)) {
    handler->Extension(PAD_getsampledptr(channel), channel, type);
  }
}

void WII_PAD_samplingCallback(int32_t channel) {
  if (IPadModeHandler* handler = PAD_gethandler(channel)) {
    handler->Sample(PAD_getsampledptr(channel), channel);
  }
}

void WII_PAD_updateinfo(long channel) {
  if (!_wpadInfoPollingEnabled || !PAD_active(int(channel))) return;
  // With a poll time of 400 the first 401 calls only count; the 402nd asks.
  if (_wpadInfoUpdate[channel] <= _wpadInfoPollTime) {
    ++_wpadInfoUpdate[channel];
    return;
  }
  // A busy or refused request leaves the counter above the limit, so the next frame tries again.
  if (WII_PAD_getinfo(channel) == WPAD_ERR_NONE) _wpadInfoUpdate[channel] = 0;
}

long WII_PAD_getinfo(long channel) {
  if (_wpadInfoCallbackPending) return WPAD_ERR_BUSY;
  // A finished result waits here until the channel's next turn. Answering busy keeps the counter
  // up, so a fresh request follows on the next frame.
  if (_wpadInfoFlag[channel]) {
    WII_PAD_processinfo(channel);
    _wpadInfoFlag[channel] = false;
    return WPAD_ERR_BUSY;
  }
  const int32_t result =
      WPADGetInfoAsync(int32_t(channel), &_wpadInfo[channel], &WII_PAD_getinfocallback);
  if (result == WPAD_ERR_NONE) _wpadInfoCallbackPending = true;
  return result;
}

void WII_PAD_processinfo(long channel) {
  const WPADInfo& in = _wpadInfo[channel];
  _WiiPadInfo* out = PAD_getinfo(int(channel));
  out->dpd = in.pointer ? 1 : 0;
  out->speaker = in.speaker ? 1 : 0;
  out->attach = in.attached ? 1 : 0;
  out->lowBattery = in.lowBattery ? 1 : 0;
  out->nearEmpty = in.nearlyEmpty ? 1 : 0;
  out->battery = in.battery;
  out->led = in.led;
  out->reserved = 0;
}

void WII_PAD_getinfocallback(int32_t channel, int32_t result) {
  // A failed request leaves the previous info record in place.
  if (result == WPAD_ERR_NONE) _wpadInfoFlag[channel] = true;
  // Cleared on failure too, or no channel could ask again.
  _wpadInfoCallbackPending = false;
}

void WII_PAD_setinfopolling(bool on, int frames) {
  _wpadInfoPollingEnabled = on;
  _wpadInfoPollTime = frames;
}

void WII_PAD_hostreset() {
  ClearState();
  // ClearState leaves the polling settings alone, so their defaults are restored separately.
  _wpadInfoPollingEnabled = true;
  _wpadInfoPollTime = 400;
}
