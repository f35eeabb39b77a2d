// The print layer.
#include "foundation/system/printstr.h"

#include <cstdio>

// Entries 14 to 63 have no initialiser here, so they start with a null name and no flags.
PRINTCHANNELINFO PRINTchannellist[PRINT_MAXCHANNELS] = {
    {"all", PRINT_FLAG_SYSTEM},        {"halx", PRINT_FLAG_SYSTEM},   {"alert", PRINT_FLAG_SYSTEM},
    {"general", PRINT_FLAG_SYSTEM},    {"memory", PRINT_FLAG_SYSTEM}, {"connection", PRINT_FLAG_SYSTEM},
    {"graphics", PRINT_FLAG_SYSTEM},   {"file", PRINT_FLAG_SYSTEM},   {"input", PRINT_FLAG_SYSTEM},
    {"system", PRINT_FLAG_SYSTEM},     {"3d", PRINT_FLAG_SYSTEM},     {"font", PRINT_FLAG_SYSTEM},
    {"codec", PRINT_FLAG_SYSTEM},      {"math", PRINT_FLAG_SYSTEM},
};

PRINTDEVICEINFO PRINTdevicelist[PRINT_MAXDEVICES] = {
    {"", nullptr, 0},
    {"debugger", PRINT_debuggerfunc, 0},
};

bool PRINTinitialized = false;

void PRINT_init() {
  if (PRINTinitialized) return;
  // Set before the calls below: PRINT_setchannelstate and PRINT_setdevicestate call PRINT_init
  // while this is false, so setting it last would recurse without end.
  PRINTinitialized = true;
  for (PRINTDEVICEINFO& d : PRINTdevicelist) d.flags &= ~PRINT_FLAG_ON;
  for (PRINTCHANNELINFO& c : PRINTchannellist) c.flags &= ~PRINT_FLAG_ON;
  for (int i = 4; i < PRINT_MAXDEVICES; ++i) {
    PRINTdevicelist[i].name = nullptr;
    PRINTdevicelist[i].output = nullptr;
  }
  for (int i = 14; i < PRINT_MAXCHANNELS; ++i) {
    PRINTchannellist[i].name = nullptr;
    PRINTchannellist[i].flags &= ~PRINT_FLAG_SYSTEM;
  }
  PRINT_setchannelstate(PRINT_CH_ALERT, 1);
  // Device 1 passes the output check in PRINT_setdevicestate because its table entry names
  // PRINT_debuggerfunc; a device without an output would stay off.
  PRINT_setdevicestate(1, 1);
}

// The channel is checked before any formatting, so a message on a channel that is off costs no
// vsnprintf call. Only the channel's own flag counts: printing on channel 0 or 1 does not look at
// the channels those numbers switch as a group.
void PRINT_vstring(PRINTCHANNEL channel, const char* format, va_list args) {
  if (!PRINTinitialized) PRINT_init();
  if (channel < 0 || channel >= PRINT_MAXCHANNELS) return;
  if ((PRINTchannellist[channel].flags & PRINT_FLAG_ON) == 0) return;
  char buffer[PRINT_BUFFERSIZE];
  // A null format prints as an empty text. vsnprintf ends the text with a zero within the buffer,
  // so at most 8191 characters reach the devices.
  std::vsnprintf(buffer, sizeof buffer, format != nullptr ? format : "", args);
  for (const PRINTDEVICEINFO& d : PRINTdevicelist)
    if ((d.flags & PRINT_FLAG_ON) != 0 && d.output != nullptr) d.output(channel, buffer);
}

void PRINT_string(PRINTCHANNEL channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PRINT_vstring(channel, format, args);
  va_end(args);
}

void PRINT_string(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PRINT_vstring(PRINT_CH_ALERT, format, args);
  va_end(args);
}

void PRINT_setchannelstate(PRINTCHANNEL channel, int on) {
  if (!PRINTinitialized) PRINT_init();
  auto set = [on](PRINTCHANNELINFO& c) {
    if (on != 0) c.flags |= PRINT_FLAG_ON;
    else c.flags &= ~PRINT_FLAG_ON;
  };
  // Channels 0 and 1 stand for groups here, and each group includes them, so neither can be
  // switched alone. Numbers outside 0 to 63 change nothing.
  if (channel == PRINT_CH_ALL) {
    for (PRINTCHANNELINFO& c : PRINTchannellist) set(c);
  } else if (channel == PRINT_CH_HALX) {
    for (PRINTCHANNELINFO& c : PRINTchannellist)
      if ((c.flags & PRINT_FLAG_SYSTEM) != 0) set(c);
  } else if (channel > 0 && channel < PRINT_MAXCHANNELS) {
    set(PRINTchannellist[channel]);
  }
}

void PRINT_setdevicestate(int device, int on) {
  if (device < 0 || device >= PRINT_MAXDEVICES || PRINTdevicelist[device].output == nullptr) return;
  if (!PRINTinitialized) PRINT_init();
  // Unlike PRINT_setchannelstate, where every nonzero value means on, an even value such as 2
  // switches the device off.
  if ((on & 1) != 0) PRINTdevicelist[device].flags |= PRINT_FLAG_ON;
  else PRINTdevicelist[device].flags &= ~PRINT_FLAG_ON;
}

void PRINT_debuggerfunc(PRINTCHANNEL, const char*) {}
