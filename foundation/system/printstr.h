// The print layer: 64 channels and up to 8 output devices.
//
// Text printed on a channel that is on reaches every output device that is on.
// After start-up only channel 2 ("alert") is on, and the one device ("debugger")
// discards what it gets, so nothing printed reaches the player.
#pragma once

#include <cstdarg>
#include <cstdint>

using PRINTCHANNEL = int;

// Named channels; 14 to 63 have no name.
enum : PRINTCHANNEL {
  PRINT_CH_ALL = 0,      // "all": setting it sets every channel
  PRINT_CH_HALX = 1,     // "halx": setting it sets every system channel (0-13)
  PRINT_CH_ALERT = 2,    // "alert": every message of the system layer
  PRINT_CH_GENERAL = 3,
  PRINT_CH_MEMORY = 4,
  PRINT_CH_CONNECTION = 5,
  PRINT_CH_GRAPHICS = 6,
  PRINT_CH_FILE = 7,
  PRINT_CH_INPUT = 8,
  PRINT_CH_SYSTEM = 9,
  PRINT_CH_3D = 10,
  PRINT_CH_FONT = 11,
  PRINT_CH_CODEC = 12,
  PRINT_CH_MATH = 13,
};

constexpr int PRINT_MAXCHANNELS = 64;
constexpr int PRINT_MAXDEVICES = 8;
constexpr int PRINT_BUFFERSIZE = 8192;
constexpr uint32_t PRINT_FLAG_ON = 0x80000000u;
constexpr uint32_t PRINT_FLAG_SYSTEM = 0x40000000u;

using PRINTOUTFN = void (*)(PRINTCHANNEL channel, const char* text);

struct PRINTCHANNELINFO {
  const char* name;
  uint32_t flags;
};
struct PRINTDEVICEINFO {
  const char* name;
  PRINTOUTFN output;
  uint32_t flags;
};
extern PRINTCHANNELINFO PRINTchannellist[PRINT_MAXCHANNELS];
extern PRINTDEVICEINFO PRINTdevicelist[PRINT_MAXDEVICES];
extern bool PRINTinitialized;

// Once only: everything off, then channel 2 and device 1 on.
void PRINT_init();
// Formats into an 8 KB buffer (longer text is cut) only when the channel is on.
void PRINT_vstring(PRINTCHANNEL channel, const char* format, va_list args);
void PRINT_string(PRINTCHANNEL channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// On the alert channel.
void PRINT_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PRINT_setchannelstate(PRINTCHANNEL channel, int on);
// Only a device with an output function can be switched; bit 0 of on is used.
void PRINT_setdevicestate(int device, int on);
// The "debugger" device's output: discards the text.
void PRINT_debuggerfunc(PRINTCHANNEL channel, const char* text);
