// The pad layer: one status record per controller channel 0 to 3, filled by the
// mode handler that fits the device in that channel (a remote alone, with a
// Nunchuk, with a Classic Controller, with another attachment, or a GameCube
// controller in the same-numbered port), and the remotes' info records, polled
// slowly. Started once (PAD_init) and polled once per frame (PAD_update).
//
// The remote driver's sampling callback fills a second copy of each record, the
// driver-side one; PAD_update copies it into the record the game reads with
// interrupts disabled, so a record only changes inside PAD_update and is never
// written while the game reads it.
#pragma once

#include <cstdint>

#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"

class IPadModeHandler;

// Device kinds of a status record.
enum WiiPadKind : int32_t {
  WIIPAD_KIND_NONE = 0,
  WIIPAD_KIND_GC = 1,         // GameCube controller
  WIIPAD_KIND_CORE = 2,       // remote (alone, or with an attachment the game doesn't read)
  WIIPAD_KIND_FREESTYLE = 3,  // remote with Nunchuk
  WIIPAD_KIND_CLASSIC = 4,    // remote with Classic Controller
};

// One channel's status record: the kind, then the driver's reading in the
// driver's own layout (the remote part leads every remote layout).
struct _WiiPadStatus {
  int32_t type;
  union {
    WPADStatus wpad;  // kinds 2, 3 and 4: the remote part
    WPADFSStatus fs;  // kind 3
    WPADCLStatus cl;  // kind 4
    PADStatus gc;     // kind 1
  };
};

// One channel's info record.
struct _WiiPadInfo {
  uint8_t dpd;         // pointer sensor available
  uint8_t speaker;
  uint8_t attach;      // attachment present
  uint8_t lowBattery;
  uint8_t nearEmpty;   // battery nearly empty
  int32_t battery;     // level 0..4
  uint8_t led;
  uint16_t reserved;
};

void PAD_init();
void PAD_update();
// The same poll as a periodic task. PAD_init registers it; the program's start-up
// takes it off again, because the game polls once per frame itself.
int PAD_update(int arg, int late);

_WiiPadStatus* PAD_getdataptr(int channel);
bool PAD_active(int channel);
_WiiPadInfo* PAD_getinfo(int channel);
IPadModeHandler* PAD_gethandler(int channel);
void PAD_sethandler(int channel, IPadModeHandler* handler);
void PAD_enableinfopolling(int frames);
void PAD_startrumble(int channel);
void PAD_stoprumble(int channel);

// The driver-side copy of a channel's record, which the remote handlers' driver
// callbacks write (pad layer only).
_WiiPadStatus* PAD_getsampledptr(int channel);

// For tests: back to the state before PAD_init.
void PAD_hostreset();
